// Finding and subclassing the game window, and reading the guns from its messages: mouse buttons
// in switch mode, Raw Input reports of each gun's own device in raw mode, both handed to the gun
// report. Its procedure also drives the reads of guns named by Linux input devices.
#include "window_hook.h"

#include <cstdint>
#include <cstring>

#include "gun_report.h"
#include "linux_gun_reader.h"
#include "platform.h"
#include "shim_state.h"

namespace {

constexpr char kOriginalProcProperty[] = "lpOriginalWindowProc";

// The registration record: generic desktop mice, input also in the background, no legacy messages.
constexpr USHORT kUsagePageGenericDesktop = 1;
constexpr USHORT kUsageMouse = 2;
constexpr DWORD kRawInputFlags = RIDEV_INPUTSINK | RIDEV_NOLEGACY;  // 0x130
static_assert(kRawInputFlags == 0x130);

constexpr UINT kRawInputFailed = 0xFFFFFFFFu;

#ifdef _WIN32
static_assert(sizeof(RAWINPUTDEVICE) == 12, "registration record is 12 bytes");
static_assert(sizeof(RAWINPUTHEADER) == 16, "report header is 16 bytes");
static_assert(sizeof(RAWINPUT) == 40, "a mouse report is 40 bytes");
#endif

// The game's procedure, as stored on the window when it was subclassed.
LRESULT PassOn(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(platform::GetPropA(window, kOriginalProcProperty));
    return platform::CallWindowProcA(previous, window, message, wParam, lParam);
}

void StoreOriginalProcedure(HWND window, LONG procedure) {
    platform::SetPropA(window, kOriginalProcProperty,
                       reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<ULONG>(procedure))));
}

bool IsRawMode() { return std::strcmp(shimState.multiGun, "raw") == 0; }

// x low, y high, each a signed 16-bit client coordinate.
int32_t MessageX(LPARAM lParam) { return static_cast<int16_t>(LOWORD(lParam)); }
int32_t MessageY(LPARAM lParam) { return static_cast<int16_t>(HIWORD(lParam)); }

// One row of the switch-mode table: which gun event a mouse button message is.
struct SwitchAction {
    UINT message;
    int32_t player;
    int32_t button;
    int32_t pressed;
    WPARAM reloadAlsoDownMask;  // for a trigger press: the key-state bit of the same gun's reload
    LRESULT result;             // an application that handles an X button message returns TRUE
};

constexpr SwitchAction kSwitchActions[] = {
    {WM_LBUTTONDOWN, 0, kTriggerButton, 1, MK_RBUTTON, 0},
    {WM_LBUTTONDBLCLK, 0, kTriggerButton, 1, MK_RBUTTON, 0},
    {WM_LBUTTONUP, 0, kTriggerButton, 0, 0, 0},
    {WM_RBUTTONDOWN, 0, kReloadButton, 1, 0, 0},
    {WM_RBUTTONDBLCLK, 0, kReloadButton, 1, 0, 0},
    {WM_RBUTTONUP, 0, kReloadButton, 0, 0, 0},
    {WM_MBUTTONDOWN, 1, kTriggerButton, 1, MK_XBUTTON1, 0},
    {WM_MBUTTONDBLCLK, 1, kTriggerButton, 1, MK_XBUTTON1, 0},
    {WM_MBUTTONUP, 1, kTriggerButton, 0, 0, 0},
    {WM_XBUTTONDOWN, 1, kReloadButton, 1, 0, 1},
    {WM_XBUTTONDBLCLK, 1, kReloadButton, 1, 0, 1},
    {WM_XBUTTONUP, 1, kReloadButton, 0, 0, 1},
};

LRESULT HandleSwitchMode(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    for (const SwitchAction& action : kSwitchActions) {
        if (action.message != message) continue;
        // A gun's buttons belong to the game when there is no such gun.
        if (!IsGunPlayer(action.player)) break;
        if (action.button == kTriggerButton && action.pressed != 0) {
            ApplyGunButton(action.player, action.button, 1, MessageX(lParam), MessageY(lParam),
                           static_cast<int32_t>(wParam & action.reloadAlsoDownMask));
        } else {
            ApplyGunButton(action.player, action.button, action.pressed, 0, 0, 0);
        }
        return action.result;
    }
    return PassOn(window, message, wParam, lParam);
}

