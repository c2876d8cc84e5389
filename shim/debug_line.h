// One line for a debug-output viewer (or Wine's debug channel), "Morvane: " in front: why the shim
// does not do some of its work, or a change of a gun that the player should know of. Below every
// part that says such lines: it calls nothing but the platform.
#pragma once

void SendDebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
