/*
 * Builds the HID report descriptors and input reports of the virtual guns, and holds the table of
 * gun kinds. Small helpers append short items to a byte vector. The collection builders combine
 * these items into a mouse, a button-only application or a keyboard. GunKindDescriptor lays a
 * kind's collections one after another in the table's order. The report builders write the bytes
 * those collections describe, so a change to a collection's layout needs the same change to its
 * report.
 */
#include "gun_report.h"

#include <linux/input-event-codes.h>

namespace {

// Short items: tag and type in the high bits of the prefix, the data's size (0, 1, 2 or 4 bytes,
// coded 0 to 3) in its low two bits.
void Item(std::vector<uint8_t>& out, uint8_t prefix, uint32_t data, int size) {
    // Example: Unsigned(kUsagePage, 0x09) appends 0x05 0x09, which is size code 1 or'd into the
    // prefix, followed by the data in little-endian order.
    const uint8_t sizeCode = size == 4 ? 3 : static_cast<uint8_t>(size);
    out.push_back(static_cast<uint8_t>(prefix | sizeCode));
    for (int i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(data >> (8 * i)));
}

void Unsigned(std::vector<uint8_t>& out, uint8_t prefix, uint32_t value) {
    // Picks the smallest size that holds the value. For example, 300 takes two bytes, 0x2C 0x01.
    Item(out, prefix, value, value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4);
}

// Logical Minimum and Maximum are signed: 255 needs two bytes, as one byte 0xFF reads as -1.
void Signed(std::vector<uint8_t>& out, uint8_t prefix, int32_t value) {
    // Example: 255 becomes 0xFF 0x00, -1 becomes the single byte 0xFF, and 32767 takes two bytes.
    const int size = value >= -128 && value <= 127 ? 1 : value >= -32768 && value <= 32767 ? 2 : 4;
    Item(out, prefix, static_cast<uint32_t>(value), size);
}

// Item prefixes with their two size bits left clear; Item ors the size code in.
constexpr uint8_t kUsagePage = 0x04, kUsage = 0x08, kUsageMinimum = 0x18, kUsageMaximum = 0x28;
constexpr uint8_t kLogicalMinimum = 0x14, kLogicalMaximum = 0x24;
constexpr uint8_t kReportSize = 0x74, kReportCount = 0x94;
constexpr uint8_t kInput = 0x80, kCollection = 0xA0, kEndCollection = 0xC0;
constexpr uint32_t kDataVariableAbsolute = 0x02, kConstant = 0x03;
constexpr uint32_t kGenericDesktop = 0x01, kButtons = 0x09;
constexpr uint32_t kMouse = 0x02, kPointer = 0x01, kX = 0x30, kY = 0x31;
constexpr uint32_t kApplication = 0x01, kPhysical = 0x00;

// Report Size is a global item that stays in force, so each axis sets its own size rather than
// inheriting the one the buttons' fields left.
void Axis(std::vector<uint8_t>& out, uint32_t usage, const AxisRange& range) {
    Unsigned(out, kUsage, usage);
    Signed(out, kLogicalMinimum, range.minimum);
    Signed(out, kLogicalMaximum, range.maximum);
    Unsigned(out, kReportSize, static_cast<uint32_t>(AxisFieldBits(range)));
    Unsigned(out, kReportCount, 1);
    Unsigned(out, kInput, kDataVariableAbsolute);
}

// Writes the value's low bytes in little-endian order, truncated two's complement: -2 in a 16-bit
// field gives 0xFE 0xFF. The byte count comes from the same AxisFieldBits call that Axis declared,
// so the two agree.
void Field(std::vector<uint8_t>& out, const AxisRange& range, int32_t value) {
    const int bytes = AxisFieldBits(range) / 8;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

constexpr uint8_t kReportId = 0x84;
constexpr uint32_t kKeyboard = 0x06, kGamePad = 0x05, kJoystick = 0x04, kKeyCodes = 0x07;
constexpr uint32_t kDataArrayAbsolute = 0x00;

void ReportId(std::vector<uint8_t>& out, uint8_t id) {
    // Id 0 writes no item, which gives a descriptor without report ids; that descriptor's reports
    // then carry no id byte.
    if (id != 0) Unsigned(out, kReportId, id);
}

// `count` buttons (1 to 8) of the Buttons page, one bit each, padded to the byte.
void Buttons(std::vector<uint8_t>& out, int count) {
    Unsigned(out, kUsagePage, kButtons);
    Unsigned(out, kUsageMinimum, 1);
    Unsigned(out, kUsageMaximum, static_cast<uint32_t>(count));
    Signed(out, kLogicalMinimum, 0);
    Signed(out, kLogicalMaximum, 1);
    Unsigned(out, kReportSize, 1);
    Unsigned(out, kReportCount, static_cast<uint32_t>(count));
    Unsigned(out, kInput, kDataVariableAbsolute);
    // Example: three buttons take three bits, followed by a constant field of five bits so the
    // fields after them start on a byte boundary.
    if (count == 8) return;
    Unsigned(out, kReportSize, static_cast<uint32_t>(8 - count));  // pads the buttons to a byte
    Unsigned(out, kReportCount, 1);
    Unsigned(out, kInput, kConstant);
}

// A Generic Desktop Mouse with a Pointer inside: `buttons` buttons, absolute X and Y.
void MouseCollection(std::vector<uint8_t>& out, const GunAxes& axes, int buttons, uint8_t id) {
    Unsigned(out, kUsagePage, kGenericDesktop);
    Unsigned(out, kUsage, kMouse);
    Unsigned(out, kCollection, kApplication);
    ReportId(out, id);
    Unsigned(out, kUsage, kPointer);
    Unsigned(out, kCollection, kPhysical);
    Buttons(out, buttons);
    // Buttons switched the usage page to Buttons. Without this line, the X and Y usages would be
    // read on that page.
    Unsigned(out, kUsagePage, kGenericDesktop);
    Axis(out, kX, axes.x);
    Axis(out, kY, axes.y);
    out.push_back(kEndCollection);
    out.push_back(kEndCollection);
}

// A Generic Desktop application (a gamepad, a joystick) of buttons alone.
void ButtonCollection(std::vector<uint8_t>& out, uint32_t application, int buttons, uint8_t id) {
    Unsigned(out, kUsagePage, kGenericDesktop);
    Unsigned(out, kUsage, application);
    Unsigned(out, kCollection, kApplication);
    ReportId(out, id);
    Buttons(out, buttons);
    out.push_back(kEndCollection);
}

// A keyboard: the eight modifiers, then one key (usages 0 to 101).
void KeyboardCollection(std::vector<uint8_t>& out, uint8_t id) {
    Unsigned(out, kUsagePage, kGenericDesktop);
    Unsigned(out, kUsage, kKeyboard);
    Unsigned(out, kCollection, kApplication);
    ReportId(out, id);
    // Eight one-bit modifier fields (usages 0xE0 to 0xE7) make the first byte. One byte follows,
    // an array field holding a single key usage from 0 to 101. GunKeyboardReport writes the id, a
    // zero modifier byte and that key.
    Unsigned(out, kUsagePage, kKeyCodes);
    Unsigned(out, kUsageMinimum, 0xE0);
    Unsigned(out, kUsageMaximum, 0xE7);
    Signed(out, kLogicalMinimum, 0);
    Signed(out, kLogicalMaximum, 1);
    Unsigned(out, kReportSize, 1);
    Unsigned(out, kReportCount, 8);
    Unsigned(out, kInput, kDataVariableAbsolute);
    Unsigned(out, kUsageMinimum, 0);
    Unsigned(out, kUsageMaximum, 101);
    Signed(out, kLogicalMinimum, 0);
    Signed(out, kLogicalMaximum, 101);
    Unsigned(out, kReportSize, 8);
    Unsigned(out, kReportCount, 1);
    Unsigned(out, kInput, kDataArrayAbsolute);
    out.push_back(kEndCollection);
}

}  // namespace

int AxisFieldBits(const AxisRange& range) {
    // Both ends must fit. The ranges {0, 1023} and the default {0, 32767} get 16 bits; {0, 65535}
    // gets 32.
    return range.minimum >= -32768 && range.maximum <= 32767 ? 16 : 32;
}

bool FitsAxisField(const AxisRange& range, int64_t value) {
    return AxisFieldBits(range) == 16 ? value >= -32768 && value <= 32767
                                       : value >= INT32_MIN && value <= INT32_MAX;
}

std::vector<uint8_t> GunReportDescriptor(const GunAxes& axes) {
    std::vector<uint8_t> out;
    MouseCollection(out, axes, 3, 0);
    return out;
}

std::vector<uint8_t> GunInputReport(const GunAxes& axes, uint8_t buttons, int32_t x, int32_t y) {
    // Masked to three bits, the descriptor's count of buttons. With 16-bit fields the report is
    // one byte plus two per axis, five bytes in all.
    std::vector<uint8_t> out{static_cast<uint8_t>(buttons & 0x07)};
    Field(out, axes.x, x);
    Field(out, axes.y, y);
    return out;
}

// Built once, on the first call. GunKindOf indexes this table by the enum's value, so its entries
// must stay in GunKind's order. `common` keeps AxisRange's default of 0 to 32767 on each axis;
// `driver` spans the signed 16-bit range. Only retro repeats the mouse on the joystick, and only
// uinput and guncon3 ask for a reversed Y.
const std::vector<GunKindInfo>& GunKinds() {
    using C = GunCollection;
    const GunAxes common;
    const GunAxes driver{{-32768, 32767}, {-32768, 32767}};
    static const std::vector<GunKindInfo> kinds = {
        {GunKind::kMouse, "mouse", {{C::kMouse, 0, 3}}, false, {}, false, common},
        {GunKind::kComposite, "composite",
         {{C::kKeyboard, kCompositeKeyboardId, 0}, {C::kMouse, kCompositeMouseId, 5},
          {C::kGamePad, kCompositePadId, 8}},
         false, {}, false, common},
        {GunKind::kArcade, "arcade", {{C::kMouse, kArcadeMouseId, 3}, {C::kJoystick, kArcadeJoystickId, 2}},
         false, {}, false, common},
        {GunKind::kUinput, "uinput", {}, false, {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2}, true, driver},
        {GunKind::kIr, "ir", {{C::kMouse, 1, 3}, {C::kKeyboard, 2, 0}, {C::kGamePad, 3, 8}}, false, {},
         false, common},
        {GunKind::kCamera, "camera", {{C::kMouse, 1, 5}, {C::kKeyboard, 2, 0}}, false, {}, false, common},
        {GunKind::kRetro, "retro", {{C::kMouse, 1, 3}, {C::kKeyboard, 2, 0}, {C::kJoystick, 3, 3}}, true,
         {}, false, GunAxes{{0, 1023}, {0, 767}}},
        {GunKind::kGunCon2, "guncon2", {}, false, {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}, false, driver},
        {GunKind::kGunCon3, "guncon3", {}, false, {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2}, true, driver},
        {GunKind::kWii, "wii", {{C::kMouse, 1, 3}, {C::kKeyboard, 2, 0}}, false, {}, false, common},
    };
    return kinds;
}

const GunKindInfo& GunKindOf(GunKind kind) { return GunKinds()[static_cast<size_t>(kind)]; }

const GunKindInfo* GunKindNamed(const std::string& word) {
    for (const GunKindInfo& info : GunKinds()) {
        // Returns the first entry whose word matches exactly; when no word matches, the loop ends
        // and the function returns null.
        if (word == info.word) return &info;
    }
    return nullptr;
}

const GunCollection* GunKindCollection(GunKind kind, GunCollection::Application application) {
    for (const GunCollection& collection : GunKindOf(kind).collections) {
        if (collection.application == application) return &collection;
    }
    return nullptr;
}

// An empty list of collections marks a uinput kind; in the table these are uinput, guncon2 and
// guncon3.
bool GunKindIsUinput(GunKind kind) { return GunKindOf(kind).collections.empty(); }

int GunNodeCount(GunKind kind) {
    const size_t collections = GunKindOf(kind).collections.size();
    // A uinput gun has no collections but still makes one node. Composite has three collections,
    // so it makes three nodes.
    return collections == 0 ? 1 : static_cast<int>(collections);
}

std::vector<uint8_t> GunKindDescriptor(GunKind kind, const GunAxes& axes) {
    std::vector<uint8_t> out;
    // For uinput kinds the loop does not run and the result stays empty. For kMouse, the single
    // {kMouse, 0, 3} entry yields the same bytes as GunReportDescriptor.
    for (const GunCollection& collection : GunKindOf(kind).collections) {
        switch (collection.application) {
        case GunCollection::kMouse: MouseCollection(out, axes, collection.buttons, collection.reportId); break;
        case GunCollection::kKeyboard: KeyboardCollection(out, collection.reportId); break;
        case GunCollection::kGamePad:
            ButtonCollection(out, kGamePad, collection.buttons, collection.reportId);
            break;
        case GunCollection::kJoystick:
            ButtonCollection(out, kJoystick, collection.buttons, collection.reportId);
            break;
        }
    }
    return out;
}

std::vector<uint8_t> GunPointerReport(GunKind kind, const GunAxes& axes, uint8_t buttons, int32_t x,
                                      int32_t y) {
    const GunCollection* mouse = GunKindCollection(kind, GunCollection::kMouse);
    // The uinput kinds have no mouse collection, so they fall back to the plain report.
    if (mouse == nullptr) return GunInputReport(axes, buttons, x, y);  // uinput: never sent
    std::vector<uint8_t> out;
    // For composite, the mouse's id 2 becomes the report's first byte.
    if (mouse->reportId != 0) out.push_back(mouse->reportId);
    // Keeps only the bits of the collection's buttons: five buttons give the mask (1 << 5) - 1 =
    // 0x1F, and three give 0x07.
    out.push_back(static_cast<uint8_t>(buttons & ((1u << mouse->buttons) - 1)));
    Field(out, axes.x, x);
    Field(out, axes.y, y);
    return out;
}

// Two bytes: the id, then the button bits in the order of the collection's Buttons field.
std::vector<uint8_t> GunButtonsReport(uint8_t reportId, uint8_t buttons) { return {reportId, buttons}; }

std::vector<uint8_t> GunKeyboardReport(uint8_t reportId, uint8_t key) { return {reportId, 0, key}; }
