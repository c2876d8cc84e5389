#include "startup.h"

#include <atomic>
#include <cstring>

#include "debug_line.h"
#include "game_profile.h"
#include "gun_calibration.h"
#include "gun_devices.h"
#include "gun_picture.h"
#include "linux_gun_reader.h"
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
// seven entry points stay empty and the exports answer with failure codes instead of forwarding;
// the debug line says which file or entry point was missing.
void BindPlatformLibrary() {
    char path[kPathCapacity + sizeof kPlatformLibraryName];
    UINT length = platform::GetSystemDirectoryA(path, kPathCapacity);
    // 0: failed; kPathCapacity or more: the size the folder would need, nothing stored.
    if (length == 0 || length >= kPathCapacity) {
        SendDebugLine("the system folder is not known, so the system's DINPUT.DLL is not loaded "
                      "and DirectInput calls fail");
        return;
    }
    std::memcpy(path + length, kPlatformLibraryName, sizeof kPlatformLibraryName);
    HMODULE library = platform::LoadLibraryA(path);
    // No module: asking it for entry points would search the game's own executable.
    if (!library) {
        SendDebugLine("cannot load %s, so DirectInput calls fail", path);
        return;
    }
    // This very library, copied into the system folder: forwarding to it would call itself
    // until the stack ran out, so it counts as no platform library at all.
    HMODULE self = nullptr;
    if (platform::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCSTR>(&InitializeShim), &self) &&
        library == self) {
        SendDebugLine("%s is this very library, so DirectInput calls fail", path);
        return;
    }
    Bind(realLibrary.DllCanUnloadNow, library, "DllCanUnloadNow");
    Bind(realLibrary.DllRegisterServer, library, "DllRegisterServer");
    Bind(realLibrary.DllUnregisterServer, library, "DllUnregisterServer");
    Bind(realLibrary.DllGetClassObject, library, "DllGetClassObject");
    Bind(realLibrary.DirectInputCreateA, library, "DirectInputCreateA");
    Bind(realLibrary.DirectInputCreateW, library, "DirectInputCreateW");
    Bind(realLibrary.DirectInputCreateEx, library, "DirectInputCreateEx");

    const struct {
        bool bound;
        const char* name;
    } entryPoints[] = {{realLibrary.DllCanUnloadNow != nullptr, "DllCanUnloadNow"},
                       {realLibrary.DllRegisterServer != nullptr, "DllRegisterServer"},
                       {realLibrary.DllUnregisterServer != nullptr, "DllUnregisterServer"},
                       {realLibrary.DllGetClassObject != nullptr, "DllGetClassObject"},
                       {realLibrary.DirectInputCreateA != nullptr, "DirectInputCreateA"},
                       {realLibrary.DirectInputCreateW != nullptr, "DirectInputCreateW"},
                       {realLibrary.DirectInputCreateEx != nullptr, "DirectInputCreateEx"}};
    char missing[160] = "";
    for (const auto& entry : entryPoints) {
        if (entry.bound) continue;
        if (missing[0]) std::strcat(missing, ", ");
        std::strcat(missing, entry.name);
    }
    if (missing[0]) SendDebugLine("%s has no %s, so those calls fail", path, missing);
}

// The line that goes with the failure message: why the profile was refused, and which file.
void SendRefusalLine() {
    char reason[kRefusalTextCapacity];
    DescribeProfileRefusal(profileRefusal, shimState.iniPath, reason, sizeof reason);
    const RefusalReason kind = profileRefusal.reason;
    if (kind == RefusalReason::kNoPath || kind == RefusalReason::kNoFile) {
        SendDebugLine("profile refused: %s", reason);
    } else {
        SendDebugLine("profile refused: %s (in %s)", reason, shimState.iniPath);
    }
}

// A gun whose saved device is not present gets no input while the profile is accepted (stored
// profiles rely on that), so each such player is named, with a device of the same model to choose.
void SendMissingGunLines() {
    for (int player = 1; player <= 2; ++player) {
        char saved[kRefusalTextCapacity];
        if (!SavedGunMissing(player, saved, sizeof saved)) continue;
        // A gun read from its Linux input device says itself whether it can be read.
        if (linuxGunsRead.load() != 0 && linuxGunReaders[player - 1].state != LinuxGunState::kNone) {
            continue;
        }
        char text[kRefusalTextCapacity + kPathCapacity];
        DescribeMissingGun(player, saved, text, sizeof text);
        SendDebugLine("%s", text);
    }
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
        LoadGunPictures();
        LoadSavedCalibrations();
        StartLinuxGunReading();
        SendMissingGunLines();
        HookGameWindow();
    } else {
        SendRefusalLine();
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
