#include "gun_position.h"

void WriteGunPosition(int32_t, int32_t, int32_t, int32_t) {}
void ResolveDxCtrlTargets() {}
