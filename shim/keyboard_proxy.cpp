// The keyboard proxy's GetDeviceState: the real keyboard fills the game's state, then F12 switches
// the layer, and each gun's button flags become held keys.
#include "keyboard_proxy.h"

#include <cstdint>

#include "gun_calibration.h"
#include "gun_position.h"
#include "linux_gun_reader.h"
#include "proxies.h"
#include "shim_state.h"
#include "window_hook.h"

namespace {

constexpr DWORD kKeyboardStateSize = 256;
constexpr BYTE kKeyDown = 0x80;
constexpr BYTE kKeyUp = 0;

// Not every SDK names these.
constexpr DWORD kKeyF11 = 0x57;
constexpr DWORD kKeyLeftControl = 0x1D;
constexpr DWORD kKeyRightControl = 0x9D;
constexpr DWORD kKeyLeftShift = 0x2A;
constexpr DWORD kKeyRightShift = 0x36;

// Ctrl+F11 arms calibration and Ctrl+Shift+F11 clears the saved one, each at its first poll down;
// an F11 press that Ctrl began never reaches the game (the layer is on), to its release, whichever
// key the player lets go first. F11 alone is the game's. Keys pressed together reach the poll in
// any order: Shift joining Ctrl while the press that armed is held still means the clearing keys.
void HandleCalibrationKeys(BYTE* keys) {
    if (!(keys[kKeyF11] & kKeyDown)) {
        calibrationKeyWasDown = kCalibrationKeyUp;
        return;
    }
    const bool control = ((keys[kKeyLeftControl] | keys[kKeyRightControl]) & kKeyDown) != 0;
    const bool shift = ((keys[kKeyLeftShift] | keys[kKeyRightShift]) & kKeyDown) != 0;
    if (calibrationKeyWasDown == kCalibrationKeyArmed && control && shift) {
        calibrationKeyWasDown = kCalibrationKeyCleared;
        ClearSavedCalibrations();
    }
    if (calibrationKeyWasDown != kCalibrationKeyUp) {
        keys[kKeyF11] = kKeyUp;
        return;
    }
    if (!control) return;
    keys[kKeyF11] = kKeyUp;
    if (shift) {
        calibrationKeyWasDown = kCalibrationKeyCleared;
        ClearSavedCalibrations();
    } else {
        calibrationKeyWasDown = kCalibrationKeyArmed;
        ArmCalibration();
    }
}

// A key code from the profile indexes the 256-byte state only when it is a real key code.
bool IsKeyCode(int32_t code) { return code >= 0 && code < static_cast<int32_t>(kKeyboardStateSize); }

// One key that a gun holds: down while `held`, released once at the first poll after it.
void InjectHeldKey(BYTE* keys, int32_t key, bool held, int32_t& down) {
    if (held) {
        keys[key] = kKeyDown;
        down = 1;
    } else if (down != 0) {
        down = 0;
        keys[key] = kKeyUp;
    }
}

bool IsHeld(const SharedWord<int32_t>& flag) {
    // Acquire: pairs with the button logic's release store, so the aim written before a flag
    // was raised is in the game's memory when its key goes down.
    return flag.load(std::memory_order_acquire) != 0;
}

void InjectPlayer(BYTE* keys, int32_t player) {
    PlayerSlot& slot = playerSlots[player];
    // Each flag is read once per poll.
    const bool triggerHeld = IsHeld(slot.triggerHeld);
    const bool reloadHeld = IsHeld(slot.reloadHeld);
    const bool extra1Held = IsHeld(slot.extra1Held);
    const bool extra2Held = IsHeld(slot.extra2Held);

    // An idle sight goes out of view; not on the poll that still releases the trigger key.
    if (slot.hideGunSight != 0 && !triggerHeld && slot.triggerDown == 0 && !extra1Held &&
        slot.extra1Down == 0) {
        WriteGunPosition(player, kParkedSightPosition, kParkedSightPosition, 1);
    }

    if (IsKeyCode(slot.triggerKey)) {
        if (triggerHeld) {
            keys[slot.triggerKey] = kKeyDown;
            slot.triggerDown = 1;
            if (slot.autoReload != 0) slot.autoReloadPending = 1;
        } else if (slot.triggerDown != 0) {
            slot.triggerDown = 0;
            keys[slot.triggerKey] = kKeyUp;
        }
    }

    if (slot.reloadKey != 0 && IsKeyCode(slot.reloadKey)) {
        if (reloadHeld || slot.autoReloadPending != 0) {
            keys[slot.reloadKey] = kKeyDown;
            slot.reloadDown = 1;
            slot.autoReloadPending = 0;
        } else if (slot.reloadDown != 0) {
            slot.reloadDown = 0;
            keys[slot.reloadKey] = kKeyUp;
        }
    }

    if (slot.extra1Key != 0 && IsKeyCode(slot.extra1Key)) {
        InjectHeldKey(keys, slot.extra1Key, extra1Held, slot.extra1Down);
    }
    if (slot.extra2Key != 0 && IsKeyCode(slot.extra2Key)) {
        InjectHeldKey(keys, slot.extra2Key, extra2Held, slot.extra2Down);
    }

    if (slot.remapStartKey != 0 && IsKeyCode(slot.remapStartKey) && IsKeyCode(slot.startKey)) {
        if (keys[slot.remapStartKey] & kKeyDown) {
            slot.remapActive = 1;
            keys[slot.startKey] = kKeyDown;
            keys[slot.remapStartKey] = kKeyUp;
        } else if (slot.remapActive != 0) {
            slot.remapActive = 0;
            keys[slot.startKey] = kKeyUp;
        }
    }
}

}  // namespace

HRESULT STDMETHODCALLTYPE KeyboardGetDeviceState(IDirectInputDeviceA* self, DWORD cbData,
                                                 LPVOID lpvData) {
    IDirectInputDeviceA* inner = InnerDevice(self);
    const HRESULT result = inner->lpVtbl->GetDeviceState(inner, cbData, lpvData);
    // The guns read from Linux input devices first, so that this poll shows what they brought; also
    // while the layer is off, when what they bring is dropped.
    PumpLinuxGuns();

    // Another data format on the keyboard: not the 256-byte state, so nothing here applies.
    if (lpvData == nullptr || cbData < kKeyboardStateSize) return result;
    BYTE* keys = static_cast<BYTE*>(lpvData);

    // F12 switches the layer at its first poll down and never reaches the game.
    if (keys[DIK_F12] & kKeyDown) {
        if (shimState.f12WasDown == 0) {
            shimState.f12WasDown = 1;
            shimState.enabled = shimState.enabled == 0 ? 1 : 0;
        }
        keys[DIK_F12] = kKeyUp;
    } else {
        shimState.f12WasDown = 0;
    }
    if (shimState.enabled == 0) {
        // A press begun before F12 is not followed while the layer is off.
        calibrationKeyWasDown = kCalibrationKeyUp;
        return result;
    }
    HandleCalibrationKeys(keys);

    // The window may appear after the game's first DirectInput call.
    if (shimState.gameWindow.load() == nullptr) HookGameWindow();

    for (int32_t player = 0; player < shimState.numPlayers && player < 2; ++player) {
        InjectPlayer(keys, player);
    }
    return result;
}
