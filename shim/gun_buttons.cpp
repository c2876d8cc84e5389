#include "gun_buttons.h"

void OnGunButton(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) {}
