#include "mouse_proxy.h"
#include "proxies.h"

HRESULT STDMETHODCALLTYPE MouseAcquire(IDirectInputDeviceA* self) {
    IDirectInputDeviceA* inner = InnerDevice(self);
    return inner->lpVtbl->Acquire(inner);
}
HRESULT STDMETHODCALLTYPE MouseGetDeviceState(IDirectInputDeviceA* self, DWORD cbData, LPVOID lpvData) {
    IDirectInputDeviceA* inner = InnerDevice(self);
    return inner->lpVtbl->GetDeviceState(inner, cbData, lpvData);
}
HRESULT STDMETHODCALLTYPE MouseGetDeviceData(IDirectInputDeviceA* self, DWORD cbObjectData,
                                             LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut, DWORD dwFlags) {
    IDirectInputDeviceA* inner = InnerDevice(self);
    return inner->lpVtbl->GetDeviceData(inner, cbObjectData, rgdod, pdwInOut, dwFlags);
}
HRESULT STDMETHODCALLTYPE MouseSetCooperativeLevel(IDirectInputDeviceA* self, HWND window, DWORD dwFlags) {
    IDirectInputDeviceA* inner = InnerDevice(self);
    return inner->lpVtbl->SetCooperativeLevel(inner, window, dwFlags);
}
