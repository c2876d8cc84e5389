// What the device report says of a Linux gun's event nodes: the node that the profile names and
// the other nodes of its HID device (which the shim reads beside it when the profile gives
// PlayerNTriggerCode or PlayerNReloadCode), the key and button codes of each, and whether the
// profile's trigger and reload codes are on some node of the gun. The same code in MorvaneCheck.exe
// under Wine and in morvane-check on Linux; morvane-check also gives each node's true absolute
// ranges, and the PlayerNCalibration line that maps them onto the game's picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LinuxGunNode {
    std::string path;  // "/dev/input/event5"
    std::string name;  // the input device's name, from sysfs
    bool absolute = false;  // has absolute X and Y (the aim)
    std::vector<uint16_t> codes;  // its keys and buttons, lowest first
};

// The codes set in a sysfs capability bitmap (capabilities/key, capabilities/abs): hexadecimal
// words of the kernel's long (64 bits on the x86-64 kernels that run Wine's machines), the highest
// first, separated by blanks. Nothing for text that is no bitmap.
std::vector<uint16_t> CodesOfBitmap(const std::string& text);

// The event node `node` ("/dev/input/eventN") and the other event nodes whose HID device
// (/sys/class/input/eventM/device/device, with a report descriptor) is the named node's: the named
// first, the others by number. Empty when `node` is no event node.
std::vector<LinuxGunNode> FindLinuxGunNodes(const std::string& node);

// The report's lines (no line ends) on player's gun read from `nodes` (FindLinuxGunNodes), with the
// profile's PlayerNTriggerCode and PlayerNReloadCode values as found (empty: not given).
std::vector<std::string> DescribeLinuxGunNodes(int player, const std::vector<LinuxGunNode>& nodes,
                                               const std::string& triggerValue,
                                               const std::string& reloadValue);
