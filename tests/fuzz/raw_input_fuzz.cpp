// The game window procedure over any sequence of messages: Raw Input reports of any size, flags and
// values (and a GetRawInputData that fails or copies short), and the mouse-button messages of
// switch mode, with any desktop, client area, scale and data type. Promises held: a relative move
// stays on the desktop, an absolute one is the scaled report, the button flags stay 0 or 1, a
// report is always passed on to the game, and no arithmetic is undefined (the sanitizer).
#include <cmath>
#include <cstring>

#include "fake_game_memory.h"
#include "fake_platform.h"
#include "fuzz_support.h"
#include "shim_state.h"
#include "window_hook.h"

namespace {

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
const HWND kDesktop = reinterpret_cast<HWND>(0x2000);
constexpr LRESULT kGameResult = 0x4321;
constexpr int kMemoryPages = 1;

fake::GameMemory* memory;

struct World {
    RECT desktop;
    RECT client;
    BOOL clientResult;
    POINT clientOrigin;
    BOOL screenToClientResult;
    uint32_t tick;
    uint32_t tickStep;
    // The report GetRawInputData hands out, how much of it, and what it returns.
    RAWINPUT report;
    UINT reportSize;
    UINT rawResult;
};
World world;

LRESULT CALLBACK GameProcedure(HWND, UINT, WPARAM, LPARAM) { return kGameResult; }

UINT WINAPI FuzzGetRawInputData(HRAWINPUT, UINT command, LPVOID data, PUINT size, UINT headerSize) {
    FUZZ_CHECK(command == RID_INPUT && data != nullptr && size != nullptr);
    FUZZ_CHECK(headerSize == sizeof(RAWINPUTHEADER));
    // Like the platform: never more than the room the caller gives.
    const UINT n = world.reportSize < *size ? world.reportSize : *size;
    std::memcpy(data, &world.report, n);
    return world.rawResult;
}

void InstallFakes() {
    fake::Platform& fakes = fake::platform();
    fakes.GetPropA = [](HWND window, LPCSTR name) {
        FUZZ_CHECK(window == kWindow && std::strcmp(name, "lpOriginalWindowProc") == 0);
        return reinterpret_cast<HANDLE>(&GameProcedure);
    };
    fakes.CallWindowProcA = [](WNDPROC previous, HWND window, UINT message, WPARAM wParam,
                               LPARAM lParam) {
        FUZZ_CHECK(previous == &GameProcedure);
        return previous(window, message, wParam, lParam);
    };
    fakes.GetDesktopWindow = [] { return kDesktop; };
    fakes.GetWindowRect = [](HWND window, LPRECT rect) {
        FUZZ_CHECK(window == kDesktop);
        *rect = world.desktop;
        return BOOL{1};
    };
    fakes.GetClientRect = [](HWND window, LPRECT rect) {
        FUZZ_CHECK(window == kWindow);
        *rect = world.client;
        return world.clientResult;
    };
    fakes.ScreenToClient = [](HWND window, LPPOINT point) {
        FUZZ_CHECK(window == kWindow);
        // The platform's own arithmetic wraps; so does this.
        point->x = static_cast<LONG>(static_cast<uint32_t>(point->x) - static_cast<uint32_t>(world.clientOrigin.x));
        point->y = static_cast<LONG>(static_cast<uint32_t>(point->y) - static_cast<uint32_t>(world.clientOrigin.y));
        return world.screenToClientResult;
    };
    fakes.GetTickCount = [] { return world.tick += world.tickStep; };
    memory->Install(fakes);
}

void SetUpSlots(fuzz::Input& in) {
    shimState.numPlayers = in.Between(-1, 3);
    shimState.rawInputRegistered = in.Below(4) != 0 ? 1 : 0;
    shimState.enabled = in.Below(8) != 0 ? 1 : 0;
    shimState.gameWindow = kWindow;
    shimState.scaleWidth = in.Take<int32_t>();
    shimState.scaleHeight = in.Take<int32_t>();
    shimState.scaleOffsetX = in.Take<int32_t>();
    shimState.scaleOffsetY = in.Take<int32_t>();
    static const char* const kTypes[] = {"float", "int", "long", "double", "byte", "short", "Float"};
    std::strcpy(shimState.dataType, kTypes[in.Below(7)]);
    for (int p = 0; p < 2; ++p) {
        PlayerSlot& slot = playerSlots[p];
        slot.rawDevice = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(in.Below(3)));
        slot.hideGunSight = in.Bool();
        slot.rawX = in.Take<int32_t>();
        slot.rawY = in.Take<int32_t>();
        slot.extra1Key = in.Bool() ? 0x30 : 0;
        slot.extra2Key = in.Bool() ? 0x31 : 0;
        // Aim targets: in the game's memory at any offset (unaligned and straddling the end
        // included), nowhere, or anywhere at all.
        const uint32_t where = in.Below(3);
        if (where == 0) {
            slot.gunXAddress = memory->At(in.Below(fake::GameMemory::kPageSize));
            slot.gunYAddress = memory->At(in.Below(fake::GameMemory::kPageSize));
        } else if (where == 2) {
            slot.gunXAddress = in.Take<uint32_t>();
            slot.gunYAddress = in.Take<uint32_t>();
        }
    }
    world.desktop = RECT{in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>(), in.Take<int32_t>()};
    world.client = RECT{0, 0, in.Take<int32_t>(), in.Take<int32_t>()};
    world.clientResult = in.Below(8) != 0;
    world.clientOrigin = POINT{in.Take<int32_t>(), in.Take<int32_t>()};
    world.screenToClientResult = in.Below(8) != 0;
    world.tick = in.Take<uint32_t>();
    world.tickStep = in.Take<uint16_t>();
}

