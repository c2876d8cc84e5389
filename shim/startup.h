// The shim's one-time, lazy start-up, run by the first call of any export.
#pragma once

void InitializeShim();
// The start-up guard of every export: runs InitializeShim once; a concurrent first caller waits.
void EnsureShimStarted();
