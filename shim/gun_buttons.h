// Trigger and reload presses become the button flags of a PlayerSlot.
#pragma once
#include <cstdint>

constexpr int32_t kTriggerButton = 0;
constexpr int32_t kReloadButton = 1;

void OnGunButton(int32_t player, int32_t button, int32_t pressed, int32_t x, int32_t y,
                 int32_t reloadAlsoDown);
