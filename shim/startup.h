// The shim's one-time, lazy start-up, run by the first call of any export.
#pragma once

void InitializeShim();
// The start-up guard of every export: runs InitializeShim once. A first call on another thread
// while start-up runs waits for it to finish; a call on the starting thread itself (from inside
// start-up) goes on without waiting.
void EnsureShimStarted();
