// Reading a HID report descriptor for the logical range of a pointer's absolute X and Y: the range
// in which the kernel reports the gun's ABS_X and ABS_Y (it takes its axis ranges from the
// fields' Logical Minimum and Logical Maximum).
#pragma once

#include <cstddef>
#include <cstdint>

struct HidAxisRange {
    int32_t found;  // 1 when the descriptor gives the axis
    int32_t logicalMinimum;
    int32_t logicalMaximum;
};

struct HidPointerAxes {
    HidAxisRange x;
    HidAxisRange y;
};

// The ranges of the first absolute, variable, non-constant Input fields with the usages Generic
// Desktop X (0x30) and Y (0x31) inside a Generic Desktop Mouse or Pointer collection. Parsing stops
// at the end of the bytes or at the first malformed item (truncated, collections or pushes nested
// too deep, a pop or end of collection with nothing open); what was found before it stands.
HidPointerAxes FindPointerAxes(const uint8_t* descriptor, size_t length);
