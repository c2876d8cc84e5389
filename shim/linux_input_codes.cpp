#include "linux_input_codes.h"

#include <cstddef>

#include "profile_values.h"

namespace {

struct NamedCode {
    const char* name;
    uint16_t code;
};

// The kernel's names (input-event-codes.h). Where a code has several names the usual one comes
// first: that is the one given back by LinuxKeyCodeName.
constexpr NamedCode kCodes[] = {
    // Mouse buttons: an absolute pointer node's trigger and reload, pedals and extra buttons.
    {"BTN_LEFT", 0x110}, {"BTN_RIGHT", 0x111}, {"BTN_MIDDLE", 0x112}, {"BTN_SIDE", 0x113},
    {"BTN_EXTRA", 0x114}, {"BTN_FORWARD", 0x115}, {"BTN_BACK", 0x116}, {"BTN_TASK", 0x117},
    {"BTN_MOUSE", 0x110},
    // Joystick buttons: arcade guns and driver-made guns put their trigger and reload there.
    {"BTN_TRIGGER", 0x120}, {"BTN_THUMB", 0x121}, {"BTN_THUMB2", 0x122}, {"BTN_TOP", 0x123},
    {"BTN_TOP2", 0x124}, {"BTN_PINKIE", 0x125}, {"BTN_BASE", 0x126}, {"BTN_BASE2", 0x127},
    {"BTN_BASE3", 0x128}, {"BTN_BASE4", 0x129}, {"BTN_BASE5", 0x12A}, {"BTN_BASE6", 0x12B},
    {"BTN_DEAD", 0x12F}, {"BTN_JOYSTICK", 0x120},
    // Gamepad buttons.
    {"BTN_SOUTH", 0x130}, {"BTN_EAST", 0x131}, {"BTN_C", 0x132}, {"BTN_NORTH", 0x133},
    {"BTN_WEST", 0x134}, {"BTN_Z", 0x135}, {"BTN_TL", 0x136}, {"BTN_TR", 0x137},
    {"BTN_TL2", 0x138}, {"BTN_TR2", 0x139}, {"BTN_SELECT", 0x13A}, {"BTN_START", 0x13B},
    {"BTN_MODE", 0x13C}, {"BTN_THUMBL", 0x13D}, {"BTN_THUMBR", 0x13E}, {"BTN_A", 0x130},
    {"BTN_B", 0x131}, {"BTN_X", 0x133}, {"BTN_Y", 0x134}, {"BTN_GAMEPAD", 0x130},
    {"BTN_DPAD_UP", 0x220}, {"BTN_DPAD_DOWN", 0x221}, {"BTN_DPAD_LEFT", 0x222},
    {"BTN_DPAD_RIGHT", 0x223},
    // Numbered buttons and touch.
    {"BTN_0", 0x100}, {"BTN_1", 0x101}, {"BTN_2", 0x102}, {"BTN_3", 0x103}, {"BTN_4", 0x104},
    {"BTN_5", 0x105}, {"BTN_6", 0x106}, {"BTN_7", 0x107}, {"BTN_8", 0x108}, {"BTN_9", 0x109},
    {"BTN_MISC", 0x100}, {"BTN_TOUCH", 0x14A}, {"BTN_STYLUS", 0x14B}, {"BTN_STYLUS2", 0x14C},
    // Keys: a gun's keyboard node may send them for its buttons.
    {"KEY_ESC", 1}, {"KEY_1", 2}, {"KEY_2", 3}, {"KEY_3", 4}, {"KEY_4", 5}, {"KEY_5", 6},
    {"KEY_6", 7}, {"KEY_7", 8}, {"KEY_8", 9}, {"KEY_9", 10}, {"KEY_0", 11}, {"KEY_MINUS", 12},
    {"KEY_EQUAL", 13}, {"KEY_BACKSPACE", 14}, {"KEY_TAB", 15}, {"KEY_Q", 16}, {"KEY_W", 17},
    {"KEY_E", 18}, {"KEY_R", 19}, {"KEY_T", 20}, {"KEY_Y", 21}, {"KEY_U", 22}, {"KEY_I", 23},
    {"KEY_O", 24}, {"KEY_P", 25}, {"KEY_LEFTBRACE", 26}, {"KEY_RIGHTBRACE", 27},
    {"KEY_ENTER", 28}, {"KEY_LEFTCTRL", 29}, {"KEY_A", 30}, {"KEY_S", 31}, {"KEY_D", 32},
    {"KEY_F", 33}, {"KEY_G", 34}, {"KEY_H", 35}, {"KEY_J", 36}, {"KEY_K", 37}, {"KEY_L", 38},
    {"KEY_SEMICOLON", 39}, {"KEY_APOSTROPHE", 40}, {"KEY_GRAVE", 41}, {"KEY_LEFTSHIFT", 42},
    {"KEY_BACKSLASH", 43}, {"KEY_Z", 44}, {"KEY_X", 45}, {"KEY_C", 46}, {"KEY_V", 47},
    {"KEY_B", 48}, {"KEY_N", 49}, {"KEY_M", 50}, {"KEY_COMMA", 51}, {"KEY_DOT", 52},
    {"KEY_SLASH", 53}, {"KEY_RIGHTSHIFT", 54}, {"KEY_KPASTERISK", 55}, {"KEY_LEFTALT", 56},
    {"KEY_SPACE", 57}, {"KEY_CAPSLOCK", 58}, {"KEY_F1", 59}, {"KEY_F2", 60}, {"KEY_F3", 61},
    {"KEY_F4", 62}, {"KEY_F5", 63}, {"KEY_F6", 64}, {"KEY_F7", 65}, {"KEY_F8", 66},
    {"KEY_F9", 67}, {"KEY_F10", 68}, {"KEY_NUMLOCK", 69}, {"KEY_SCROLLLOCK", 70}, {"KEY_KP7", 71},
    {"KEY_KP8", 72}, {"KEY_KP9", 73}, {"KEY_KPMINUS", 74}, {"KEY_KP4", 75}, {"KEY_KP5", 76},
    {"KEY_KP6", 77}, {"KEY_KPPLUS", 78}, {"KEY_KP1", 79}, {"KEY_KP2", 80}, {"KEY_KP3", 81},
    {"KEY_KP0", 82}, {"KEY_KPDOT", 83}, {"KEY_F11", 87}, {"KEY_F12", 88}, {"KEY_KPENTER", 96},
    {"KEY_RIGHTCTRL", 97}, {"KEY_KPSLASH", 98}, {"KEY_SYSRQ", 99}, {"KEY_RIGHTALT", 100},
    {"KEY_HOME", 102}, {"KEY_UP", 103}, {"KEY_PAGEUP", 104}, {"KEY_LEFT", 105},
    {"KEY_RIGHT", 106}, {"KEY_END", 107}, {"KEY_DOWN", 108}, {"KEY_PAGEDOWN", 109},
    {"KEY_INSERT", 110}, {"KEY_DELETE", 111}, {"KEY_MUTE", 113}, {"KEY_VOLUMEDOWN", 114},
    {"KEY_VOLUMEUP", 115}, {"KEY_POWER", 116}, {"KEY_PAUSE", 119}, {"KEY_LEFTMETA", 125},
    {"KEY_RIGHTMETA", 126}, {"KEY_COMPOSE", 127}, {"KEY_MENU", 139}, {"KEY_BACK", 158},
    {"KEY_NEXTSONG", 163}, {"KEY_PLAYPAUSE", 164}, {"KEY_PREVIOUSSONG", 165}, {"KEY_F13", 183},
    {"KEY_F14", 184}, {"KEY_F15", 185}, {"KEY_F16", 186}, {"KEY_F17", 187}, {"KEY_F18", 188},
    {"KEY_F19", 189}, {"KEY_F20", 190}, {"KEY_F21", 191}, {"KEY_F22", 192}, {"KEY_F23", 193},
    {"KEY_F24", 194}, {"KEY_OK", 0x160}, {"KEY_SELECT", 0x161},
};

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
    return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A whole number, decimal or "0x" hexadecimal, and nothing else: "12abc" is no code. A leading 0
// is decimal here (the profile's numbers would take it as octal): no one writes a code so meaning
// octal.
bool ParseWholeNumber(const char* text, uint16_t* code) {
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    if (*digits == '\0') return false;
    for (const char* c = digits; *c != '\0'; ++c) {
        if (!(hex ? IsHexDigit(*c) : IsDecimalDigit(*c))) return false;
    }
    int32_t value = 0;
    if (hex) {
        value = ParseProfileNumber(text);  // saturates: a long number stays out of range
    } else if (!ScanProfileDecimal(digits, &value)) {
        return false;
    }
    if (value < 1 || value > kLinuxKeyCodeMax) return false;
    *code = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool ParseLinuxKeyCode(const char* text, uint16_t* code) {
    if (text == nullptr || text[0] == '\0') return false;
    if (IsDecimalDigit(text[0])) return ParseWholeNumber(text, code);
    for (const NamedCode& entry : kCodes) {
        if (SameProfileName(text, entry.name)) {
            *code = entry.code;
            return true;
        }
    }
    return false;
}

const char* LinuxKeyCodeName(uint16_t code) {
    for (const NamedCode& entry : kCodes) {
        if (entry.code == code) return entry.name;
    }
    return nullptr;
}
