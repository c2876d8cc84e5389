// The library's edge. The seven forwarding exports live in entry_points.cpp; dinput.def gives them
// their platform names and ordinals. Loading the library does nothing: all start-up waits for the
// first call of another export.
#include "platform_types.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
