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

// Opens the input device at path (an accepted Linux input device name) as the shim opens it, and
// closes it again.
DeviceOpening OpenLinuxInputDevice(const std::string& path);

}  // namespace config
