#include "entry_points.h"

#include "identifiers.h"
#include "proxies.h"
#include "shim_state.h"
#include "startup.h"

// Every export but DllMain runs the start-up guard first, then forwards to the platform library
// with the caller's arguments and hands back its result unchanged. While a profile is in force the
// two narrow-character creation calls wrap what they create.
//
// When the platform library lacks an entry point there is nothing to forward to; the export then
// fails cleanly instead of calling a null pointer: the three creation calls answer
// DIERR_NOTINITIALIZED (DirectInput's own word for "could not start"), the other four E_FAIL.

extern "C" {

HRESULT WINAPI ShimDirectInputCreateA(HINSTANCE instance, DWORD version, LPDIRECTINPUTA* out,
                                      LPUNKNOWN outer) {
    EnsureShimStarted();
    const auto real = realLibrary.DirectInputCreateA;
    if (real == nullptr) return DIERR_NOTINITIALIZED;
    const HRESULT result = real(instance, version, out, outer);
    if (shimState.profileActive) {
        WrapCreatedDirectInput(result, reinterpret_cast<void**>(out), &DirectInputProxyTable);
    }
    return result;
}

FORWARDS_NULL_IDS HRESULT WINAPI ShimDirectInputCreateEx(HINSTANCE instance, DWORD version,
                                                         REFIID riid, LPVOID* out,
                                                         LPUNKNOWN outer) {
    EnsureShimStarted();
    const auto real = realLibrary.DirectInputCreateEx;
    if (real == nullptr) return DIERR_NOTINITIALIZED;
    // Only the two interfaces with a proxy table are wrapped; IDirectInput2A and every other id
    // reach the game as the real library made them.
    const void* table = nullptr;
    const GUID* id = IdAddress(riid);
    if (shimState.profileActive && id != nullptr) {
        if (SameId(*id, ids::IID_IDirectInputA)) {
            table = &DirectInputProxyTable;
        } else if (SameId(*id, ids::IID_IDirectInput7A)) {
            table = &DirectInput7ProxyTable;
        }
    }
    const HRESULT result = real(instance, version, riid, out, outer);
    if (table != nullptr) WrapCreatedDirectInput(result, out, table);
    return result;
}

HRESULT WINAPI ShimDirectInputCreateW(HINSTANCE instance, DWORD version, LPDIRECTINPUTW* out,
                                      LPUNKNOWN outer) {
    EnsureShimStarted();
    const auto real = realLibrary.DirectInputCreateW;
    if (real == nullptr) return DIERR_NOTINITIALIZED;
    return real(instance, version, out, outer);
}

HRESULT WINAPI ShimDllCanUnloadNow() {
    EnsureShimStarted();
    const auto real = realLibrary.DllCanUnloadNow;
    if (real == nullptr) return E_FAIL;
    return real();
}

FORWARDS_NULL_IDS HRESULT WINAPI ShimDllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
    EnsureShimStarted();
    const auto real = realLibrary.DllGetClassObject;
    if (real == nullptr) return E_FAIL;
    return real(clsid, riid, out);
}

HRESULT WINAPI ShimDllRegisterServer() {
    EnsureShimStarted();
    const auto real = realLibrary.DllRegisterServer;
    if (real == nullptr) return E_FAIL;
    return real();
}

HRESULT WINAPI ShimDllUnregisterServer() {
    EnsureShimStarted();
    const auto real = realLibrary.DllUnregisterServer;
    if (real == nullptr) return E_FAIL;
    return real();
}

}  // extern "C"