void ReadRawReport(LPARAM lParam) {
    auto getRawInputData = realLibrary.GetRawInputData;
    if (getRawInputData == nullptr) return;
    RAWINPUT report = {};
    UINT size = sizeof(report);
    if (getRawInputData(reinterpret_cast<HRAWINPUT>(lParam), RID_INPUT, &report, &size,
                        sizeof(RAWINPUTHEADER)) == kRawInputFailed) {
        return;
    }
    for (int32_t player = 0; IsGunPlayer(player); ++player) {
        // A gun whose device was not found has none: reports without a device (input that other
        // programs inject) are no gun's.
        const HANDLE device = playerSlots[player].rawDevice;
        if (device == nullptr || device != report.header.hDevice) continue;
        ApplyGunReport(player, report.data.mouse);
    }
}

LRESULT HandleRawMode(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INPUT:
        ReadRawReport(lParam);
        break;
    // With no legacy messages these should not come; any that do must not reach the game.
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        return 0;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
        return 1;
    default:
        break;
    }
    return PassOn(window, message, wParam, lParam);
}

}  // namespace

void HookGameWindow() {
    HWND window = platform::FindWindowA(shimState.windowClass, shimState.windowTitle);
    if (window == nullptr) return;
    // Two threads may find the window at once (start-up and a keyboard poll); only the one that
    // claims it subclasses, or the second would keep GameWindowProc as the game's procedure.
    HWND unclaimed = nullptr;
    if (!shimState.gameWindow.compare_exchange(unclaimed, window)) return;

    // From here the window's procedure is our code: a game that frees the library before it
    // destroys the window must not leave the procedure pointing at unmapped memory.
    HMODULE self = nullptr;
    platform::GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
        reinterpret_cast<LPCSTR>(&GameWindowProc), &self);

    // The game's procedure goes on the window before ours replaces it, so that a message
    // dispatched in between still finds where to go. Should the game's procedure have changed in
    // between, the one actually replaced is stored.
    const LONG current = platform::GetWindowLongA(window, GWL_WNDPROC);
    StoreOriginalProcedure(window, current);
    // A window procedure is a 32-bit word on the target; the host's fakes only compare it.
    const LONG procedure =
        static_cast<LONG>(reinterpret_cast<uintptr_t>(&GameWindowProc));
    const LONG previous = platform::SetWindowLongA(window, GWL_WNDPROC, procedure);
    if (previous != current) StoreOriginalProcedure(window, previous);

    // A profile without players reads no gun: no registration, whose lack of legacy messages
    // would keep every click from the game.
    if (!IsRawMode() || realLibrary.RegisterRawInputDevices == nullptr || !IsGunPlayer(0)) return;
    RAWINPUTDEVICE device = {};
    device.usUsagePage = kUsagePageGenericDesktop;
    device.usUsage = kUsageMouse;
    device.dwFlags = kRawInputFlags;
    device.hwndTarget = window;
    // A registration that faults reads as one that failed.
    const BOOL registered = platform::RegisterRawInputDevicesGuarded(
        realLibrary.RegisterRawInputDevices, &device, 1, sizeof(device), nullptr);
    shimState.rawInputRegistered = registered != FALSE ? 1 : 0;
}

LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PumpLinuxGuns();
    switch (message) {
    // Presses on the frame, caption and caption buttons do nothing, whether the layer is on or off.
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCXBUTTONDOWN:
        return 0;
    default:
        break;
    }
    if (shimState.enabled == 0) return PassOn(window, message, wParam, lParam);
    if (shimState.rawInputRegistered == 1) return HandleRawMode(window, message, wParam, lParam);
    return HandleSwitchMode(window, message, wParam, lParam);
}
