// A player's gun report: where every source of a gun ends. Raw Input reports and switch-mode
// buttons (the window hook) and the frames of Linux input devices (linux_gun) come here; from here
// the aim goes to gun position and the buttons to gun buttons, the aim before the flags. Nothing
// here calls back into a source.
#pragma once

#include <cstdint>

#include "gun_axes.h"
#include "gun_buttons.h"
#include "gun_picture.h"
#include "platform_types.h"
#include "shim_state.h"

// Players whose slots are in use: the loader keeps numPlayers at 2 or below, and the bounds keep a
// stray value from reaching past the two slots.
inline bool IsGunPlayer(int32_t player) {
    return player >= 0 && player < shimState.numPlayers && player < 2;
}

// One report of a player's gun: moves its aim (absolute or relative, in desktop pixels), writes it,
// and hands its left (trigger) and right (reload) button changes to gun buttons, the aim before the
// flags. An absolute report's axes not in `absoluteAxes` stay where the aim is. `device`: an
// absolute report's position in the device's own units, where those are not the report's (a Linux
// gun's); null for a Raw Input gun.
void ApplyGunReport(int32_t player, const RAWMOUSE& mouse, int32_t absoluteAxes = kGunBothAxes,
                    const POINT* device = nullptr);

// One button change of a gun that does not move the player's raw aim: a switch-mode button, at the
// client point of its message (a trigger press; 0, 0 otherwise), or a Linux gun's release while
// the layer is off. Inline: it is the same door as ApplyGunReport, and costs the message nothing
// unless off-screen reload is on.
inline void ApplyGunButton(int32_t player, int32_t button, int32_t pressed, int32_t x, int32_t y,
                           int32_t reloadAlsoDown) {
    if (button == kTriggerButton && pressed != 0 && gunPictures[player].offscreenReload != 0 &&
        ClientPointOffPicture(POINT{x, y})) {
        OnOffscreenPull(player);
        return;
    }
    OnGunButton(player, button, pressed, x, y, reloadAlsoDown);
}
