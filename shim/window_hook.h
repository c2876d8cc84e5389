// Finding and subclassing the game window, and reading the guns from its messages.
#pragma once
#include "platform_types.h"

void HookGameWindow();
LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
