// The keyboard and mouse proxies over any calls a game can make: any cbData and buffer (none
// included), any real state and result, any profile key codes (out of range included), any flags,
// with the window hooked or still to be found. Promises held: nothing is written outside the
// caller's buffer (the sanitizer), the real result always reaches the game, the keyboard state
// comes back as delivered except for the two values the shim writes and F12, which never gets
// through, and the mouse's cleared fields are exactly the ones the profile asks for.
#include <cstring>

#include "fake_game_memory.h"
#include "fake_platform.h"
#include "fuzz_shim.h"
#include "fuzz_support.h"
#include "proxies.h"
#include "shim_state.h"
#include "stand_in_device.h"

namespace {

const HWND kWindow = fuzz::kGameWindow;
constexpr DWORD kLargestBuffer = 1024;

fake::GameMemory* memory;
BOOL windowFound;
BOOL registration;

BOOL WINAPI RegisterStandIn(PCRAWINPUTDEVICE, UINT, UINT) { return TRUE; }

void InstallFakes() {
    fake::Platform& fakes = fake::platform();
    fakes.FindWindowA = [](LPCSTR, LPCSTR) { return windowFound ? kWindow : HWND{}; };
    fakes.SetWindowLongA = [](HWND window, int, LONG) {
        FUZZ_CHECK(window == kWindow);
        return LONG{0x3000};
    };
    fakes.SetPropA = [](HWND window, LPCSTR, HANDLE) {
        FUZZ_CHECK(window == kWindow);
        return BOOL{1};
    };
    fakes.GetWindowLongA = [](HWND window, int) {
        FUZZ_CHECK(window == kWindow);
        return LONG{0x3000};
    };
    fakes.GetModuleHandleExA = [](DWORD, LPCSTR, HMODULE* module) {
        *module = reinterpret_cast<HMODULE>(0x7000);
        return BOOL{1};
    };
    fakes.RegisterRawInputDevicesGuarded = [](BOOL(WINAPI*)(PCRAWINPUTDEVICE, UINT, UINT),
                                              PCRAWINPUTDEVICE devices, UINT count, UINT,
                                              BOOL* faulted) {
        FUZZ_CHECK(count == 1 && devices != nullptr && devices[0].hwndTarget == kWindow);
        if (faulted) *faulted = FALSE;
        return registration;
    };
    fuzz::InstallGameWindow(fakes);
    // Ctrl+F11 in a delivered state arms calibration, which tells the player so.
    fakes.OutputDebugStringA = [](LPCSTR line) { FUZZ_CHECK(line != nullptr && line[0] != '\0'); };
    fakes.ShowCursor = [](BOOL show) {
        FUZZ_CHECK(show == FALSE);
        return -1;
    };
    memory->Install(fakes);
}

int32_t KeyCode(fuzz::Input& in) {
    switch (in.Below(4)) {
        case 0: return in.Take<int32_t>();     // anything at all
        case 1: return 0;                       // no key
        default: return in.Between(-2, 260);  // mostly real key codes, and just past them
    }
}

void SetUp(fuzz::Input& in) {
    shimState.numPlayers = in.Between(-1, 3);
    shimState.enabled = in.Below(4) != 0 ? 1 : 0;
    shimState.f12WasDown = in.Bool();
    shimState.cancelMouseButtons = in.Below(3) == 0 ? in.Take<int32_t>() : 1;
    shimState.cancelMouseMove = in.Below(3) == 0 ? in.Take<int32_t>() : 1;
    shimState.rawInputRegistered = in.Bool();
    shimState.gameWindow = in.Below(4) != 0 ? kWindow : nullptr;
    std::strcpy(shimState.multiGun, in.Bool() ? "raw" : "switch");
    realLibrary.RegisterRawInputDevices = in.Bool() ? &RegisterStandIn : nullptr;
    windowFound = in.Bool();
    registration = in.Bool();
    shimState.scaleWidth = 640;
    shimState.scaleHeight = 480;
    std::strcpy(shimState.dataType, "short");
    for (int p = 0; p < 2; ++p) {
        PlayerSlot& slot = playerSlots[p];
        slot.triggerKey = KeyCode(in);
        slot.reloadKey = KeyCode(in);
        slot.startKey = KeyCode(in);
        slot.remapStartKey = KeyCode(in);
        slot.extra1Key = KeyCode(in);
        slot.extra2Key = KeyCode(in);
        slot.hideGunSight = in.Bool();
        slot.autoReload = in.Bool();
        if (in.Bool()) {
            slot.gunXAddress = memory->At(8 * p);
            slot.gunYAddress = memory->At(8 * p + 2);
        }
    }
}

// A buffer of exactly the size the game says it has, so that the sanitizer sees any write past it.
struct Buffer {
    std::vector<BYTE> bytes;
    bool none;
    BYTE* data() { return none ? nullptr : bytes.data(); }
};

Buffer GameBuffer(fuzz::Input& in, DWORD cbData) {
    Buffer buffer{std::vector<BYTE>(cbData), in.Below(8) == 0};
    for (BYTE& b : buffer.bytes) b = 0xEE;  // what the game had there before the call
    return buffer;
}

void PollKeyboard(fuzz::Input& in, fake::StandInProxy& keyboard, fake::StandInDevice& real) {
    const DWORD cbData = in.Below(4) == 0 ? in.Below(kLargestBuffer + 1) : 256;
    Buffer buffer = GameBuffer(in, cbData);
    std::vector<BYTE> delivered = in.Bytes(300);
    delivered.resize(300, 0);
    real.state = delivered.data();
    real.stateSize = delivered.size();
    real.result = in.Take<HRESULT>();

    IDirectInputDeviceA* proxy = keyboard.device();
    FUZZ_CHECK(keyboard.table()->GetDeviceState(proxy, cbData, buffer.data()) == real.result);
    if (buffer.none) return;
    for (DWORD i = 0; i < cbData; ++i) {
        const BYTE before = i < delivered.size() ? delivered[i] : 0xEE;
        const BYTE after = buffer.bytes[i];
        if (cbData < 256 || i >= 256) {
            FUZZ_CHECK(after == before);  // not the keyboard state: untouched
        } else if (i == DIK_F12 && (before & 0x80) != 0 && !fuzz::IsGunKey(DIK_F12)) {
            FUZZ_CHECK(after == 0);  // the real F12 never reaches the game
        } else {
            FUZZ_CHECK(after == before || after == 0 || after == 0x80);
        }
    }
}

void PollMouse(fuzz::Input& in, fake::StandInProxy& mouse, fake::StandInDevice& real) {
    const DWORD cbData = in.Below(33);
    Buffer buffer = GameBuffer(in, cbData);
    std::vector<BYTE> delivered = in.Bytes(32);
    delivered.resize(32, 0x11);
    real.state = delivered.data();
    real.stateSize = delivered.size();
    real.result = in.Take<HRESULT>();

    IDirectInputDeviceA* proxy = mouse.device();
    FUZZ_CHECK(mouse.table()->GetDeviceState(proxy, cbData, buffer.data()) == real.result);
    if (buffer.none) return;
    const bool on = shimState.enabled != 0;
    for (DWORD i = 0; i < cbData; ++i) {
        const bool cleared = on && ((i < 12 && shimState.cancelMouseMove != 0) ||
                                    (i >= 12 && i < 16 && shimState.cancelMouseButtons != 0));
        FUZZ_CHECK(buffer.bytes[i] == (cleared ? 0 : delivered[i]));
    }
}

void ReadMouseData(fuzz::Input& in, fake::StandInProxy& mouse, fake::StandInDevice& real) {
    const DWORD records = in.Below(5);
    std::vector<DIDEVICEOBJECTDATA> array(records);
    const bool withArray = in.Below(4) != 0;
    const bool withCount = in.Below(8) != 0;
    DWORD count = records;
    real.result = in.Take<HRESULT>();
    real.dataHadArray = false;
    real.dataCountIn = 0;
    IDirectInputDeviceA* proxy = mouse.device();
    const HRESULT result = mouse.table()->GetDeviceData(
        proxy, sizeof(DIDEVICEOBJECTDATA), withArray ? array.data() : nullptr,
        withCount ? &count : nullptr, in.Take<DWORD>());
    const bool flushed = shimState.enabled != 0 && withCount &&
                         (shimState.cancelMouseMove != 0 || shimState.cancelMouseButtons != 0);
    if (flushed) {
        FUZZ_CHECK(result == DI_OK && count == 0);
        FUZZ_CHECK(!real.dataHadArray && real.dataCountIn == INFINITE);
    } else {
        FUZZ_CHECK(result == real.result);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::CrashOnFakeFailure();
    memory = new fake::GameMemory(1);
    InstallFakes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fake::ResetShimRecords();
    memory->protectCalls.clear();
    fuzz::Input in(data, size);
    SetUp(in);

    fake::StandInDevice realKeyboard, realMouse;
    fake::StandInProxy keyboard(KeyboardProxyTable, realKeyboard);
    fake::StandInProxy mouse(MouseProxyTable, realMouse);
    for (int call = 0; call < 32 && in.left() > 0; ++call) {
        switch (in.Below(6)) {
            case 0:
                PollKeyboard(in, keyboard, realKeyboard);
                break;
            case 1:
                PollMouse(in, mouse, realMouse);
                break;
            case 2:
                ReadMouseData(in, mouse, realMouse);
                break;
            case 3: {
                const HRESULT result = mouse.table()->Acquire(mouse.device());
                FUZZ_CHECK(result == DI_OK);  // the stand-in's answer, or the proxy's own
                break;
            }
            case 4:
                FUZZ_CHECK(mouse.table()->SetCooperativeLevel(mouse.device(), kWindow,
                                                              in.Take<DWORD>()) == DI_OK);
                break;
            default: {
                // The window thread's part: a gun's button flags change between polls.
                PlayerSlot& slot = playerSlots[in.Below(2)];
                slot.triggerHeld = in.Bool();
                slot.reloadHeld = in.Bool();
                slot.extra1Held = in.Bool();
                slot.extra2Held = in.Bool();
                break;
            }
        }
    }
    return 0;
}
