// Writing a gun's aim into the game's memory, scaled to the game's units.
#pragma once
#include <cstdint>

// Where a hidden sight is parked, in screen coordinates.
constexpr int32_t kParkedSightPosition = 10000;

void WriteGunPosition(int32_t player, int32_t x, int32_t y, int32_t screenCoordinates);
void ResolveDxCtrlTargets();
