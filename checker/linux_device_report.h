// The Linux part of the device report: the pointer devices present, and for a gun saved by a
// Unix path whether the shim would open and read it. The same code in MorvaneCheck.exe under Wine
// (Linux's files through the Z: drive) and in morvane-check on Linux.
#pragma once

#include <string>
#include <vector>

// Prints the Linux pointer devices present, each by its path and the text MorvaneConfig shows.
void PrintLinuxPointerDevices();

// What is known of player's gun saved as the Unix path saved: refused by the shim (and why: its
// name, or, for a link, where it leads); present and readable; present but not readable (why, and
// the fix); or not present. A link is followed without opening it, and only the event node that
// it leads to is opened. seesLinux
// is false on Windows, where no Linux device can be opened. One line, no line end.
std::string DescribeLinuxGun(int player, const std::string& saved, bool seesLinux);

// For a gun saved as a Unix path whose event node is present and readable: its event nodes and
// their codes, and where the profile's trigger and reload codes (PlayerNTriggerCode and
// PlayerNReloadCode as found, empty when not given) are (linux_gun_nodes.h). Nothing otherwise.
std::vector<std::string> DescribeLinuxGunNodesOf(int player, const std::string& saved,
                                                 const std::string& triggerValue,
                                                 const std::string& reloadValue);
