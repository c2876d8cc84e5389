// Where a gun's aim falls against the game's picture, per player: whether a trigger pull aimed off
// the picture is a reload press (PlayerNOffscreenReload), and what decides it, the last absolute
// position that each axis of the gun reported. Below the sources, beside gun buttons: the gun
// report fills it and asks it, and gun buttons keeps the pull that it turned into a reload.
#pragma once

#include <cstdint>

#include "platform_types.h"

struct GunPicture {
    // PlayerNOffscreenReload: a trigger pull aimed off the picture, or at the edge of the gun's
    // range (where guns hold a pointer that leaves it), is a reload press instead.
    int32_t offscreenReload = 0;
    // 1 while the trigger pull that became a reload is held: its release lets the reload go.
    int32_t offscreenPull = 0;
    // The axes (kGunAxisX, kGunAxisY) that an absolute report has given since start-up, and their
    // last values: as an absolute Raw Input coordinate (0..65535 over the gun's range) and in the
    // device's own units (the same for a Raw Input gun). Written by the thread that applies the
    // player's reports, as the raw aim is.
    int32_t knownAxes = 0;
    int32_t rawX = 0;
    int32_t rawY = 0;
    int32_t deviceX = 0;
    int32_t deviceY = 0;
};

// Index 0 for player 1, as playerSlots.
extern GunPicture gunPictures[2];

// Start-up, profile accepted: each player's PlayerNOffscreenReload from the game's section.
void LoadGunPictures();

// An absolute report's values for the axes in `axes`: `raw` as the report gives them, `device` in
// the device's own units.
void NoteAbsolutePosition(int32_t player, int32_t axes, POINT raw, POINT device);

// Whether the player's pull is aimed off the picture, for a gun that reports absolute positions
// (its last values reach the edge of its range: 0 or 65535) or relative moves (the summed aim in
// `screen` is at or past the desktop's edge).
bool PullOffPicture(int32_t player, bool absolute, POINT screen);

// Whether a switch-mode pull at this client point is at or past the client area's border.
bool ClientPointOffPicture(POINT client);
