// What the shim's fuzz targets share: the hooked game window (a 640 x 480 client area whose origin
// is at 100, 50 on the screen, as the aim writes ask for it), and which key codes the guns own.
#pragma once

#include "fake_platform.h"
#include "fuzz_support.h"
#include "shim_state.h"

namespace fuzz {

const HWND kGameWindow = reinterpret_cast<HWND>(0x1000);

inline void InstallGameWindow(fake::Platform& fakes) {
    fakes.GetClientRect = [](HWND window, LPRECT rect) {
        FUZZ_CHECK(window == kGameWindow);
        *rect = RECT{0, 0, 640, 480};
        return BOOL{1};
    };
    fakes.ScreenToClient = [](HWND window, LPPOINT point) {
        FUZZ_CHECK(window == kGameWindow);
        point->x -= 100;
        point->y -= 50;
        return BOOL{1};
    };
}

// Whether a key of a loaded player is this key code: the game then gets that byte from the gun
// (F12 included, should a profile give it to a gun).
inline bool IsGunKey(int32_t code) {
    for (int p = 0; p < 2 && p < shimState.numPlayers; ++p) {
        const PlayerSlot& s = playerSlots[p];
        for (int32_t key : {s.triggerKey, s.reloadKey, s.startKey, s.extra1Key, s.extra2Key}) {
            if (key == code) return true;
        }
    }
    return false;
}

}  // namespace fuzz
