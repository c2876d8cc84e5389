// The other event nodes of a gun's HID device, as the shim finds them: a HID gun has one event node
// per top-level collection of its report descriptor (a mouse, a keyboard, a gamepad or joystick),
// and its buttons may be on any of them. MorvaneConfig reads them to learn a gun's codes; the
// checker describes them.
#pragma once

#include <vector>

namespace config {

// The numbers of the event nodes other than /dev/input/event`named` whose HID device
// (/sys/class/input/eventM/device/device, with a report descriptor) is the named node's, lowest
// first. None for a node that hangs from no HID device (made by uinput or by another driver), as
// the shim finds no others there.
std::vector<int> SiblingEventNodes(int named);

}  // namespace config
