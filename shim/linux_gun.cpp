#include "linux_gun.h"

#include <cstdint>

#include "gun_report.h"
#include "shim_state.h"

LinuxGunSlot linuxGunSlots[2] = {};

namespace {

USHORT ButtonFlagsOf(const GunFrame& frame) {
    USHORT flags = 0;
    if (frame.pressed & kGunTriggerBit) flags |= RI_MOUSE_LEFT_BUTTON_DOWN;
    if (frame.released & kGunTriggerBit) flags |= RI_MOUSE_LEFT_BUTTON_UP;
    if (frame.pressed & kGunReloadBit) flags |= RI_MOUSE_RIGHT_BUTTON_DOWN;
    if (frame.released & kGunReloadBit) flags |= RI_MOUSE_RIGHT_BUTTON_UP;
    return flags;
}

int32_t Saturate(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Makes `gathered` the move of itself followed by `later`, when one report can say both: two
// relative moves (their sum: the aim stops at the desktop's edges once for both, not after each),
// or an absolute position that holds every axis that the gathered move set (the newest position
// wins; the kernel sends only the axes that changed, but a frame holds every axis known). False
// otherwise: the gathered move must be applied first.
bool MergeMove(GunFrame& gathered, const GunFrame& later) {
    if (gathered.absolute == 0 && later.absolute == 0) {
        gathered.x = Saturate(static_cast<int64_t>(gathered.x) + later.x);
        gathered.y = Saturate(static_cast<int64_t>(gathered.y) + later.y);
        return true;
    }
    const bool holdsGathered = (later.absolute & gathered.absolute) == gathered.absolute;
    if (later.absolute == 0 || !holdsGathered) return false;
    // A relative move is undone by an absolute position only when that holds both axes.
    if (gathered.absolute == 0 && later.absolute != kGunBothAxes) return false;
    gathered.absolute = later.absolute;
    gathered.x = later.x;
    gathered.y = later.y;
    return true;
}

void Report(int32_t player, const GunFrame& frame) {
    // The frame's own values too: a calibration is in the device's units.
    const POINT device = {frame.x, frame.y};
    ApplyGunReport(player, RawReportOfFrame(frame, linuxGunSlots[player].ranges), frame.absolute,
                   &device);
}

void ApplyFrame(int32_t player, const GunFrame& frame) {
    LinuxGunSlot& gun = linuxGunSlots[player];
    if (shimState.enabled == 0) {
        // While the layer is off the gun's moves and presses are dropped, but a release still
        // lets go of a button held since the layer was on: otherwise its key would stay down
        // after F12.
        gun.moving = 0;
        if (frame.released & kGunTriggerBit) ApplyGunButton(player, kTriggerButton, 0, 0, 0, 0);
        if (frame.released & kGunReloadBit) ApplyGunButton(player, kReloadButton, 0, 0, 0, 0);
        return;
    }
    if (frame.pressed == 0 && frame.released == 0) {
        if (gun.moving != 0 && MergeMove(gun.move, frame)) return;
        ApplyLinuxGunMove(player);
        gun.move = frame;
        gun.moving = 1;
        return;
    }
    // A button changes: the report carries the aim as every frame so far has left it.
    GunFrame report = frame;
    if (gun.moving != 0) {
        GunFrame merged = gun.move;
        if (MergeMove(merged, frame)) {
            gun.moving = 0;
            report.absolute = merged.absolute;
            report.x = merged.x;
            report.y = merged.y;
        } else {
            ApplyLinuxGunMove(player);
        }
    }
    Report(player, report);
}

// The buttons that the gun's nodes other than `source` hold. A button that two nodes say (a
// joystick that repeats the mouse's buttons, a relative and an absolute mouse both with BTN_LEFT)
// is pressed by the first of them and let go by the last: one pull, not two (two reload presses
// would be a double press), and not let go while a node still holds it.
uint32_t HeldByOtherNodes(const LinuxGunSlot& gun, const InputEventDecoder& source) {
    uint32_t held = &gun.decoder == &source ? 0 : gun.decoder.held;
    for (const InputEventDecoder& sibling : gun.siblingDecoders) {
        if (&sibling != &source) held |= sibling.held;
    }
    return held;
}

// The frame of one node, its edges those of the gun as a whole.
GunFrame GunEdgesOf(const LinuxGunSlot& gun, const InputEventDecoder& source, GunFrame frame) {
    const uint32_t others = HeldByOtherNodes(gun, source);
    frame.pressed &= ~others;
    frame.released &= ~others;
    return frame;
}

// Releases what the decoder holds into `frame`'s released buttons; the decoder starts afresh.
void ReleaseInto(InputEventDecoder& decoder, GunFrame& frame) {
    GunFrame released = {};
    if (ReleaseHeldButtons(decoder, released)) frame.released |= released.released;
    ResetInputEventDecoder(decoder);
}

// A frame of another node of the gun: its button changes, applied with the aim where the named
// node has left it (a relative move of nothing would hold an aim past the desktop at its edge).
void ApplySiblingFrame(int32_t player, const InputEventDecoder& source, const GunFrame& nodeFrame) {
    const GunFrame frame = GunEdgesOf(linuxGunSlots[player], source, nodeFrame);
    if (frame.pressed == 0 && frame.released == 0) return;
    GunFrame buttons = FrameAtRest(linuxGunSlots[player].decoder);
    buttons.pressed = frame.pressed;
    buttons.released = frame.released;
    ApplyFrame(player, buttons);
}

bool IsSibling(int32_t sibling) { return sibling >= 0 && sibling < kLinuxGunSiblings; }

}  // namespace

RAWMOUSE RawReportOfFrame(const GunFrame& frame, const GunAxisRanges& ranges) {
    RAWMOUSE mouse = {};
    if (frame.absolute != 0) {
        mouse.usFlags = MOUSE_MOVE_ABSOLUTE;
        mouse.lLastX = RawAbsoluteOf(frame.x, ranges.x);
        mouse.lLastY = RawAbsoluteOf(frame.y, ranges.y);
    } else {
        mouse.lLastX = frame.x;
        mouse.lLastY = frame.y;
    }
    mouse.usButtonFlags = ButtonFlagsOf(frame);
    return mouse;
}

void SetLinuxGunCodes(int32_t player, uint16_t triggerCode, uint16_t reloadCode) {
    if (player < 0 || player >= 2) return;
    LinuxGunSlot& gun = linuxGunSlots[player];
    gun.decoder.triggerCode = triggerCode;
    gun.decoder.reloadCode = reloadCode;
    for (InputEventDecoder& sibling : gun.siblingDecoders) {
        sibling.triggerCode = triggerCode;
        sibling.reloadCode = reloadCode;
    }
}

void StartLinuxGun(int32_t player, const uint8_t* reportDescriptor, size_t length) {
    if (player < 0 || player >= 2) return;
    LinuxGunSlot& gun = linuxGunSlots[player];
    ResetInputEventDecoder(gun.decoder);
    for (InputEventDecoder& sibling : gun.siblingDecoders) ResetInputEventDecoder(sibling);
    gun.ranges = GunAxisRangesOf(reportDescriptor, length);
    gun.moving = 0;
}

void GatherLinuxGunRead(int32_t player, const uint8_t* bytes, size_t length) {
    if (!IsGunPlayer(player)) return;
    const LinuxGunSlot& gun = linuxGunSlots[player];
    DecodeEventRead(linuxGunSlots[player].decoder, bytes, length, [player, &gun](const GunFrame& frame) {
        // A move, the most frames by far, has no edges to weigh.
        if ((frame.pressed | frame.released) == 0) {
            ApplyFrame(player, frame);
        } else {
            ApplyFrame(player, GunEdgesOf(gun, gun.decoder, frame));
        }
    });
}

void GatherLinuxGunSiblingRead(int32_t player, int32_t sibling, const uint8_t* bytes,
                               size_t length) {
    if (!IsGunPlayer(player) || !IsSibling(sibling)) return;
    const InputEventDecoder& node = linuxGunSlots[player].siblingDecoders[sibling];
    DecodeEventRead(linuxGunSlots[player].siblingDecoders[sibling], bytes, length,
                    [player, &node](const GunFrame& frame) { ApplySiblingFrame(player, node, frame); });
}

void StopLinuxGunSibling(int32_t player, int32_t sibling) {
    if (!IsGunPlayer(player) || !IsSibling(sibling)) return;
    LinuxGunSlot& gun = linuxGunSlots[player];
    GunFrame frame = {};
    ReleaseInto(gun.siblingDecoders[sibling], frame);
    ApplySiblingFrame(player, gun.siblingDecoders[sibling], frame);
}

void ApplyLinuxGunMove(int32_t player) {
    if (!IsGunPlayer(player)) return;
    LinuxGunSlot& gun = linuxGunSlots[player];
    if (gun.moving == 0) return;
    gun.moving = 0;
    if (shimState.enabled != 0) Report(player, gun.move);
}

void FeedLinuxGun(int32_t player, const uint8_t* bytes, size_t length) {
    GatherLinuxGunRead(player, bytes, length);
    ApplyLinuxGunMove(player);
}

void StopLinuxGun(int32_t player) {
    if (!IsGunPlayer(player)) return;
    ApplyLinuxGunMove(player);
    LinuxGunSlot& gun = linuxGunSlots[player];
    // One report lets go of all, with the aim where the named node has left it.
    GunFrame frame = FrameAtRest(gun.decoder);
    ReleaseInto(gun.decoder, frame);
    for (InputEventDecoder& sibling : gun.siblingDecoders) ReleaseInto(sibling, frame);
    if (frame.released != 0) ApplyFrame(player, frame);
}
