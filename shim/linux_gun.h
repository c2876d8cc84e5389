// Guns read from Linux input devices under Wine: where decoded device events join the gun path.
//
// The Win32 layer that opens and reads the devices stays thin over this:
//   - at start-up, for each player whose PlayerNDevice is a Linux input device
//     (ClassifyDeviceName), it opens the event node that the name leads to (FindLinkTarget, for a
//     link) for overlapped reads, reads the node's report descriptor (WinePathOfReportDescriptor)
//     and calls StartLinuxGun;
//   - at each keyboard poll and each message of the game window, for a read that has completed, it
//     calls FeedLinuxGun with the bytes read and starts the next read; a read that fails because
//     the device is gone calls StopLinuxGun, and the device is opened again (StartLinuxGun) once
//     it can be.
// A player's gun must be fed from one thread at a time: the caller claims it (an atomic word per
// gun) around FeedLinuxGun and StopLinuxGun, and a thread that finds it claimed leaves the
// completed read to the other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gun_axis_range.h"
#include "input_event_decoder.h"
#include "platform_types.h"

struct LinuxGunSlot {
    InputEventDecoder decoder;
    GunAxisRanges ranges;
};

// Index 0 for player 1, as playerSlots.
extern LinuxGunSlot linuxGunSlots[2];

// A device opened (again): fresh decoding, and the axis ranges from its report descriptor (null
// or empty when none could be read).
void StartLinuxGun(int32_t player, const uint8_t* reportDescriptor, size_t length);

// The bytes of one completed read of the player's device. Each frame in them moves the player's
// aim and presses or releases its buttons as one Raw Input report of a gun would; while the layer
// is off (F12) the frames are decoded and only their releases are applied, so that a button held
// when the layer went off is let go.
void FeedLinuxGun(int32_t player, const uint8_t* bytes, size_t length);

// The device is gone: a button that it held is released, so that no key stays down in the game.
void StopLinuxGun(int32_t player);

// The Raw Input mouse report that stands for one frame of a device with these axis ranges (an
// absolute axis that the frame does not hold gets a value that means nothing).
RAWMOUSE RawReportOfFrame(const GunFrame& frame, const GunAxisRanges& ranges);
