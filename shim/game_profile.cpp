#include "game_profile.h"

int32_t LoadGameProfile() { return 0; }
HANDLE FindRawInputDevice(const char*) { return nullptr; }
