#include "linux_device_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "linux_files.h"
#include "linux_input_devices.h"
#include "linux_input_names.h"

void PrintLinuxPointerDevices() {
    const std::vector<std::string> paths = config::ListLinuxPointerDevices();
    std::printf("devices: %u Linux pointer device%s present\n", static_cast<unsigned>(paths.size()),
                paths.size() == 1 ? "" : "s");
    for (const std::string& path : paths) {
        std::printf("  \"%s\"\n      MorvaneConfig shows \"%s\"\n", path.c_str(),
                    config::LinuxInputDeviceText(path).c_str());
    }
}

std::string DescribeLinuxGun(int player, const std::string& saved, bool seesLinux) {
    const std::string who = "player " + std::to_string(player) + "'s gun gets no input: ";
    const std::string quoted = "\"" + saved + "\"";
    const DeviceNameClass named = ClassifyDeviceName(saved.c_str());
    if (named.kind == DeviceNameKind::kRefusedPath) {
        return who + "Player" + std::to_string(player) + "Device " + quoted + " " + named.refusal +
               ", so the shim does not open it";
    }
    if (!seesLinux) {
        return who + quoted + " is a Linux input device, which the shim opens only under Wine";
    }
    const config::DeviceOpening opening = config::OpenLinuxInputDevice(saved);
    switch (opening.access) {
        case config::DeviceAccess::kReadable: {
            const std::vector<std::string> listed = config::ListLinuxPointerDevices();
            const bool shown = std::find(listed.begin(), listed.end(), saved) != listed.end();
            return quoted + " is present and readable (" +
                   (shown ? "MorvaneConfig shows \"" + config::LinuxInputDeviceText(saved) + "\""
                          : std::string("MorvaneConfig does not list it: no pointer with a left button")) +
                   ")";
        }
        case config::DeviceAccess::kMissing:
            return who + "its device is not present (Player" + std::to_string(player) + "Device=" + quoted +
                   "); plug the gun in, or choose another in MorvaneConfig.exe";
        case config::DeviceAccess::kDenied:
            return who + quoted +
                   " is present but cannot be read: access denied (this user has no read permission on "
                   "the device); see README: the udev rule for light guns";
        case config::DeviceAccess::kFailed:
            break;
    }
    return who + quoted + " cannot be opened (system error " + std::to_string(opening.error) + ")";
}
