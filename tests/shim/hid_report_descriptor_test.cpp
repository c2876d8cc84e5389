// Finding a pointer's absolute X and Y ranges in HID report descriptors, written out item by item
// as guns and other pointers declare them.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "gun_axis_range.h"
#include "hid_report_descriptor.h"

bool operator==(const HidAxisRange& a, const HidAxisRange& b) {
    return a.found == b.found && a.logicalMinimum == b.logicalMinimum &&
           a.logicalMaximum == b.logicalMaximum;
}
std::ostream& operator<<(std::ostream& out, const HidAxisRange& r) {
    if (r.found == 0) return out << "(not found)";
    return out << "(" << r.logicalMinimum << ".." << r.logicalMaximum << ")";
}

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The opening of a mouse: Generic Desktop, Mouse, an application collection holding a physical
// Pointer collection, with three buttons (1 bit each) and five bits of padding.
const Bytes kMouseOpening = {
    0x05, 0x01,  // Usage Page (Generic Desktop)
    0x09, 0x02,  // Usage (Mouse)
    0xA1, 0x01,  // Collection (Application)
    0x09, 0x01,  //   Usage (Pointer)
    0xA1, 0x00,  //   Collection (Physical)
    0x05, 0x09,  //     Usage Page (Button)
    0x19, 0x01,  //     Usage Minimum (1)
    0x29, 0x03,  //     Usage Maximum (3)
    0x15, 0x00,  //     Logical Minimum (0)
    0x25, 0x01,  //     Logical Maximum (1)
    0x95, 0x03,  //     Report Count (3)
    0x75, 0x01,  //     Report Size (1)
    0x81, 0x02,  //     Input (Data, Variable, Absolute)
    0x95, 0x01,  //     Report Count (1)
    0x75, 0x05,  //     Report Size (5)
    0x81, 0x03,  //     Input (Constant): padding
    0x05, 0x01,  //     Usage Page (Generic Desktop)
};
const Bytes kMouseClosing = {
    0xC0,  //   End Collection
    0xC0,  // End Collection
};

// X and Y, 16 bits each, 0 to 32767: what absolute pointers and light guns declare.
const Bytes kAbsoluteXY = {
    0x09, 0x30,        // Usage (X)
    0x09, 0x31,        // Usage (Y)
    0x15, 0x00,        // Logical Minimum (0)
    0x26, 0xFF, 0x7F,  // Logical Maximum (32767)
    0x75, 0x10,        // Report Size (16)
    0x95, 0x02,        // Report Count (2)
    0x81, 0x02,        // Input (Data, Variable, Absolute)
};
const Bytes kLightGun = Join({kMouseOpening, kAbsoluteXY, kMouseClosing});

struct DescriptorRow {
    const char* name;
    Bytes descriptor;
    HidAxisRange x;
    HidAxisRange y;
};

constexpr HidAxisRange kNone = {0, 0, 0};
constexpr HidAxisRange Range(int32_t minimum, int32_t maximum) { return {1, minimum, maximum}; }

