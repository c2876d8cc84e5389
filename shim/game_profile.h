// Reading the active game section of the profile file into ShimState and the PlayerSlots.
#pragma once
#include <cstdint>
#include "platform_types.h"

int32_t LoadGameProfile();
HANDLE FindRawInputDevice(const char* name);
