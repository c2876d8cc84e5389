// Trigger and reload presses become the button flags of a PlayerSlot.
#pragma once
#include <cstdint>

constexpr int32_t kTriggerButton = 0;
constexpr int32_t kReloadButton = 1;

void OnGunButton(int32_t player, int32_t button, int32_t pressed, int32_t x, int32_t y,
                 int32_t reloadAlsoDown);

// A trigger pull aimed off the game's picture, with off-screen reload on: a reload press (the
// double press of extra2 included), held until that trigger's release. No shot: no trigger key,
// no aim write, no extra1.
void OnOffscreenPull(int32_t player);
