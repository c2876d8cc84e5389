#include "linux_gun.h"

#include "gun_buttons.h"
#include "shim_state.h"
#include "window_hook.h"

LinuxGunSlot linuxGunSlots[2] = {};

namespace {

// Players whose slots are in use (the loader keeps numPlayers at 2 or below).
bool IsPlayer(int32_t player) {
    return player >= 0 && player < shimState.numPlayers && player < 2;
}

USHORT ButtonFlagsOf(const GunFrame& frame) {
    USHORT flags = 0;
    if (frame.pressed & kGunTriggerBit) flags |= RI_MOUSE_LEFT_BUTTON_DOWN;
    if (frame.released & kGunTriggerBit) flags |= RI_MOUSE_LEFT_BUTTON_UP;
    if (frame.pressed & kGunReloadBit) flags |= RI_MOUSE_RIGHT_BUTTON_DOWN;
    if (frame.released & kGunReloadBit) flags |= RI_MOUSE_RIGHT_BUTTON_UP;
    return flags;
}

int32_t AimAxesOf(const GunFrame& frame) {
    return ((frame.absolute & kGunAxisX) ? kAimAxisX : 0) |
           ((frame.absolute & kGunAxisY) ? kAimAxisY : 0);
}

void ApplyFrame(int32_t player, const GunFrame& frame) {
    if (shimState.enabled != 0) {
        ApplyGunReport(player, RawReportOfFrame(frame, linuxGunSlots[player].ranges),
                       AimAxesOf(frame));
        return;
    }
    // While the layer is off the gun's moves and presses are dropped, but a release still lets go
    // of a button held since the layer was on: otherwise its key would stay down after F12.
    if (frame.released & kGunTriggerBit) OnGunButton(player, kTriggerButton, 0, 0, 0, 0);
    if (frame.released & kGunReloadBit) OnGunButton(player, kReloadButton, 0, 0, 0, 0);
}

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

void StartLinuxGun(int32_t player, const uint8_t* reportDescriptor, size_t length) {
    if (player < 0 || player >= 2) return;
    LinuxGunSlot& gun = linuxGunSlots[player];
    ResetInputEventDecoder(gun.decoder);
    gun.ranges = GunAxisRangesOf(reportDescriptor, length);
}

void FeedLinuxGun(int32_t player, const uint8_t* bytes, size_t length) {
    if (!IsPlayer(player)) return;
    DecodeEventRead(linuxGunSlots[player].decoder, bytes, length,
                    [player](const GunFrame& frame) { ApplyFrame(player, frame); });
}

void StopLinuxGun(int32_t player) {
    if (!IsPlayer(player)) return;
    LinuxGunSlot& gun = linuxGunSlots[player];
    GunFrame frame = {};
    if (ReleaseHeldButtons(gun.decoder, frame)) ApplyFrame(player, frame);
    ResetInputEventDecoder(gun.decoder);
}
