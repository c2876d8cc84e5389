#include "startup.h"

#include <atomic>
#include <cstring>

#include "game_profile.h"
#include "platform.h"
#include "shim_state.h"
#include "window_hook.h"

namespace {

constexpr char kPlatformLibraryName[] = "\\DINPUT.DLL";

template <typename Function>
void Bind(Function& slot, HMODULE module, const char* name) {
    // Through the generic function pointer type, which the compiler accepts for any signature.
    slot = reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(platform::GetProcAddress(module, name)));
}

// The platform's DINPUT.DLL from the system directory. When it cannot be found or loaded, its
// seven entry points stay empty and the exports answer with failure codes instead of forwarding.
void BindPlatformLibrary() {
    char path[kPathCapacity + sizeof kPlatformLibraryName];
    UINT length = platform::GetSystemDirectoryA(path, kPathCapacity);
    // 0: failed; kPathCapacity or more: the size the folder would need, nothing stored.
    if (length == 0 || length >= kPathCapacity) return;
    std::memcpy(path + length, kPlatformLibraryName, sizeof kPlatformLibraryName);
    HMODULE library = platform::LoadLibraryA(path);
    // No module: asking it for entry points would search the game's own executable.
    if (!library) return;
    // This very library, copied into the system folder: forwarding to it would call itself
    // until the stack ran out, so it counts as no platform library at all.
    HMODULE self = nullptr;
    if (platform::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&InitializeShim), &self) &&
        library == self) {
        return;
    }
    Bind(realLibrary.DllCanUnloadNow, library, "DllCanUnloadNow");
    Bind(realLibrary.DllRegisterServer, library, "DllRegisterServer");
    Bind(realLibrary.DllUnregisterServer, library, "DllUnregisterServer");
    Bind(realLibrary.DllGetClassObject, library, "DllGetClassObject");
    Bind(realLibrary.DirectInputCreateA, library, "DirectInputCreateA");
    Bind(realLibrary.DirectInputCreateW, library, "DirectInputCreateW");
    Bind(realLibrary.DirectInputCreateEx, library, "DirectInputCreateEx");
}

// Raw Input is bound by name: a platform without it leaves these empty, and their users check.
void BindRawInput() {
    HMODULE user32 = platform::LoadLibraryA("user32.dll");
    if (!user32) return;
    Bind(realLibrary.RegisterRawInputDevices, user32, "RegisterRawInputDevices");
    Bind(realLibrary.GetRawInputDeviceList, user32, "GetRawInputDeviceList");
    Bind(realLibrary.GetRawInputDeviceInfoA, user32, "GetRawInputDeviceInfoA");
    Bind(realLibrary.GetRawInputData, user32, "GetRawInputData");
}

}  // namespace

void InitializeShim() {
    BindPlatformLibrary();
    BindRawInput();
    shimState.profileActive = LoadGameProfile();
    if (shimState.profileActive == 1) {
        HookGameWindow();
    } else {
        platform::MessageBoxA(nullptr, "Morvane installation failed.", "Morvane", MB_OK);
    }
    // Last, and with release order: a thread that sees 1 also sees everything start-up wrote.
    shimState.initialized.store(1, std::memory_order_release);
}

void EnsureShimStarted() {
    if (shimState.initialized.load(std::memory_order_acquire)) return;

    DWORD self = platform::GetCurrentThreadId();
    DWORD owner = 0;
    if (shimState.startupThread.compare_exchange(owner, self)) {
        InitializeShim();
        return;
    }
    // An export called on the starting thread from inside start-up (say, by a window procedure
    // while the failure message is up) goes on at once: waiting for itself would never end.
    if (owner == self) return;
    while (!shimState.initialized.load(std::memory_order_acquire)) platform::Sleep(1);
}
