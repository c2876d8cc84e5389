// The library's exported entry points, as the game calls them. The export directory (dinput.def)
// maps the platform names onto these, so they never clash with the platform header's declarations
// and the host tests can call them like any other function.
#pragma once
#include "platform_types.h"

extern "C" {
HRESULT WINAPI ShimDirectInputCreateA(HINSTANCE instance, DWORD version, LPDIRECTINPUTA* out,
                                      LPUNKNOWN outer);
HRESULT WINAPI ShimDirectInputCreateEx(HINSTANCE instance, DWORD version, REFIID riid,
                                       LPVOID* out, LPUNKNOWN outer);
HRESULT WINAPI ShimDirectInputCreateW(HINSTANCE instance, DWORD version, LPDIRECTINPUTW* out,
                                      LPUNKNOWN outer);
HRESULT WINAPI ShimDllCanUnloadNow();
HRESULT WINAPI ShimDllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out);
HRESULT WINAPI ShimDllRegisterServer();
HRESULT WINAPI ShimDllUnregisterServer();
}
