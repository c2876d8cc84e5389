// A player's gun report: the raw aim moved in desktop pixels, written, and the buttons handed on.
#include "gun_report.h"

#include <cstdint>

#include "double_precision.h"
#include "gun_calibration.h"
#include "gun_position.h"
#include "platform.h"

namespace {

constexpr double kAbsoluteScale = 1.0 / 65535;

// Truncates toward zero to 32 bits; a value beyond that range (only a device reporting absurd
// absolute values could get there) gives the x86 conversion's own answer instead of undefined
// behaviour.
int32_t TruncateToInt32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}

struct DesktopPoint {
    int32_t x;
    int32_t y;
};

// (width x lLastX) x (1/65535) per axis, each product rounded to double (InDoublePrecision): at
// extended or 24-bit precision 65535 would fall short of the full width. The truncation is inside
// too: an emulated x87 unit (QEMU's) rounds a double that it loads to the control word's precision,
// so the product must not be loaded again under the game's.
__attribute__((noipa)) DesktopPoint ScaleAbsolute(double width, double height, LONG lastX,
                                                  LONG lastY) {
    return {TruncateToInt32(width * lastX * kAbsoluteScale),
            TruncateToInt32(height * lastY * kAbsoluteScale)};
}

// Moves one player's raw aim by a report, in desktop pixels.
void MoveRawAim(PlayerSlot& slot, const RAWMOUSE& mouse, int32_t absoluteAxes) {
    RECT desktop = {};
    platform::GetWindowRect(platform::GetDesktopWindow(), &desktop);
    if (mouse.usFlags & MOUSE_MOVE_ABSOLUTE) {
        // The factor is multiplied, not divided by, so that 65535 lands on the full width.
        const DesktopPoint point = InDoublePrecision(ScaleAbsolute,
            static_cast<double>(desktop.right) - desktop.left,
            static_cast<double>(desktop.bottom) - desktop.top, mouse.lLastX, mouse.lLastY);
        if (absoluteAxes & kGunAxisX) slot.rawX = point.x;
        if (absoluteAxes & kGunAxisY) slot.rawY = point.y;
        return;
    }
    // Summed in 64 bits so that a huge move cannot wrap past the clamps.
    int64_t x = static_cast<int64_t>(slot.rawX) + mouse.lLastX;
    int64_t y = static_cast<int64_t>(slot.rawY) + mouse.lLastY;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > desktop.right) x = desktop.right;
    if (y > desktop.bottom) y = desktop.bottom;
    slot.rawX = static_cast<int32_t>(x);
    slot.rawY = static_cast<int32_t>(y);
}

// OnGunButton takes client coordinates; the raw aim is on the screen. Converting here makes the
// trigger pull's second write agree with the screen-coordinate write just before it.
POINT RawAimInClient(const PlayerSlot& slot) {
    POINT point = {slot.rawX, slot.rawY};
    platform::ScreenToClient(shimState.gameWindow, &point);
    return point;
}

}  // namespace

void ApplyGunReport(int32_t player, const RAWMOUSE& mouse, int32_t absoluteAxes,
                    const POINT* device) {
    PlayerSlot& slot = playerSlots[player];
    const USHORT buttons = mouse.usButtonFlags;
    const bool absolute = (mouse.usFlags & MOUSE_MOVE_ABSOLUTE) != 0;
    if (absolute) {
        const POINT raw = {mouse.lLastX, mouse.lLastY};
        NoteAbsolutePosition(player, absoluteAxes, raw, device != nullptr ? *device : raw);
    } else {
        NoteRelativeReport(player);
    }
    // A calibrated absolute gun aims through the picture; any other by the desktop.
    if (!absolute || !AimThroughPicture(player, absoluteAxes, slot.rawX, slot.rawY)) {
        MoveRawAim(slot, mouse, absoluteAxes);
    }
    bool pulled = (buttons & RI_MOUSE_LEFT_BUTTON_DOWN) != 0;
    // A calibration shot is no pull for the game.
    const bool calibrationShot = pulled && TakeCalibrationShot(player, absolute);
    // A pull off the picture is a reload press: no shot, so no aim write of one.
    const bool offPicture = pulled && !calibrationShot && gunPictures[player].offscreenReload != 0 &&
                            PullOffPicture(player, absolute, POINT{slot.rawX, slot.rawY});
    if (calibrationShot || offPicture) pulled = false;
    if (pulled || slot.hideGunSight == 0) {
        WriteGunPosition(player, slot.rawX, slot.rawY, 1);
    }
    if (offPicture) {
        OnOffscreenPull(player);
    } else if (pulled) {
        const POINT aim = RawAimInClient(slot);
        OnGunButton(player, kTriggerButton, 1, aim.x, aim.y, buttons & RI_MOUSE_RIGHT_BUTTON_DOWN);
    }
    if (buttons & RI_MOUSE_LEFT_BUTTON_UP) {
        OnGunButton(player, kTriggerButton, 0, 0, 0, 0);
    }
    if ((buttons & RI_MOUSE_RIGHT_BUTTON_DOWN) && !(buttons & RI_MOUSE_LEFT_BUTTON_DOWN)) {
        const POINT aim = RawAimInClient(slot);
        OnGunButton(player, kReloadButton, 1, aim.x, aim.y, 0);
    }
    if (buttons & RI_MOUSE_RIGHT_BUTTON_UP) {
        OnGunButton(player, kReloadButton, 0, 0, 0, 0);
    }
}
