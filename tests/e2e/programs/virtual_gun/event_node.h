// Finding the input event nodes that the kernel made for a uhid device. Its HID device appears
// under the uhid misc device as <bus>:<vendor>:<product>.<sequence>; an input device below it
// carries the "phys" text the device was created with, which each gun makes unique.
#pragma once

#include <string>
#include <vector>

struct EventNode {
    std::string event;  // "event5"
    std::string hid;    // "0003:1209:0001.0004"
};

// The event node below `uhidFolder` (normally /sys/devices/virtual/misc/uhid) whose input device
// has `phys`; false while there is none.
bool FindEventNode(const std::string& uhidFolder, const std::string& phys, EventNode& found);

// Every event node of a gun whose descriptor has several top-level collections (one input device
// each, all with the gun's phys, below one HID device), and among them the pointer's: the one
// whose input device has absolute axes (its capabilities/abs is not "0").
struct EventNodes {
    std::string hid;
    std::string pointer;              // "event5"; empty when none has absolute axes
    std::vector<std::string> events;  // every node, in the order listed
};

// The nodes below `uhidFolder` whose input devices have `phys`; false until there are `count`.
bool FindEventNodes(const std::string& uhidFolder, const std::string& phys, size_t count,
                    EventNodes& found);
