// The shim's one-time, lazy start-up, run by the first call of any export.
#pragma once

void InitializeShim();
// Tells a debug-output viewer (or Wine's debug channel) one line, "Morvane: " in front: why the
// shim does not do some of its work.
void SendDebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The start-up guard of every export: runs InitializeShim once. A first call on another thread
// while start-up runs waits for it to finish; a call on the starting thread itself (from inside
// start-up) goes on without waiting.
void EnsureShimStarted();
