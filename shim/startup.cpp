#include "startup.h"

void InitializeShim() {}
void EnsureShimStarted() {}
