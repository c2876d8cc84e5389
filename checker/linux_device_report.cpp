/*
 * Reports the Linux pointer devices and judges a gun saved as a Unix path the way the shim would.
 * The saved name is classified first, then a link is followed into /dev/input to its event node,
 * and that node is opened to learn whether it can be read, each outcome mapped to one message.
 * DescribeLinuxGunNodesOf repeats these steps without messages and lists the gun's nodes only once
 * they end at a readable event node.
 */
#include "linux_device_report.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "linux_device_paths.h"
#include "linux_files.h"
#include "linux_gun_nodes.h"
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
    // A name refused on its own is answered before any file is touched, so it is never followed or
    // opened.
    if (named.kind == DeviceNameKind::kRefusedPath) {
        return who + "Player" + std::to_string(player) + "Device " + quoted + " " + named.refusal +
               ", so the shim does not open it";
    }
    if (!seesLinux) {
        return who + quoted + " is a Linux input device, which the shim opens only under Wine";
    }
    const std::string notPresent = who + "its device is not present (Player" + std::to_string(player) + "Device=" +
                                   quoted + "); plug the gun in, or choose another in MorvaneConfig.exe";
    // A link is followed before anything is opened, as the shim does: only the event node that it
    // leads to is opened, never the link (which may lead to any file, a serial port among them).
    std::string node = saved;
    // A path that is not itself an eventN node is treated as a link and resolved first.
    if (config::EventNodeNumber(saved) < 0) {
        const config::LinkTarget target = config::FollowInputLink(saved);
        if (target.end == config::LinkEnd::kMissing) return notPresent;
        // The link resolves outside /dev/input, or cannot be resolved for a reason other than
        // absence.
        if (target.end == config::LinkEnd::kElsewhere) {
            return who + "its link " + quoted +
                   " leads to no node of /dev/input, so to no event node; the shim reads only event nodes "
                   "and does not open it";
        }
        // Example: a link that resolves to a node of /dev/input other than an event node ends
        // here.
        if (config::EventNodeNumber(target.node) < 0) {
            return who + "its link " + quoted + " leads to " + target.node +
                   ", which is not an event node; the shim reads only event nodes and does not open it";
        }
        node = target.node;
    }
    const config::DeviceOpening opening = config::OpenLinuxInputDevice(node);
    switch (opening.access) {
        case config::DeviceAccess::kReadable: {
            // The listing is searched for the saved name, not the resolved node, so a readable
            // device that the list does not hold gets the second note.
            const std::vector<std::string> listed = config::ListLinuxPointerDevices();
            const bool shown = std::find(listed.begin(), listed.end(), saved) != listed.end();
            return quoted + " is present and readable (" +
                   (shown ? "MorvaneConfig shows \"" + config::LinuxInputDeviceText(saved) + "\""
                          : std::string("MorvaneConfig does not list it: no pointer with a left button")) +
                   ")";
        }
        case config::DeviceAccess::kMissing:
            return notPresent;
        case config::DeviceAccess::kDenied:
            return who + quoted +
                   " is present but cannot be read: access denied (this user has no read permission on "
                   "the device); see README: the udev rule for light guns";
        // Any other open failure falls out of the switch to the generic message carrying the
        // system's error number.
        case config::DeviceAccess::kFailed:
            break;
    }
    return who + quoted + " cannot be opened (system error " + std::to_string(opening.error) + ")";
}

std::vector<std::string> DescribeLinuxGunNodesOf(int player, const std::string& saved,
                                                 const std::string& triggerValue,
                                                 const std::string& reloadValue) {
    // Only a plain Linux input name is examined; refused and Raw Input names yield no lines.
    if (ClassifyDeviceName(saved.c_str()).kind != DeviceNameKind::kLinuxInput) return {};
    std::string node = saved;
    if (config::EventNodeNumber(saved) < 0) {
        const config::LinkTarget target = config::FollowInputLink(saved);
        if (target.end != config::LinkEnd::kInputNode) return {};
        node = target.node;
    }
    if (config::EventNodeNumber(node) < 0) return {};
    // No lines for a node that cannot be read, since DescribeLinuxGun has already said why.
    if (config::OpenLinuxInputDevice(node).access != config::DeviceAccess::kReadable) return {};
    return DescribeLinuxGunNodes(player, FindLinuxGunNodes(node), triggerValue, reloadValue);
}
