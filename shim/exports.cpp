// Placeholder edge: replaced by the exports and their forwarding.
#include "platform_types.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
