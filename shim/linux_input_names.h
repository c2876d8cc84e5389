// Which PlayerNDevice values name a Linux input device, and the paths under which Wine opens it.
// Under Wine a gun may be named by its event node (/dev/input/eventN) or by one of udev's stable
// links to it (/dev/input/by-id/..., /dev/input/by-path/...), which survive reboots and re-plugging.
#pragma once

#include <cstddef>
#include <cstdint>

enum class DeviceNameKind : int32_t {
    kRawInput = 0,     // not a Unix path: a Raw Input device name, looked up as before
    kLinuxInput = 1,   // a Linux input event device that the shim may open
    kRefusedPath = 2,  // a Unix path, but none that the shim opens (see the reason)
};

struct DeviceNameClass {
    DeviceNameKind kind;
    // For kRefusedPath: why, as words that complete "Player1Device /x/y ..."; else null.
    const char* refusal;
};

// A value that starts with '/' is a Unix path. Only the three forms above are opened, each one
// plain path component below its folder: the profile must not make the game's process open any
// other file (no "..", no other folder, no mouse-protocol node, no names that Win32 paths cannot
// carry).
DeviceNameClass ClassifyDeviceName(const char* name);

// The Win32 path under which Wine's Z: drive shows `linuxPath` ("Z:\dev\input\event3"). False,
// with `out` empty, when the name is not an accepted Linux input device or `out` is too small.
bool WinePathOfInputDevice(const char* linuxPath, char* out, size_t capacity);

// N of "/dev/input/eventN", or -1 for any other name (the by-id and by-path links say nothing of
// the node that they lead to).
int32_t EventNumberOfInputDevice(const char* linuxPath);

// The Win32 path of the HID report descriptor that the kernel publishes for event node N, when
// the node belongs to a HID device (Z:\sys\class\input\eventN\device\device\report_descriptor:
// the event node's parent is the input device, whose parent is the HID device). False when `out`
// is too small.
bool WinePathOfReportDescriptor(uint32_t eventNumber, char* out, size_t capacity);