const DescriptorRow kDescriptors[] = {
    {"an absolute pointer, 0..32767", kLightGun, Range(0, 32767), Range(0, 32767)},
    // Logical Maximum is unsigned while the minimum is not negative: 2-byte 0xFFFF is 65535.
    {"0..65535 in two bytes",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0xFF, 0x75, 0x10, 0x95,
                           0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 65535), Range(0, 65535)},
    {"a signed range",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x16, 0x01, 0x80, 0x26, 0xFF, 0x7F, 0x75, 0x10,
                           0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(-32767, 32767), Range(-32767, 32767)},
    // With a negative minimum the maximum is signed too: 1-byte 0xFF is -1.
    {"one-byte signed values",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0xFF, 0x75, 0x08, 0x95, 0x02,
                           0x81, 0x02},
           kMouseClosing}),
     Range(-127, -1), Range(-127, -1)},
    {"each axis its own range",
     Join({kMouseOpening,
           {0x09, 0x30, 0x15, 0x00, 0x26, 0xFF, 0x0F, 0x75, 0x0C, 0x95, 0x01, 0x81, 0x02,   // X 0..4095
            0x09, 0x31, 0x26, 0xFF, 0x07, 0x75, 0x0C, 0x95, 0x01, 0x81, 0x02},  // Y 0..2047
           kMouseClosing}),
     Range(0, 4095), Range(0, 2047)},
    {"four-byte values",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x17, 0x00, 0x00, 0x00, 0x00, 0x27, 0x00, 0x00,
                           0x01, 0x00, 0x75, 0x20, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 65536), Range(0, 65536)},
    {"X and Y by Usage Minimum and Maximum",
     Join({kMouseOpening, {0x19, 0x30, 0x29, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x3F, 0x75, 0x10, 0x95,
                           0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 16383), Range(0, 16383)},
    // A four-byte usage names its page itself, whatever the current page is.
    {"extended usages under another page",
     Join({kMouseOpening, {0x05, 0x09, 0x0B, 0x30, 0x00, 0x01, 0x00, 0x0B, 0x31, 0x00, 0x01, 0x00,
                           0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 32767), Range(0, 32767)},
    {"X and Y of another page are not the pointer's",
     Join({kMouseOpening, {0x05, 0x09, 0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75,
                           0x10, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     kNone, kNone},
    // The kernel gives a short usage the last Usage Page before the main item, not the page
    // current where the usage stands.
    {"the usage page after the usages",
     Join({kMouseOpening, {0x05, 0x09, 0x09, 0x30, 0x09, 0x31, 0x05, 0x01, 0x15, 0x00, 0x26, 0xFF,
                           0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 32767), Range(0, 32767)},
    {"X and Y of the page after them",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x05, 0x09, 0x15, 0x00, 0x26, 0xFF, 0x7F,
                           0x75, 0x10, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     kNone, kNone},
    {"a range before its usage page",
     Join({kMouseOpening, {0x05, 0x09, 0x19, 0x30, 0x29, 0x31, 0x05, 0x01, 0x15, 0x00, 0x26, 0xFF,
                           0x3F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 16383), Range(0, 16383)},
    // A four-byte usage keeps its own page whatever page follows it.
    {"extended usages before another page",
     Join({kMouseOpening, {0x0B, 0x30, 0x00, 0x01, 0x00, 0x0B, 0x31, 0x00, 0x01, 0x00, 0x05, 0x09,
                           0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 32767), Range(0, 32767)},
    // The page given back goes from the last usage back to the first that has it already: Y,
    // given under Generic Desktop, stops it, and X keeps the Button page.
    {"the last page stops at a usage that has it",
     Join({kMouseOpening, {0x05, 0x09, 0x09, 0x30, 0x05, 0x01, 0x09, 0x31, 0x05, 0x09, 0x09, 0x01,
                           0x05, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x03, 0x81,
                           0x02},
           kMouseClosing}),
     kNone, Range(0, 32767)},
    // The collection's own usage too: "Usage (Mouse), Usage Page (Generic Desktop), Collection".
    {"the collection's usage before its page",
     Join({{0x05, 0x09, 0x09, 0x02, 0x05, 0x01, 0xA1, 0x01}, kAbsoluteXY, {0xC0}}),
     Range(0, 32767), Range(0, 32767)},
    // Push keeps the globals, Pop brings them back: the range after the pop is the pushed one.
    {"push and pop",
     Join({kMouseOpening, {0x15, 0x00, 0x26, 0xFF, 0x7F, 0xA4, 0x26, 0xFF, 0x00, 0xB4, 0x09, 0x30,
                           0x09, 0x31, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 32767), Range(0, 32767)},
    {"a long item is skipped",
     Join({kMouseOpening, {0xFE, 0x03, 0xF0, 0x09, 0x30, 0x81}, kAbsoluteXY, kMouseClosing}),
     Range(0, 32767), Range(0, 32767)},
    {"a relative mouse", Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F,
                                                0x75, 0x08, 0x95, 0x02, 0x81, 0x06},
                               kMouseClosing}),
     kNone, kNone},
    {"a constant field",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95,
                           0x02, 0x81, 0x03},
           kMouseClosing}),
     kNone, kNone},
    {"an array field",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95,
                           0x02, 0x81, 0x00},
           kMouseClosing}),
     kNone, kNone},
    {"an output, not an input",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95,
                           0x02, 0x91, 0x02},
           kMouseClosing}),
     kNone, kNone},
    {"no fields (report count 0)",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95,
                           0x00, 0x81, 0x02},
           kMouseClosing}),
     kNone, kNone},
    {"a joystick's axes",
     {0x05, 0x01, 0x09, 0x04, 0xA1, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x03,
      0x75, 0x10, 0x95, 0x02, 0x81, 0x02, 0xC0},
     kNone, kNone},
    {"axes after the pointer's collection has closed",
     Join({kMouseOpening, kMouseClosing, kAbsoluteXY}), kNone, kNone},
    // A gun that is a relative mouse (report 1) and an absolute pointer (report 2) at once.
    {"a relative and an absolute report",
     Join({kMouseOpening,
           {0x85, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x02, 0x81,
            0x06, 0x85, 0x02, 0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0x00, 0x10, 0x75, 0x10, 0x95,
            0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 4096), Range(0, 4096)},
    {"the first of two absolute pointers",
     Join({kLightGun, kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x26, 0xFF, 0x0F, 0x75,
                                      0x10, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     Range(0, 32767), Range(0, 32767)},
    {"a range that is empty", Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x05, 0x25, 0x05,
                                                     0x75, 0x10, 0x95, 0x02, 0x81, 0x02},
                                    kMouseClosing}),
     kNone, kNone},
    {"a maximum beyond 32 signed bits",
     Join({kMouseOpening, {0x09, 0x30, 0x09, 0x31, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0xFF, 0xFF, 0x75,
                           0x20, 0x95, 0x02, 0x81, 0x02},
           kMouseClosing}),
     kNone, kNone},
    {"nothing", {}, kNone, kNone},
    // Malformed descriptors: parsing stops, and what came before stands.
    {"cut inside the maximum", Bytes(kLightGun.begin(), kLightGun.begin() + 44), kNone, kNone},
    {"cut after the axes' input", Bytes(kLightGun.begin(), kLightGun.end() - 2), Range(0, 32767),
     Range(0, 32767)},
    {"a long item that runs past the end", Join({kMouseOpening, {0xFE, 0x10, 0xF0, 0x09, 0x30}}),
     kNone, kNone},
    {"a pop with nothing pushed", Join({kMouseOpening, {0xB4}, kAbsoluteXY, kMouseClosing}), kNone,
     kNone},
    {"an end with no collection", Join({{0xC0}, kLightGun}), kNone, kNone},
    {"pushes nested too deep",
     Join({kMouseOpening, {0xA4, 0xA4, 0xA4, 0xA4, 0xA4}, kAbsoluteXY, kMouseClosing}), kNone,
     kNone},
};

