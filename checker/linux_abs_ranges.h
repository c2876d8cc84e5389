// The absolute X and Y ranges of a Linux event node as the kernel gives them to a reader of the
// node (EVIOCGABS): the true ranges of a gun, which its report descriptor may not hold (a gun made
// by a driver or by uinput has none) and which Win32 under Wine cannot reach (Wine passes no ioctl
// to a Unix device). morvane-check asks the system (linux_abs_ranges_posix.cpp); MorvaneCheck.exe
// cannot (linux_abs_ranges_wine.cpp).
#pragma once

#include <cstdint>
#include <string>

struct AbsAxisRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
};

// The ranges of the node's ABS_X and ABS_Y; false where they cannot be asked for, or the node has
// no such axes.
bool ReadAbsoluteRanges(const std::string& node, AbsAxisRange& x, AbsAxisRange& y);
