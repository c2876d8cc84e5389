// Reading the active game section of the profile file into ShimState and the PlayerSlots.
#pragma once
#include <cstdint>
#include "platform_types.h"
#include "profile_refusal.h"

// Why the last load refused its profile (reason kNone after a load that accepted it).
extern ProfileRefusal profileRefusal;

// The shim's start-up load: the profile beside the game's executable, its section in force.
int32_t LoadGameProfile();
// The same from the file already named by shimState.iniPath: UseConfig, then its section.
int32_t LoadActiveSection();
// The section that shimState.useConfig names, as if UseConfig named it.
int32_t LoadGameSection();
HANDLE FindRawInputDevice(const char* name);
