// The Linux pointer devices that a player may choose as a gun (under Wine, or on Linux itself),
// and the text that MorvaneConfig's lists show for each.
#pragma once

#include <string>
#include <vector>

namespace config {

// The paths that PlayerNDevice saves for the pointers present: udev's links below
// /dev/input/by-id and /dev/input/by-path whose names end in "-event-mouse" and that lead to such
// an event node, then the event nodes /dev/input/eventN whose device has a left button (a gun's
// trigger). Each folder's names sorted, event nodes by number. Only names that the shim opens are
// listed, and no link is opened.
std::vector<std::string> ListLinuxPointerDevices();

// The text shown for a Linux input device path:
//   /dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse -> "Lumtrax Test Gun 1 (by-id)"
//   /dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse
//                                              -> "pci-0000:00:14.0-usb-0:2:1.0 (by-path)"
//   /dev/input/event5 -> the device's name from sysfs and the node: "Lumtrax Test Gun (event5)"
// The port or node stays in the text, so that two guns of one model can be told apart.
std::string LinuxInputDeviceText(const std::string& path);

}  // namespace config
