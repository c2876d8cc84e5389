// The keyboard proxy's replacement method: gun buttons become keys in the polled keyboard state.
#pragma once
#include "platform_types.h"

HRESULT STDMETHODCALLTYPE KeyboardGetDeviceState(IDirectInputDeviceA* self, DWORD cbData,
                                                 LPVOID lpvData);
