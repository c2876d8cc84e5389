// The DirectInput names of keyboard codes (DIK_ values), as a modder looks them up.
#pragma once

#include <cstdint>

// "DIK_Z" for 0x2C; null for a code that has no name.
const char* DirectInputKeyName(int32_t code);