TEST(HidReportDescriptorTest, FindsThePointersAbsoluteAxisRanges) {
    for (const DescriptorRow& row : kDescriptors) {
        SCOPED_TRACE(row.name);
        const HidPointerAxes axes = FindPointerAxes(row.descriptor.data(), row.descriptor.size());
        EXPECT_EQ(axes.x, row.x);
        EXPECT_EQ(axes.y, row.y);
    }
}

// Collections nested deeper than the parser follows stop it without harm.
TEST(HidReportDescriptorTest, DeepCollectionsStopTheParse) {
    Bytes descriptor = kMouseOpening;
    for (int i = 0; i < 40; ++i) descriptor.insert(descriptor.end(), {0xA1, 0x00});
    descriptor.insert(descriptor.end(), kAbsoluteXY.begin(), kAbsoluteXY.end());
    const HidPointerAxes axes = FindPointerAxes(descriptor.data(), descriptor.size());
    EXPECT_EQ(axes.x, kNone);
}

// --- The range rule -----------------------------------------------------------------------------

TEST(GunAxisRangeTest, RangesComeFromTheDescriptorOrFallBack) {
    const GunAxisRanges fromGun = GunAxisRangesOf(kLightGun.data(), kLightGun.size());
    EXPECT_EQ(fromGun.fromDescriptor, 3);
    EXPECT_EQ(fromGun.x.maximum, 32767);

    const Bytes onlyX = Join({kMouseOpening, {0x09, 0x30, 0x15, 0x00, 0x26, 0xFF, 0x0F, 0x75, 0x10,
                                              0x95, 0x01, 0x81, 0x02},
                              kMouseClosing});
    const GunAxisRanges partial = GunAxisRangesOf(onlyX.data(), onlyX.size());
    EXPECT_EQ(partial.fromDescriptor, 1);
    EXPECT_EQ(partial.x.maximum, 4095);
    EXPECT_EQ(partial.y.minimum, kFallbackAxisRange.minimum);
    EXPECT_EQ(partial.y.maximum, kFallbackAxisRange.maximum);

    const GunAxisRanges unknown = GunAxisRangesOf(nullptr, 0);
    EXPECT_EQ(unknown.fromDescriptor, 0);
    EXPECT_EQ(unknown.x.minimum, 0);
    EXPECT_EQ(unknown.x.maximum, 32767);
    EXPECT_EQ(unknown.y.maximum, 32767);
}

struct RawAbsoluteRow {
    int32_t value;
    GunAxisRange range;
    int32_t expected;
};

TEST(GunAxisRangeTest, MapsADevicesValueOntoTheRawInputScale) {
    const RawAbsoluteRow rows[] = {
        // A device that reports 0..65535 gives its values unchanged.
        {0, {0, 65535}, 0},
        {1, {0, 65535}, 1},
        {32768, {0, 65535}, 32768},
        {65535, {0, 65535}, 65535},
        // Ends to ends, in between to the nearest.
        {0, {0, 32767}, 0},
        {32767, {0, 32767}, 65535},
        {16384, {0, 32767}, 32769},  // 32768.99997
        {1, {0, 32767}, 2},          // 2.00003
        {1, {0, 4095}, 16},          // 16.0037
        {2048, {0, 4095}, 32776},    // 32775.99...
        {-32767, {-32767, 32767}, 0},
        {0, {-32767, 32767}, 32768},  // 32767.5, half up
        {32767, {-32767, 32767}, 65535},
        {INT32_MIN, {INT32_MIN, INT32_MAX}, 0},
        {INT32_MAX, {INT32_MIN, INT32_MAX}, 65535},
        // Outside the range: beyond the scale, not held at its ends.
        {-1, {0, 32767}, -2},
        {32768, {0, 32767}, 65537},
        {INT32_MAX, {0, 1}, INT32_MAX},
        {INT32_MIN, {0, 1}, INT32_MIN},
        // No range maps nothing.
        {5, {5, 5}, 0},
        {5, {9, 1}, 0},
    };
    for (const RawAbsoluteRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.value << " in " << row.range.minimum << ".."
                                          << row.range.maximum);
        EXPECT_EQ(RawAbsoluteOf(row.value, row.range), row.expected);
    }
}

}  // namespace
