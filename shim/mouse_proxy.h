// The mouse proxy's replacement methods: the real mouse is hidden from the game.
#pragma once
#include "platform_types.h"

// Once Raw Input is registered, returns DI_OK without acquiring the real mouse; otherwise
// forwards.
HRESULT STDMETHODCALLTYPE MouseAcquire(IDirectInputDeviceA* self);
HRESULT STDMETHODCALLTYPE MouseGetDeviceState(IDirectInputDeviceA* self, DWORD cbData,
                                              LPVOID lpvData);
// While enabled and cancelling, drains the inner buffer and reports zero events with DI_OK.
HRESULT STDMETHODCALLTYPE MouseGetDeviceData(IDirectInputDeviceA* self, DWORD cbObjectData,
                                             LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,
                                             DWORD dwFlags);
// Forwards with exclusive access made non-exclusive, then hides the cursor.
HRESULT STDMETHODCALLTYPE MouseSetCooperativeLevel(IDirectInputDeviceA* self, HWND window,
                                                   DWORD dwFlags);
