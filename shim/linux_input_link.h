// Finding a gun's nodes in /dev/input under Wine. Where a gun's by-id or by-path link leads, found
// without opening anything but folders: Win32 cannot read a link, but Wine lists a link with the file index (the inode) of the
// file that it leads to, and each node of /dev/input with its own, so the node whose index is the
// link's is the one that it leads to. Only an event node is ever opened for a gun (a mouseN node
// delivers no event records, and the profile must not make the game open any other file), and the
// node may change each time the gun is plugged in, so this is asked at each open.
#pragma once

#include <cstdint>

#include "platform_types.h"

// Room for a node's name in /dev/input ("event12", "mouse3"): longer names are no nodes of ours.
constexpr size_t kInputNodeNameCapacity = 16;

enum class LinkTargetKind : int32_t {
    kEventNode = 0,  // /dev/input/eventN: eventNumber and index say which
    kMissing = 1,    // no such link, or one that leads to nothing (the gun is away)
    kOtherNode = 2,  // a node of /dev/input that is not an event node: node names it
    kElsewhere = 3,  // no node of /dev/input (or the folder cannot be listed)
};

struct LinkTarget {
    LinkTargetKind kind;
    int32_t eventNumber;                   // for kEventNode
    ULONGLONG index;                       // for kEventNode: the node's file index
    char node[kInputNodeNameCapacity];     // for kOtherNode
};

// Where the link `linuxPath` (a by-id or by-path link that ClassifyDeviceName accepts) leads now.
LinkTarget FindLinkTarget(const char* linuxPath);

// The other event nodes of the device that event node `named` belongs to: those whose HID device
// (/sys/class/input/eventM/device/device) is the named node's, told by the file index (the inode)
// of that device's report descriptor, as Win32 cannot read the links of /sys. Only a HID device
// has one: a node made by uinput or by another driver has no siblings. Up to `capacity` of their
// numbers go to `numbers`, lowest first; returns how many there are (more than capacity when some
// did not fit). Lists /dev/input and opens one small file per event node: for an open of the gun,
// not for a poll.
int32_t FindSiblingEventNodes(int32_t named, int32_t* numbers, int32_t capacity);
