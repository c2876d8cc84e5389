// The range in which a Linux input device reports a gun's absolute X and Y, and its mapping onto
// the 0..65535 of an absolute Raw Input report, so that the aim is scaled to the desktop exactly
// as a Raw Input gun's is.
#pragma once

#include <cstddef>
#include <cstdint>

struct GunAxisRange {
    int32_t minimum;
    int32_t maximum;
};

struct GunAxisRanges {
    GunAxisRange x;
    GunAxisRange y;
    int32_t fromDescriptor;  // bits 0 (x) and 1 (y): taken from the report descriptor
};

// Used for an axis whose range cannot be known (no readable report descriptor: a device that is
// not HID, such as one made by uinput; or a descriptor without the axis). 0..32767 is what
// absolute HID pointers nearly always declare: a Logical Maximum is signed, and 32767 is the
// largest that fits the 2 bytes that such descriptors give it. A gun with another range then aims
// off by the ratio of the two, visibly, instead of failing.
constexpr GunAxisRange kFallbackAxisRange = {0, 32767};

// The ranges for a device from its HID report descriptor (null or empty when none could be read).
GunAxisRanges GunAxisRangesOf(const uint8_t* reportDescriptor, size_t length);

// `value` in `range` as an absolute Raw Input coordinate: minimum 0, maximum 65535, in between to
// the nearest whole number. Values outside the range are not held at its edges (an absolute Raw
// Input report is not either): a gun pointed past the screen aims past the desktop.
int32_t RawAbsoluteOf(int32_t value, GunAxisRange range);
