// The virtual gun's HID reports: its report descriptor (a USB absolute pointer, Generic Desktop
// Mouse with a Pointer inside, three buttons, absolute X and Y) and its one input report; and those
// of guns made as real ones are, whose descriptor has several top-level collections, each of which
// the kernel makes an event node of (hid-generic: one input device per application).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Logical Minimum and Maximum of one axis: the range the kernel gives its ABS_X or ABS_Y.
struct AxisRange {
    int32_t minimum = 0;
    int32_t maximum = 32767;
};

struct GunAxes {
    AxisRange x;
    AxisRange y;
};

// Bits of an axis field: 16 where the range fits a signed 16-bit field, else 32.
int AxisFieldBits(const AxisRange& range);

// Buttons 1 (trigger, the kernel's BTN_LEFT), 2 (reload, BTN_RIGHT) and 3 (BTN_MIDDLE), in
// that order as bits 0 to 2 of the report's first byte.
std::vector<uint8_t> GunReportDescriptor(const GunAxes& axes);

// The input report that the descriptor describes: no report id, the buttons' byte, then X and Y
// little-endian in their fields' sizes. A value is written in its field's bits as it is: one
// outside the logical range goes out as it is (a device may send one), but it must fit the field.
std::vector<uint8_t> GunInputReport(const GunAxes& axes, uint8_t buttons, int32_t x, int32_t y);

// Whether `value` fits the axis's field (what GunInputReport can send without losing bits).
bool FitsAxisField(const AxisRange& range, int64_t value);

// The kinds of gun that virtual_gun makes.
enum class GunKind {
    kMouse,      // the absolute pointer above: one node
    kComposite,  // open gun firmware: report 1 a keyboard, 2 the absolute mouse (buttons 1 to 5:
                 // BTN_LEFT trigger, BTN_RIGHT reload, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA), 3 a
                 // gamepad (buttons 1 to 8: BTN_SOUTH on): three nodes
    kArcade,     // arcade IR guns: report 1 the absolute mouse (buttons 1 to 3: BTN_LEFT trigger),
                 // 2 a joystick (button 1 BTN_TRIGGER, the side button; 2 BTN_THUMB, the reload):
                 // two nodes
    kUinput,     // no HID device: one node made by uinput (no report descriptor), buttons 1 to 3
                 // BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, Y asked for reversed
    kIr,         // closed-firmware IR guns: report 1 the absolute mouse (BTN_LEFT trigger,
                 // BTN_RIGHT reload, BTN_MIDDLE), 2 a keyboard (Start, Select, the d-pad), 3 a
                 // gamepad (buttons 1 to 8): three nodes
    kCamera,     // camera guns: report 1 the absolute mouse (buttons 1 to 5: BTN_RIGHT the pump),
                 // 2 a keyboard: two nodes
    kRetro,      // "Retro Shooter" guns: report 1 the absolute mouse, 0..1023 x 0..767 (buttons 1
                 // to 3), 2 a keyboard, 3 a joystick whose buttons 1 to 3 (BTN_TRIGGER, BTN_THUMB,
                 // BTN_THUMB2) repeat the mouse's: a second report at each change of the mouse's
                 // buttons. Three nodes
    kGunCon2,    // uinput, no descriptor: a pointer, -32768..32767, buttons 1 to 3 BTN_LEFT,
                 // BTN_RIGHT, BTN_MIDDLE
    kGunCon3,    // uinput, no descriptor: a joystick, -32768..32767, buttons 1 to 3 BTN_TRIGGER,
                 // BTN_THUMB, BTN_THUMB2; its Y grows upwards (the picture's top has the greater
                 // values), as the driver declares it reversed, which uinput refuses
    kWii,        // Wii remote through a sensor-bar adapter: report 1 the absolute mouse (buttons 1
                 // to 3), 2 a keyboard: two nodes
};

constexpr uint8_t kCompositeKeyboardId = 1;
constexpr uint8_t kCompositeMouseId = 2;
constexpr uint8_t kCompositePadId = 3;
constexpr uint8_t kArcadeMouseId = 1;
constexpr uint8_t kArcadeJoystickId = 2;

// One top-level collection of a HID gun: the kernel makes one event node of it.
struct GunCollection {
    enum Application { kMouse, kKeyboard, kGamePad, kJoystick } application;
    uint8_t reportId;  // 0: the descriptor has no report ids
    int buttons;       // buttons 1 to this (none for a keyboard)
};

// What tells one kind from another.
struct GunKindInfo {
    GunKind kind;
    const char* word;                        // virtual_gun --kind
    std::vector<GunCollection> collections;  // in the descriptor's order; empty for a uinput gun
    bool joystickRepeatsMouse;               // each change of the mouse's buttons is sent again
                                             // as the joystick's report
    std::vector<uint16_t> uinputButtons;     // a uinput gun's buttons 1 to 3, as key codes
    bool reverseY;                           // a uinput gun asks for a reversed Y
    GunAxes axes;                            // unless the options give ranges
};

// Every kind, GunKind's order; the kind's own entry; null for a word that names none.
const std::vector<GunKindInfo>& GunKinds();
const GunKindInfo& GunKindOf(GunKind kind);
const GunKindInfo* GunKindNamed(const std::string& word);

// The kind's collection of that application; null when it has none.
const GunCollection* GunKindCollection(GunKind kind, GunCollection::Application application);

// Whether the kind is made through uinput (no HID device).
bool GunKindIsUinput(GunKind kind);

// The event nodes that the kernel makes for a gun of the kind.
int GunNodeCount(GunKind kind);

// The report descriptor of a HID gun of the kind (kMouse: GunReportDescriptor); empty for uinput.
std::vector<uint8_t> GunKindDescriptor(GunKind kind, const GunAxes& axes);

// The pointer's input report of a HID gun of the kind, its report id first where the descriptor
// has ids (kMouse: GunInputReport). `buttons`: bit 0 button 1, and so on.
std::vector<uint8_t> GunPointerReport(GunKind kind, const GunAxes& axes, uint8_t buttons, int32_t x,
                                      int32_t y);

// A button collection's report (a gamepad's, a joystick's): the id, then one bit a button.
std::vector<uint8_t> GunButtonsReport(uint8_t reportId, uint8_t buttons);

// The keyboard's report: the id, no modifier, and one key down (its HID usage; 0 for none).
std::vector<uint8_t> GunKeyboardReport(uint8_t reportId, uint8_t key);
