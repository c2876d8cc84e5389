// The mouse proxy's replacement methods: the real mouse's state and buffered data are blanked as
// the profile asks, exclusive access is refused and the cursor hidden; with the guns on Raw
// Input the real mouse is never acquired.
#include "mouse_proxy.h"

#include <cstring>

#include "platform.h"
#include "proxies.h"
#include "shim_state.h"

namespace {

// DIMOUSESTATE: lX, lY, lZ at bytes 0 to 11, rgbButtons[0..3] at bytes 12 to 15.
constexpr DWORD kAxesOffset = 0;
constexpr DWORD kAxesSize = 12;
constexpr DWORD kButtonsOffset = 12;
constexpr DWORD kButtonsSize = 4;

// Zeroes [offset, offset + size) of the caller's buffer, never past its cbData bytes.
void ClearWithin(BYTE* buffer, DWORD cbData, DWORD offset, DWORD size) {
    if (cbData <= offset) return;
    const DWORD room = cbData - offset;
    std::memset(buffer + offset, 0, room < size ? room : size);
}

}  // namespace

HRESULT STDMETHODCALLTYPE MouseAcquire(IDirectInputDeviceA* self) {
    // The guns come as Raw Input; the real mouse stays unacquired for the game.
    if (shimState.rawInputRegistered != 0) return DI_OK;
    IDirectInputDeviceA* inner = InnerDevice(self);
    return inner->lpVtbl->Acquire(inner);
}

HRESULT STDMETHODCALLTYPE MouseGetDeviceState(IDirectInputDeviceA* self, DWORD cbData,
                                              LPVOID lpvData) {
    IDirectInputDeviceA* inner = InnerDevice(self);
    const HRESULT result = inner->lpVtbl->GetDeviceState(inner, cbData, lpvData);
    if (shimState.enabled == 0 || lpvData == nullptr) return result;
    BYTE* state = static_cast<BYTE*>(lpvData);
    if (shimState.cancelMouseButtons != 0) ClearWithin(state, cbData, kButtonsOffset, kButtonsSize);
    if (shimState.cancelMouseMove != 0) ClearWithin(state, cbData, kAxesOffset, kAxesSize);
    return result;
}

HRESULT STDMETHODCALLTYPE MouseGetDeviceData(IDirectInputDeviceA* self, DWORD cbObjectData,
                                             LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,
                                             DWORD dwFlags) {
    IDirectInputDeviceA* inner = InnerDevice(self);
    const bool cancelling = shimState.cancelMouseMove != 0 || shimState.cancelMouseButtons != 0;
    if (shimState.enabled == 0 || !cancelling || pdwInOut == nullptr) {
        return inner->lpVtbl->GetDeviceData(inner, cbObjectData, rgdod, pdwInOut, dwFlags);
    }
    // Flush every buffered event; the game gets none, whatever it asked for.
    *pdwInOut = INFINITE;
    inner->lpVtbl->GetDeviceData(inner, cbObjectData, nullptr, pdwInOut, 0);
    *pdwInOut = 0;
    return DI_OK;
}

HRESULT STDMETHODCALLTYPE MouseSetCooperativeLevel(IDirectInputDeviceA* self, HWND window,
                                                   DWORD dwFlags) {
    // Adding 1 turns DISCL_EXCLUSIVE into DISCL_NONEXCLUSIVE and keeps the other bits.
    if (dwFlags & DISCL_EXCLUSIVE) dwFlags += 1;
    IDirectInputDeviceA* inner = InnerDevice(self);
    const HRESULT result = inner->lpVtbl->SetCooperativeLevel(inner, window, dwFlags);
    platform::ShowCursor(FALSE);
    return result;
}
