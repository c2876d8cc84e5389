#include "keyboard_proxy.h"
#include "proxies.h"

HRESULT STDMETHODCALLTYPE KeyboardGetDeviceState(IDirectInputDeviceA* self, DWORD cbData, LPVOID lpvData) {
    IDirectInputDeviceA* inner = InnerDevice(self);
    return inner->lpVtbl->GetDeviceState(inner, cbData, lpvData);
}
