// Everything of a player's slot that a gun event can change, with the aim it left in fake game
// memory: the tests of the gun paths compare these whole.
#pragma once

#include <cstdint>
#include <ostream>

#include "fake_aim_targets.h"
#include "shim_state.h"

namespace fake {

struct SlotState {
    int32_t triggerHeld, reloadHeld, extra1Held, extra1Latched, extra2Held;
    uint32_t lastReloadTick;
    int32_t rawX, rawY;
    Aim aim;
    bool operator==(const SlotState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SlotState& s) {
    return out << "{trigger " << s.triggerHeld << ", reload " << s.reloadHeld << ", extra1 "
               << s.extra1Held << "/" << s.extra1Latched << ", extra2 " << s.extra2Held
               << ", lastReloadTick " << s.lastReloadTick << ", raw (" << s.rawX << ", " << s.rawY
               << "), aim " << s.aim << "}";
}

inline SlotState SlotStateOf(int player, const AimTargets& aims) {
    const PlayerSlot& s = playerSlots[player];
    return {s.triggerHeld, s.reloadHeld,     s.extra1Held, s.extra1Latched, s.extra2Held,
            s.lastReloadTick, s.rawX, s.rawY, aims.Of(player)};
}

}  // namespace fake
