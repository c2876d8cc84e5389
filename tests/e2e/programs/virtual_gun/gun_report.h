// The virtual gun's HID reports: its report descriptor (a USB absolute pointer, Generic Desktop
// Mouse with a Pointer inside, three buttons, absolute X and Y) and its one input report.
#pragma once

#include <cstdint>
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