int32_t Truncated(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}

// Where the raw aim of a slot that takes this report must end up.
POINT ExpectedRawAim(const PlayerSlot& slot, const RAWMOUSE& mouse) {
    const RECT& d = world.desktop;
    if (mouse.usFlags & MOUSE_MOVE_ABSOLUTE) {
        const double width = static_cast<double>(d.right) - d.left;
        const double height = static_cast<double>(d.bottom) - d.top;
        return POINT{Truncated(width * mouse.lLastX * (1.0 / 65535)),
                     Truncated(height * mouse.lLastY * (1.0 / 65535))};
    }
    int64_t x = int64_t{slot.rawX} + mouse.lLastX;
    int64_t y = int64_t{slot.rawY} + mouse.lLastY;
    x = x < 0 ? 0 : x;
    y = y < 0 ? 0 : y;
    x = x > d.right ? d.right : x;
    y = y > d.bottom ? d.bottom : y;
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

bool IsFlag(int32_t value) { return value == 0 || value == 1; }

void SendReport(fuzz::Input& in) {
    world.report = RAWINPUT{};
    const std::vector<uint8_t> bytes = in.Bytes(sizeof(RAWINPUT));
    if (!bytes.empty()) std::memcpy(&world.report, bytes.data(), bytes.size());
    // Mostly a report from one of the guns' devices.
    if (in.Below(4) != 0) {
        world.report.header.hDevice = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(in.Below(3)));
    }
    world.reportSize = in.Below(2) == 0 ? in.Below(sizeof(RAWINPUT) + 1) : sizeof(RAWINPUT);
    world.rawResult = in.Below(4) == 0 ? static_cast<UINT>(-1) : world.reportSize;

    // Which slots take it, and where their aim must go (from the report as the shim can see it).
    RAWINPUT seen{};
    std::memcpy(&seen, &world.report, world.reportSize);
    const bool read = shimState.enabled == 1 && shimState.rawInputRegistered == 1 &&
                      world.rawResult != static_cast<UINT>(-1);
    bool takes[2] = {false, false};
    POINT expected[2] = {};
    for (int p = 0; p < 2 && p < shimState.numPlayers; ++p) {
        takes[p] = read && playerSlots[p].rawDevice == seen.header.hDevice;
        if (takes[p]) expected[p] = ExpectedRawAim(playerSlots[p], seen.data.mouse);
    }

    const LRESULT result = GameWindowProc(kWindow, WM_INPUT, 0, 0x5150);
    if (shimState.enabled == 0 || shimState.rawInputRegistered == 1) FUZZ_CHECK(result == kGameResult);
    for (int p = 0; p < 2; ++p) {
        if (!takes[p]) continue;
        FUZZ_CHECK(playerSlots[p].rawX == expected[p].x && playerSlots[p].rawY == expected[p].y);
    }
}

void SendButtonMessage(fuzz::Input& in) {
    static const UINT kMessages[] = {
        WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP,    WM_RBUTTONDOWN,   WM_RBUTTONDBLCLK,
        WM_RBUTTONUP,   WM_MBUTTONDOWN,   WM_MBUTTONDBLCLK, WM_MBUTTONUP,    WM_XBUTTONDOWN,
        WM_XBUTTONDBLCLK, WM_XBUTTONUP,   WM_MOUSEMOVE,     WM_MOUSEWHEEL,   WM_NCLBUTTONDOWN,
        WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN, WM_NCXBUTTONDOWN};
    const UINT message = kMessages[in.Below(sizeof kMessages / sizeof kMessages[0])];
    const WPARAM wParam = in.Take<uint32_t>();
    const LPARAM lParam = in.Take<int32_t>();
    const LRESULT result = GameWindowProc(kWindow, message, wParam, lParam);
    const bool frame = message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN ||
                       message == WM_NCMBUTTONDOWN || message == WM_NCXBUTTONDOWN;
    if (frame) FUZZ_CHECK(result == 0);
    if (!frame && shimState.enabled == 0) FUZZ_CHECK(result == kGameResult);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::CrashOnFakeFailure();
    memory = new fake::GameMemory(kMemoryPages);
    InstallFakes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fake::ResetShimRecords();
    realLibrary.GetRawInputData = &FuzzGetRawInputData;
    memory->Protect(0, PAGE_READWRITE);
    memory->protectCalls.clear();
    fuzz::Input in(data, size);
    SetUpSlots(in);
    // Only part of the game's memory may be writable.
    if (in.Bool()) memory->Protect(0, in.Bool() ? PAGE_READONLY : PAGE_NOACCESS);

    for (int message = 0; message < 64 && in.left() > 0; ++message) {
        if (in.Below(3) != 0) {
            SendReport(in);
        } else {
            SendButtonMessage(in);
        }
        for (const PlayerSlot& slot : playerSlots) {
            FUZZ_CHECK(IsFlag(slot.triggerHeld) && IsFlag(slot.reloadHeld) &&
                       IsFlag(slot.extra1Held) && IsFlag(slot.extra2Held) &&
                       IsFlag(slot.extra1Latched));
        }
    }
    return 0;
}
