// The profile both benchmarks measure: two guns in force, every key of both given, the game window
// found and no button held. The aim targets and the rest are each benchmark's own.
#pragma once

#include "shim_state.h"

inline void ConfigureTwoGuns(HWND gameWindow) {
    shimState.profileActive = 1;
    shimState.numPlayers = 2;
    shimState.gameWindow = gameWindow;
    for (int p = 0; p < 2; ++p) {
        PlayerSlot& slot = playerSlots[p];
        slot = PlayerSlot{};
        slot.triggerKey = 0x2C + p;
        slot.reloadKey = 0x2E + p;
        slot.extra1Key = 0x30 + p;
        slot.extra2Key = 0x32 + p;
        slot.startKey = 0x02 + p;
        slot.remapStartKey = 0x3B + p;
    }
}
