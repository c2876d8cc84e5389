// Finding the input event node that the kernel made for a uhid device. Its HID device appears
// under the uhid misc device as <bus>:<vendor>:<product>.<sequence>; an input device below it
// carries the "phys" text the device was created with, which each gun makes unique.
#pragma once

#include <string>

struct EventNode {
    std::string event;  // "event5"
    std::string hid;    // "0003:1209:0001.0004"
};

// The event node below `uhidFolder` (normally /sys/devices/virtual/misc/uhid) whose input device
// has `phys`; false while there is none.
bool FindEventNode(const std::string& uhidFolder, const std::string& phys, EventNode& found);
