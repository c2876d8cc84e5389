#include "gun_report.h"

namespace {

// Short items: tag and type in the high bits of the prefix, the data's size (0, 1, 2 or 4 bytes,
// coded 0 to 3) in its low two bits.
void Item(std::vector<uint8_t>& out, uint8_t prefix, uint32_t data, int size) {
    const uint8_t sizeCode = size == 4 ? 3 : static_cast<uint8_t>(size);
    out.push_back(static_cast<uint8_t>(prefix | sizeCode));
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(data >> (8 * i)));
}

void Unsigned(std::vector<uint8_t>& out, uint8_t prefix, uint32_t value) {
    Item(out, prefix, value, value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4);
}

// Logical Minimum and Maximum are signed: 255 needs two bytes, as one byte 0xFF reads as -1.
void Signed(std::vector<uint8_t>& out, uint8_t prefix, int32_t value) {
    const int size = value >= -128 && value <= 127 ? 1 : value >= -32768 && value <= 32767 ? 2 : 4;
    Item(out, prefix, static_cast<uint32_t>(value), size);
}

constexpr uint8_t kUsagePage = 0x04, kUsage = 0x08, kUsageMinimum = 0x18, kUsageMaximum = 0x28;
constexpr uint8_t kLogicalMinimum = 0x14, kLogicalMaximum = 0x24;
constexpr uint8_t kReportSize = 0x74, kReportCount = 0x94;
constexpr uint8_t kInput = 0x80, kCollection = 0xA0, kEndCollection = 0xC0;
constexpr uint32_t kDataVariableAbsolute = 0x02, kConstant = 0x03;
constexpr uint32_t kGenericDesktop = 0x01, kButtons = 0x09;
constexpr uint32_t kMouse = 0x02, kPointer = 0x01, kX = 0x30, kY = 0x31;
constexpr uint32_t kApplication = 0x01, kPhysical = 0x00;

void Axis(std::vector<uint8_t>& out, uint32_t usage, const AxisRange& range) {
    Unsigned(out, kUsage, usage);
    Signed(out, kLogicalMinimum, range.minimum);
    Signed(out, kLogicalMaximum, range.maximum);
    Unsigned(out, kReportSize, static_cast<uint32_t>(AxisFieldBits(range)));
    Unsigned(out, kReportCount, 1);
    Unsigned(out, kInput, kDataVariableAbsolute);
}

void Field(std::vector<uint8_t>& out, const AxisRange& range, int32_t value) {
    const int bytes = AxisFieldBits(range) / 8;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

}  // namespace

int AxisFieldBits(const AxisRange& range) {
    return range.minimum >= -32768 && range.maximum <= 32767 ? 16 : 32;
}

bool FitsAxisField(const AxisRange& range, int64_t value) {
    return AxisFieldBits(range) == 16 ? value >= -32768 && value <= 32767
                                       : value >= INT32_MIN && value <= INT32_MAX;
}

std::vector<uint8_t> GunReportDescriptor(const GunAxes& axes) {
    std::vector<uint8_t> out;
    Unsigned(out, kUsagePage, kGenericDesktop);
    Unsigned(out, kUsage, kMouse);
    Unsigned(out, kCollection, kApplication);
    Unsigned(out, kUsage, kPointer);
    Unsigned(out, kCollection, kPhysical);
    Unsigned(out, kUsagePage, kButtons);
    Unsigned(out, kUsageMinimum, 1);
    Unsigned(out, kUsageMaximum, 3);
    Signed(out, kLogicalMinimum, 0);
    Signed(out, kLogicalMaximum, 1);
    Unsigned(out, kReportSize, 1);
    Unsigned(out, kReportCount, 3);
    Unsigned(out, kInput, kDataVariableAbsolute);
    Unsigned(out, kReportSize, 5);  // pads the buttons to a byte
    Unsigned(out, kReportCount, 1);
    Unsigned(out, kInput, kConstant);
    Unsigned(out, kUsagePage, kGenericDesktop);
    Axis(out, kX, axes.x);
    Axis(out, kY, axes.y);
    out.push_back(kEndCollection);
    out.push_back(kEndCollection);
    return out;
}

std::vector<uint8_t> GunInputReport(const GunAxes& axes, uint8_t buttons, int32_t x, int32_t y) {
    std::vector<uint8_t> out{static_cast<uint8_t>(buttons & 0x07)};
    Field(out, axes.x, x);
    Field(out, axes.y, y);
    return out;
}
