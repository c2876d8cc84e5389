// The codes of a Linux input device's keys and buttons by their kernel names (input-event-codes.h),
// for the profile keys that say which of a gun's buttons is its trigger and which its reload
// (PlayerNTriggerCode, PlayerNReloadCode): guns differ (a mouse node's BTN_LEFT, a joystick node's
// BTN_TRIGGER or BTN_THUMB, a key of a keyboard node).
#pragma once

#include <cstdint>

// The largest key or button code that the kernel defines (KEY_MAX).
constexpr uint16_t kLinuxKeyCodeMax = 0x2FF;

// The code that `text` names: a kernel name of a key or button ("BTN_LEFT", "key_space": any
// case), or a number (decimal, or hexadecimal after "0x") from 1 to kLinuxKeyCodeMax. False, with
// *code untouched, for anything else.
bool ParseLinuxKeyCode(const char* text, uint16_t* code);

// The kernel's name of a key or button code (the usual one where a code has several, as BTN_LEFT
// for BTN_MOUSE), or null when the table holds none.
const char* LinuxKeyCodeName(uint16_t code);
