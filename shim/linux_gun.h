// Guns read from Linux input devices under Wine: decoded device events become gun reports.
//
// The Win32 layer that opens and reads the devices stays thin over this:
//   - at start-up, for each player whose PlayerNDevice is a Linux input device
//     (ClassifyDeviceName), it opens the event node that the name leads to (FindLinkTarget, for a
//     link) for overlapped reads, reads the node's report descriptor (WinePathOfReportDescriptor)
//     and calls StartLinuxGun;
//   - at each keyboard poll and each message of the game window, for each read that has completed,
//     it calls GatherLinuxGunRead with the bytes read and starts the next read, and once it has
//     taken what there was, ApplyLinuxGunMove; a read that fails because the device is gone calls
//     StopLinuxGun, and the device is opened again (StartLinuxGun) once it can be.
// A player's gun must be fed from one thread at a time: the caller claims it (an atomic word per
// gun) around these calls, and a thread that finds it claimed leaves the completed read to the
// other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gun_axis_range.h"
#include "input_event_decoder.h"
#include "platform_types.h"

// The other event nodes of a gun's device that are read beside the one that the profile names, at
// most: a HID gun has one node per top-level collection of its report descriptor (a mouse, a
// keyboard, a gamepad), and its buttons may be on any of them.
constexpr int32_t kLinuxGunSiblings = 3;

struct LinuxGunSlot {
    InputEventDecoder decoder;  // the node that the profile names: the aim and buttons
    GunAxisRanges ranges;
    // The move that frames without a button change have made since the aim was last moved: the
    // newest absolute position, or the sum of relative moves. Applied once, by the next frame that
    // changes a button or by ApplyLinuxGunMove.
    GunFrame move = {};
    int32_t moving = 0;
    // The other nodes of the gun's device: buttons only, the aim stays the named node's.
    InputEventDecoder siblingDecoders[kLinuxGunSiblings];
};

// Index 0 for player 1, as playerSlots.
extern LinuxGunSlot linuxGunSlots[2];

// A device opened (again): fresh decoding, and the axis ranges from its report descriptor (null
// or empty when none could be read).
void StartLinuxGun(int32_t player, const uint8_t* reportDescriptor, size_t length);

// The bytes of one completed read of the player's device. Each frame in them that presses or
// releases a button is applied at once, as one Raw Input report of a gun would be, with the aim
// where the frames before it left it; the frames that only move are gathered into one move, which
// the next such frame or ApplyLinuxGunMove applies: a device that reports at 1000 Hz moves the aim
// once per poll, not once per frame, and no press or release is lost or reordered. While the layer
// is off (F12) the frames are decoded and only their releases are applied, so that a button held
// when the layer went off is let go.
void GatherLinuxGunRead(int32_t player, const uint8_t* bytes, size_t length);

// Applies the move gathered since the aim last moved, if any: one report, one aim write.
void ApplyLinuxGunMove(int32_t player);

// GatherLinuxGunRead, then ApplyLinuxGunMove: one read on its own.
void FeedLinuxGun(int32_t player, const uint8_t* bytes, size_t length);

// The device is gone (or closed to be opened again): the move gathered is applied, and a button
// that it held, on any of its nodes, is released, so that no key stays down in the game.
void StopLinuxGun(int32_t player);

// The key codes of the player's trigger and reload button on every node of the gun (kept across
// StartLinuxGun).
void SetLinuxGunCodes(int32_t player, uint16_t triggerCode, uint16_t reloadCode);

// The bytes of one completed read of another node of the player's gun (sibling, below
// kLinuxGunSiblings), decoded on their own: its frames press and release the gun's buttons with the
// aim where the named node has left it; their axes are not the aim's (a gamepad's stick, a second
// pointer) and move nothing.
void GatherLinuxGunSiblingRead(int32_t player, int32_t sibling, const uint8_t* bytes,
                               size_t length);

// That other node is gone (or closed): a button that it held is released; the named node reads on.
void StopLinuxGunSibling(int32_t player, int32_t sibling);

// The Raw Input mouse report that stands for one frame of a device with these axis ranges (an
// absolute axis that the frame does not hold gets a value that means nothing).
RAWMOUSE RawReportOfFrame(const GunFrame& frame, const GunAxisRanges& ranges);
