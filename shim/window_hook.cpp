// Finding and subclassing the game window, and reading the guns from its messages: mouse buttons
// in switch mode, Raw Input reports of each gun's own device in raw mode.
#include "window_hook.h"

#include <cstdint>
#include <cstring>

#include "double_precision.h"
#include "gun_buttons.h"
#include "gun_position.h"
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
constexpr double kAbsoluteScale = 1.0 / 65535;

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

// Players whose slots are in use; the loader keeps numPlayers at 2 or below, and the bound keeps
// an odd value from reaching past the two slots.
bool IsPlayer(int32_t player) { return player < shimState.numPlayers && player < 2; }

// Truncates toward zero to 32 bits; a value beyond that range (only a device reporting absurd
// absolute values could get there) gives the x86 conversion's own answer instead of undefined
// behaviour.
int32_t TruncateToInt32(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}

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
        if (!IsPlayer(action.player)) break;
        if (action.button == kTriggerButton && action.pressed != 0) {
            OnGunButton(action.player, action.button, 1, MessageX(lParam), MessageY(lParam),
                        static_cast<int32_t>(wParam & action.reloadAlsoDownMask));
        } else {
            OnGunButton(action.player, action.button, action.pressed, 0, 0, 0);
        }
        return action.result;
    }
    return PassOn(window, message, wParam, lParam);
}

struct DesktopPoint {
    int32_t x;
    int32_t y;
};

// (width x lLastX) x (1/65535) per axis, each product rounded to double (InDoublePrecision): at
// extended or 24-bit precision 65535 would fall short of the full width. The truncation is inside
// too: an emulated x87 unit (QEMU's) rounds a double that it loads to the control word's precision,
// so the product must not be loaded again under the game's.
__attribute__((noipa)) DesktopPoint ScaleAbsolute(double width, double height, LONG lastX,
                                                  LONG lastY) {
    return {TruncateToInt32(width * lastX * kAbsoluteScale),
            TruncateToInt32(height * lastY * kAbsoluteScale)};
}


// Moves one player's raw aim by a report, in desktop pixels.
void MoveRawAim(PlayerSlot& slot, const RAWMOUSE& mouse, int32_t absoluteAxes) {
    RECT desktop = {};
    platform::GetWindowRect(platform::GetDesktopWindow(), &desktop);
    if (mouse.usFlags & MOUSE_MOVE_ABSOLUTE) {
        // The factor is multiplied, not divided by, so that 65535 lands on the full width.
        const DesktopPoint point = InDoublePrecision(ScaleAbsolute,
            static_cast<double>(desktop.right) - desktop.left,
            static_cast<double>(desktop.bottom) - desktop.top, mouse.lLastX, mouse.lLastY);
        if (absoluteAxes & kAimAxisX) slot.rawX = point.x;
        if (absoluteAxes & kAimAxisY) slot.rawY = point.y;
        return;
    }
    // Summed in 64 bits so that a huge move cannot wrap past the clamps.
    int64_t x = static_cast<int64_t>(slot.rawX) + mouse.lLastX;
    int64_t y = static_cast<int64_t>(slot.rawY) + mouse.lLastY;
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x > desktop.right) x = desktop.right;
    if (y > desktop.bottom) y = desktop.bottom;
    slot.rawX = static_cast<int32_t>(x);
    slot.rawY = static_cast<int32_t>(y);
}

// OnGunButton takes client coordinates; the raw aim is on the screen. Converting here makes the
// trigger pull's second write agree with the screen-coordinate write just before it.
POINT RawAimInClient(const PlayerSlot& slot) {
    POINT point = {slot.rawX, slot.rawY};
    platform::ScreenToClient(shimState.gameWindow, &point);
    return point;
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
    for (int32_t player = 0; IsPlayer(player); ++player) {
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

void ApplyGunReport(int32_t player, const RAWMOUSE& mouse, int32_t absoluteAxes) {
    PlayerSlot& slot = playerSlots[player];
    const USHORT buttons = mouse.usButtonFlags;
    MoveRawAim(slot, mouse, absoluteAxes);
    if ((buttons & RI_MOUSE_LEFT_BUTTON_DOWN) || slot.hideGunSight == 0) {
        WriteGunPosition(player, slot.rawX, slot.rawY, 1);
    }
    if (buttons & RI_MOUSE_LEFT_BUTTON_DOWN) {
        const POINT aim = RawAimInClient(slot);
        OnGunButton(player, kTriggerButton, 1, aim.x, aim.y, buttons & RI_MOUSE_RIGHT_BUTTON_DOWN);
    }
    if (buttons & RI_MOUSE_LEFT_BUTTON_UP) {
        OnGunButton(player, kTriggerButton, 0, 0, 0, 0);
    }
    if ((buttons & RI_MOUSE_RIGHT_BUTTON_DOWN) && !(buttons & RI_MOUSE_LEFT_BUTTON_DOWN)) {
        const POINT aim = RawAimInClient(slot);
        OnGunButton(player, kReloadButton, 1, aim.x, aim.y, 0);
    }
    if (buttons & RI_MOUSE_RIGHT_BUTTON_UP) {
        OnGunButton(player, kReloadButton, 0, 0, 0, 0);
    }
}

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
    if (!IsRawMode() || realLibrary.RegisterRawInputDevices == nullptr || !IsPlayer(0)) return;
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
