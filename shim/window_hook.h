// Finding and subclassing the game window, and reading the guns from its messages.
#pragma once
#include <cstdint>

#include "platform_types.h"

void HookGameWindow();
LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Which axes of an absolute report are positions: both for a Raw Input report.
constexpr int32_t kAimAxisX = 1;
constexpr int32_t kAimAxisY = 2;
constexpr int32_t kAimBothAxes = kAimAxisX | kAimAxisY;

// One report of a player's gun: moves its aim (absolute or relative, in desktop pixels), writes it,
// and hands its left (trigger) and right (reload) button changes to OnGunButton, the aim before
// the flags. A Raw Input report of the gun's device comes here, and so does each frame of a gun
// read from a Linux input device, whose absolute report may hold one axis only: the axis not in
// `absoluteAxes` stays where the aim is.
void ApplyGunReport(int32_t player, const RAWMOUSE& mouse, int32_t absoluteAxes = kAimBothAxes);
