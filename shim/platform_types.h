// The platform's types and constants, and nothing else, for the shim's logic. On the target these
// are the real headers (C layout of the COM interfaces, DirectInput 7); in host builds the include
// path supplies stand-ins with the same names and layouts.
#pragma once

#ifndef CINTERFACE
#define CINTERFACE
#endif
#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0700
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#include <windows.h>
#include <dinput.h>
