// The few file operations on Linux paths that finding and checking Linux input devices needs.
// MorvaneConfig and MorvaneCheck.exe reach Linux's files through Wine's Z: drive
// (linux_files_wine.cpp, over the seam); morvane-check on Linux asks the system itself
// (checker/linux_files_posix.cpp). The choice is made at link time.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace config {

// Whether Linux's files can be seen at all: under Wine (its ntdll exports wine_get_version) or on
// Linux itself. On Windows there is no Linux device to list.
bool SeesLinuxFiles();

// The names in folder ("." and ".." left out), in the system's order; none when it cannot be read.
std::vector<std::string> ListLinuxFolder(const std::string& folder);

// The text of a small file (a sysfs attribute), its first 4 KiB at most; nothing when it cannot be
// read.
std::optional<std::string> ReadLinuxFile(const std::string& path);

enum class DeviceAccess {
    kReadable,  // opened for reading as the shim opens it, and closed again
    kMissing,   // no such device (nothing at the path, or a link that leads nowhere)
    kDenied,    // there, but this user may not read it
    kFailed,    // not opened for another reason (error holds the system's code)
};
struct DeviceOpening {
    DeviceAccess access;
    unsigned long error;  // the system's error code where the open failed, else 0
};

// Where a link below /dev/input/by-id or /dev/input/by-path leads now, found without opening the
// link: only an event node is ever opened for a gun (a mouseN node delivers no event records, and
// a link may lead to any file, a serial port's among them).
enum class LinkEnd {
    kInputNode,  // a node of /dev/input: node names it ("/dev/input/event5", "/dev/input/mouse3")
    kMissing,    // no such link, or one that leads to nothing (the gun is away)
    kElsewhere,  // no node of /dev/input, or the link cannot be followed
};
struct LinkTarget {
    LinkEnd end;
    std::string node;  // for kInputNode
};

// Where the link at path (an accepted Linux input device name below by-id or by-path) leads.
LinkTarget FollowInputLink(const std::string& path);

// What the link at path leads to, as a text that is the same for two links to one file and differs
// for links to two (under Wine the file index with which Wine lists the link, on Linux the real
// path); nothing when it leads nowhere. Nothing is opened but the link's folder. For the links of
// /sys: /sys/class/input/eventN/device/device is the device that an event node hangs from.
std::optional<std::string> LinkedFileIdentity(const std::string& path);

// Opens the input device at path (an accepted Linux input device name) as the shim opens it, and
// closes it again.
DeviceOpening OpenLinuxInputDevice(const std::string& path);

}  // namespace config
