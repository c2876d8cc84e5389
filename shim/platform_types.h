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

// The header declares identifiers (REFIID, REFGUID) as C++ references, but games are C programs
// that pass pointers, and a null one is the platform's to answer. A function that hands such an
// identifier on is marked, so that the host build's undefined-behaviour checker, which would stop at
// a reference bound to null, lets it pass as the platform does. (GCC lets only the whole checker be
// switched off for a function, not its null checks alone.)
#define FORWARDS_NULL_IDS __attribute__((no_sanitize("undefined")))
