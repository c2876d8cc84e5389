// The game window hook: finding and subclassing the window, and both ways of reading the guns.
// Button events are observed through what OnGunButton and WriteGunPosition leave behind: the
// PlayerSlot flags and the aim values in (fake) game memory, stored as "int" with a 1 x 1 client
// area and scale 1, so the stored value is the client coordinate itself.
#include <atomic>
#include <cfloat>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <ostream>
#include <thread>
#include <vector>

#include "fake_aim_targets.h"
#include "gun_buttons.h"
#include "shim_test.h"
#include "slot_state.h"
#include "window_hook.h"

namespace {

// Fake handles: kWindow is the window the hook treats as the game's, kOtherWindow a second window
// with its own stored procedure, and kDesktop the window whose rectangle scales and bounds raw
// aims.
const HWND kWindow = reinterpret_cast<HWND>(0x1000);
const HWND kOtherWindow = reinterpret_cast<HWND>(0x1100);
const HWND kDesktop = reinterpret_cast<HWND>(0x2000);
// What GetPropA hands back as each window's stored procedure; every message passed on must go
// through one of these.
const HANDLE kOriginalProc = reinterpret_cast<HANDLE>(0x3000);
const HANDLE kOtherWindowsProc = reinterpret_cast<HANDLE>(0x3100);
const HANDLE kGunA = reinterpret_cast<HANDLE>(0xA0);
const HANDLE kGunB = reinterpret_cast<HANDLE>(0xB0);
// The lParam of each WM_INPUT; the hook must hand it to GetRawInputData as the HRAWINPUT.
constexpr LPARAM kInputHandle = 0x5150;
// What the faked game procedure returns, so a case can tell a passed-on message from one the hook
// answered itself.
constexpr LRESULT kGameResult = 0x4321;
// A nonzero extra1 key; set on every slot, it makes reloadAlsoDown matter and lets a left and
// right press together become an extra1 pull.
constexpr int32_t kExtra1Key = 0x30;

using fake::Aim;
// With a 1 x 1 client area and scale 1, a stored aim is the screen point minus this client origin.
constexpr LONG kClientLeft = fake::AimTargets::kClientLeft;
constexpr LONG kClientTop = fake::AimTargets::kClientTop;
// What an aim holds before anything writes it.
constexpr int32_t kUnwritten = fake::AimTargets::kUnwritten;

using fake::SlotState;

// The arguments of one CallWindowProcA call, that is, of one message passed on to the game.
struct PassedOn {
    WNDPROC procedure;
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// GetRawInputData as bound from user32: hands out `report`, or fails.
struct RawInputCall {
    HRAWINPUT input;
    UINT command;
    // *size as it was on entry, before the fake writes the report.
    UINT sizeIn;
    UINT headerSize;
};
// The report the next FakeGetRawInputData call copies out; Input sets it.
RAWINPUT report;
bool rawInputFails = false;
std::vector<RawInputCall> rawInputCalls;

// Logs each call, then answers the platform's failure value (UINT)-1, or copies the whole report
// and answers its size.
UINT WINAPI FakeGetRawInputData(HRAWINPUT input, UINT command, LPVOID data, PUINT size,
                                UINT headerSize) {
    rawInputCalls.push_back({input, command, *size, headerSize});
    if (rawInputFails) return 0xFFFFFFFFu;
    std::memcpy(data, &report, sizeof report);
    return sizeof report;
}

// Builds a mouse report from one device. usFlags picks absolute or relative motion, so x and y are
// either a position in 0 to 65535 or a motion in pixels.
RAWINPUT Report(HANDLE device, USHORT usFlags, USHORT buttons, LONG x = 0, LONG y = 0) {
    RAWINPUT r = {};
    r.header.dwType = RIM_TYPEMOUSE;
    r.header.dwSize = sizeof r;
    r.header.hDevice = device;
    r.data.mouse.usFlags = usFlags;
    r.data.mouse.usButtonFlags = buttons;
    r.data.mouse.lLastX = x;
    r.data.mouse.lLastY = y;
    return r;
}

class WindowHookTest : public ShimTest {
protected:
    // Besides the window procedures, these fakes log each passed-on message, fix the tick count at
    // 100000 and answer the desktop rectangle held in desktop, 1024 x 768 unless a case changes
    // it.
    void SetUp() override {
        ShimTest::SetUp();
        aims.Install(fakes(), kWindow);
        // Each window carries its own procedure.
        fakes().GetPropA = [](HWND window, LPCSTR name) {
            EXPECT_STREQ(name, "lpOriginalWindowProc");
            if (window == kWindow) return kOriginalProc;
            if (window == kOtherWindow) return kOtherWindowsProc;
            // Any other window means the hook looked up a window it never subclassed.
            ADD_FAILURE() << "property of a window that was never subclassed";
            return HANDLE{};
        };
        fakes().CallWindowProcA = [this](WNDPROC procedure, HWND window, UINT message,
                                         WPARAM wParam, LPARAM lParam) {
            passedOn.push_back({procedure, window, message, wParam, lParam});
            return kGameResult;
        };
        // A fixed clock: a reload press stamps 100000 as its tick.
        fakes().GetTickCount = [] { return DWORD{100000}; };
        fakes().GetDesktopWindow = [] { return kDesktop; };
        // Only the desktop's rectangle may be asked for; raw aims scale to it and clamp within it.
        fakes().GetWindowRect = [this](HWND window, LPRECT rect) {
            EXPECT_EQ(window, kDesktop);
            *rect = desktop;
            return BOOL{1};
        };
        // The raw-input fakes are globals, so each case resets them here.
        report = {};
        rawInputFails = false;
        rawInputCalls.clear();
    }

    // Raw mode as the hook leaves it after a successful registration: the flag set,
    // GetRawInputData bound, and each player's gun a device of its own.
    void UseRawMode() {
        shimState.rawInputRegistered = 1;
        realLibrary.GetRawInputData = &FakeGetRawInputData;
        playerSlots[0].rawDevice = kGunA;
        playerSlots[1].rawDevice = kGunB;
    }

    // Sends straight to the hook's procedure, as the platform would for kWindow.
    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return GameWindowProc(kWindow, message, wParam, lParam);
    }
    // Delivers r as a WM_INPUT whose handle is kInputHandle; FakeGetRawInputData hands r back when
    // the hook reads it.
    LRESULT Input(const RAWINPUT& r) {
        report = r;
        return Send(WM_INPUT, 0, kInputHandle);
    }

    Aim AimOf(int player) const { return aims.Of(player); }
    SlotState StateOf(int player) const { return fake::SlotStateOf(player, aims); }
    // Exactly one message must reach the game, unchanged, through kWindow's stored procedure.
    void ExpectPassedOnOnce(UINT message, WPARAM wParam, LPARAM lParam) {
        ASSERT_EQ(passedOn.size(), 1u);
        EXPECT_EQ(passedOn[0].procedure, reinterpret_cast<WNDPROC>(kOriginalProc));
        EXPECT_EQ(passedOn[0].window, kWindow);
        EXPECT_EQ(passedOn[0].message, message);
        EXPECT_EQ(passedOn[0].wParam, wParam);
        EXPECT_EQ(passedOn[0].lParam, lParam);
    }

    fake::AimTargets aims;
    // The rectangle GetWindowRect answers for the desktop; cases change it to test scaling and
    // clamping.
    RECT desktop = {0, 0, 1024, 768};
    std::vector<PassedOn> passedOn;
};

// --- Switch mode -------------------------------------------------------------------------------

// The arguments of one OnGunButton call.
struct GunCall {
    // button 0 is the trigger and 1 the reload; x and y are given only for a trigger press, and
    // reloadAlsoDown carries the held-button bit that goes with the trigger, else 0.
    int32_t player, button, pressed, x, y, reloadAlsoDown;
};

struct SwitchRow {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int32_t numPlayers;
    std::optional<GunCall> call;  // none: passed on to the game
    // What GameWindowProc must return: 0 for a handled button, 1 for a handled X button,
    // kGameResult when the game had the message.
    LRESULT returns;
};

constexpr LPARAM kAt_30_40 = MAKELPARAM(30, 40);
constexpr LPARAM kLeftOfClient = MAKELPARAM(-12, 7);  // x is 0xFFF4 in the low word
// Likewise y must read as signed: a press above the client area aims at y = -3.
constexpr LPARAM kAboveClient = MAKELPARAM(5, -3);

// Left and right are player 1's trigger and reload, middle and X player 2's. Player 1's trigger
// takes MK_RBUTTON from wParam as its reload-also-held bit, player 2's MK_XBUTTON1; either X
// button counts the same. With one player the middle and X buttons go to the game, with none or a
// negative count every button does, and all other messages always do.
const SwitchRow kSwitchRows[] = {
    {"left down", WM_LBUTTONDOWN, 0, kAt_30_40, 2, GunCall{0, 0, 1, 30, 40, 0}, 0},
    {"left down, right held", WM_LBUTTONDOWN, MK_RBUTTON | MK_LBUTTON, kAt_30_40, 2,
     GunCall{0, 0, 1, 30, 40, MK_RBUTTON}, 0},
    {"left down left of the client area", WM_LBUTTONDOWN, 0, kLeftOfClient, 2,
     GunCall{0, 0, 1, -12, 7, 0}, 0},
    {"left down above the client area", WM_LBUTTONDOWN, 0, kAboveClient, 2,
     GunCall{0, 0, 1, 5, -3, 0}, 0},
    {"left double-click", WM_LBUTTONDBLCLK, MK_RBUTTON, kAt_30_40, 2,
     GunCall{0, 0, 1, 30, 40, MK_RBUTTON}, 0},
    {"left up", WM_LBUTTONUP, MK_RBUTTON, kAt_30_40, 2, GunCall{0, 0, 0, 0, 0, 0}, 0},
    {"right down", WM_RBUTTONDOWN, 0, kAt_30_40, 2, GunCall{0, 1, 1, 0, 0, 0}, 0},
    {"right double-click", WM_RBUTTONDBLCLK, 0, kAt_30_40, 2, GunCall{0, 1, 1, 0, 0, 0}, 0},
    {"right up", WM_RBUTTONUP, 0, kAt_30_40, 2, GunCall{0, 1, 0, 0, 0, 0}, 0},
    {"middle down", WM_MBUTTONDOWN, 0, kAt_30_40, 2, GunCall{1, 0, 1, 30, 40, 0}, 0},
    {"middle down, X held", WM_MBUTTONDOWN, MK_XBUTTON1, kLeftOfClient, 2,
     GunCall{1, 0, 1, -12, 7, MK_XBUTTON1}, 0},
    {"middle down, right held is not player 2's reload", WM_MBUTTONDOWN, MK_RBUTTON, kAt_30_40, 2,
     GunCall{1, 0, 1, 30, 40, 0}, 0},
    {"middle double-click", WM_MBUTTONDBLCLK, 0, kAt_30_40, 2, GunCall{1, 0, 1, 30, 40, 0}, 0},
    {"middle up", WM_MBUTTONUP, 0, kAt_30_40, 2, GunCall{1, 0, 0, 0, 0, 0}, 0},
    {"X1 down", WM_XBUTTONDOWN, static_cast<WPARAM>(MAKELONG(0, XBUTTON1)), kAt_30_40, 2, GunCall{1, 1, 1, 0, 0, 0}, 1},
    {"X2 down", WM_XBUTTONDOWN, static_cast<WPARAM>(MAKELONG(0, XBUTTON2)), kAt_30_40, 2, GunCall{1, 1, 1, 0, 0, 0}, 1},
    {"X double-click", WM_XBUTTONDBLCLK, static_cast<WPARAM>(MAKELONG(0, XBUTTON1)), kAt_30_40, 2,
     GunCall{1, 1, 1, 0, 0, 0}, 1},
    {"X up", WM_XBUTTONUP, static_cast<WPARAM>(MAKELONG(0, XBUTTON2)), kAt_30_40, 2, GunCall{1, 1, 0, 0, 0, 0}, 1},
    {"one player: middle down", WM_MBUTTONDOWN, 0, kAt_30_40, 1, std::nullopt, kGameResult},
    {"one player: middle up", WM_MBUTTONUP, 0, kAt_30_40, 1, std::nullopt, kGameResult},
    {"one player: middle double-click", WM_MBUTTONDBLCLK, 0, kAt_30_40, 1, std::nullopt,
     kGameResult},
    {"one player: X down", WM_XBUTTONDOWN, static_cast<WPARAM>(MAKELONG(0, XBUTTON1)), kAt_30_40, 1, std::nullopt,
     kGameResult},
    {"one player: X up", WM_XBUTTONUP, static_cast<WPARAM>(MAKELONG(0, XBUTTON1)), kAt_30_40, 1, std::nullopt,
     kGameResult},
    {"one player: left down", WM_LBUTTONDOWN, 0, kAt_30_40, 1, GunCall{0, 0, 1, 30, 40, 0}, 0},
    // A profile without players has no gun: every click is the game's.
    {"no players: left down", WM_LBUTTONDOWN, 0, kAt_30_40, 0, std::nullopt, kGameResult},
    {"no players: left double-click", WM_LBUTTONDBLCLK, 0, kAt_30_40, 0, std::nullopt, kGameResult},
    {"no players: left up", WM_LBUTTONUP, 0, kAt_30_40, 0, std::nullopt, kGameResult},
    {"no players: right down", WM_RBUTTONDOWN, 0, kAt_30_40, 0, std::nullopt, kGameResult},
    {"no players: right up", WM_RBUTTONUP, 0, kAt_30_40, 0, std::nullopt, kGameResult},
    {"no players: middle down", WM_MBUTTONDOWN, 0, kAt_30_40, 0, std::nullopt, kGameResult},
    {"no players: X down", WM_XBUTTONDOWN, static_cast<WPARAM>(MAKELONG(0, XBUTTON1)), kAt_30_40, 0,
     std::nullopt, kGameResult},
    {"negative count: left down", WM_LBUTTONDOWN, 0, kAt_30_40, -1, std::nullopt, kGameResult},
    {"negative count: right down", WM_RBUTTONDOWN, 0, kAt_30_40, -1, std::nullopt, kGameResult},
    {"mouse move", WM_MOUSEMOVE, MK_LBUTTON, kAt_30_40, 2, std::nullopt, kGameResult},
    {"mouse wheel", WM_MOUSEWHEEL, 0, kAt_30_40, 2, std::nullopt, kGameResult},
    {"raw input report", WM_INPUT, 0, kInputHandle, 2, std::nullopt, kGameResult},
    {"key", WM_KEYDOWN, 0x41, 0, 2, std::nullopt, kGameResult},
    {"non-client release", WM_NCLBUTTONUP, HTCAPTION, kAt_30_40, 2, std::nullopt, kGameResult},
    {"non-client double-click", WM_NCLBUTTONDBLCLK, HTCAPTION, kAt_30_40, 2, std::nullopt,
     kGameResult},
};

// A start state in which every effect of a gun event shows: held flags to clear, a double-press
// window to close or restart, an extra1 key so that reloadAlsoDown shows, and unwritten aims.
void PrepareSlots() {
    for (PlayerSlot& slot : playerSlots) {
        slot.extra1Held = 0;
        slot.extra1Latched = 0;
        slot.extra2Held = 0;
        slot.triggerHeld = 1;
        slot.reloadHeld = 1;
        slot.extra1Key = kExtra1Key;
        // An earlier reload tick of 5, so a trigger pull that clears it or a reload press that
        // restamps it shows in the state.
        slot.lastReloadTick = 5;
    }
}

// Each row's expected state comes from calling OnGunButton directly from the same start; sending
// the message must then leave exactly that state and pass the message on only when the row has no
// call.
TEST_F(WindowHookTest, SwitchModeTurnsMouseButtonsIntoGunButtons) {
    for (const SwitchRow& row : kSwitchRows) {
        SCOPED_TRACE(row.name);
        // What the row's OnGunButton call does by itself.
        aims.Clear();
        PrepareSlots();
        if (row.call) {
            const GunCall& c = *row.call;
            OnGunButton(c.player, c.button, c.pressed, c.x, c.y, c.reloadAlsoDown);
        }
        const SlotState expected[2] = {StateOf(0), StateOf(1)};

        aims.Clear();
        PrepareSlots();
        // numPlayers is set only for the send; the direct OnGunButton call above is made with
        // whatever count was there.
        shimState.numPlayers = row.numPlayers;
        passedOn.clear();
        EXPECT_EQ(Send(row.message, row.wParam, row.lParam), row.returns);
        EXPECT_EQ(StateOf(0), expected[0]);
        EXPECT_EQ(StateOf(1), expected[1]);
        if (row.call) {
            EXPECT_TRUE(passedOn.empty());
        } else {
            ExpectPassedOnOnce(row.message, row.wParam, row.lParam);
        }
    }
}

// Moving and pressing reload write no aim; only the trigger press writes player 1's aim, once, at
// the press point, and player 2's stays unwritten.
TEST_F(WindowHookTest, SwitchModeAimsOnlyAtTriggerPulls) {
    Send(WM_MOUSEMOVE, 0, MAKELPARAM(300, 200));
    Send(WM_RBUTTONDOWN, 0, MAKELPARAM(300, 200));
    EXPECT_EQ(aims.writes, 0);
    Send(WM_LBUTTONDOWN, 0, MAKELPARAM(300, 200));
    EXPECT_EQ(aims.writes, 1);
    EXPECT_EQ(AimOf(0), (Aim{300, 200}));
    EXPECT_EQ(AimOf(1), (Aim{kUnwritten, kUnwritten}));
}

// --- Raw mode ----------------------------------------------------------------------------------

struct RawMessageRow {
    const char* name;
    UINT message;
    bool passed;
    LRESULT returns;
};

// In raw mode the guns are read from WM_INPUT, so legacy presses and double-clicks are answered
// without reaching the game, 1 for X buttons and 0 otherwise, while releases, moves, the wheel and
// keys go on to it.
const RawMessageRow kRawMessageRows[] = {
    {"left down", WM_LBUTTONDOWN, false, 0},
    {"left double-click", WM_LBUTTONDBLCLK, false, 0},
    {"right down", WM_RBUTTONDOWN, false, 0},
    {"right double-click", WM_RBUTTONDBLCLK, false, 0},
    {"middle down", WM_MBUTTONDOWN, false, 0},
    {"middle double-click", WM_MBUTTONDBLCLK, false, 0},
    {"X down", WM_XBUTTONDOWN, false, 1},
    {"X double-click", WM_XBUTTONDBLCLK, false, 1},
    {"left up", WM_LBUTTONUP, true, kGameResult},
    {"right up", WM_RBUTTONUP, true, kGameResult},
    {"middle up", WM_MBUTTONUP, true, kGameResult},
    {"X up", WM_XBUTTONUP, true, kGameResult},
    {"mouse move", WM_MOUSEMOVE, true, kGameResult},
    {"mouse wheel", WM_MOUSEWHEEL, true, kGameResult},
    {"key", WM_KEYDOWN, true, kGameResult},
};

TEST_F(WindowHookTest, RawModeDropsLegacyButtonPressesAndPassesTheRestOn) {
    UseRawMode();
    for (const RawMessageRow& row : kRawMessageRows) {
        SCOPED_TRACE(row.name);
        PrepareSlots();
        const SlotState before[2] = {StateOf(0), StateOf(1)};
        passedOn.clear();
        // MK_RBUTTON in wParam must not become a gun button either; no slot may change.
        EXPECT_EQ(Send(row.message, MK_RBUTTON, kAt_30_40), row.returns);
        if (row.passed) {
            ExpectPassedOnOnce(row.message, MK_RBUTTON, kAt_30_40);
        } else {
            EXPECT_TRUE(passedOn.empty());
        }
        EXPECT_EQ(StateOf(0), before[0]);
        EXPECT_EQ(StateOf(1), before[1]);
    }
    // No legacy message leads to a raw report being read.
    EXPECT_TRUE(rawInputCalls.empty());
}

// The report is read with the message's handle, RID_INPUT and room for one RAWINPUT, and the
// WM_INPUT then still goes on to the game.
TEST_F(WindowHookTest, RawModeReadsTheReportAndThenPassesItOn) {
    UseRawMode();
    EXPECT_EQ(Input(Report(kGunA, MOUSE_MOVE_ABSOLUTE, 0, 0, 0)), kGameResult);
    ExpectPassedOnOnce(WM_INPUT, 0, kInputHandle);
    ASSERT_EQ(rawInputCalls.size(), 1u);
    EXPECT_EQ(rawInputCalls[0].input, reinterpret_cast<HRAWINPUT>(kInputHandle));
    EXPECT_EQ(rawInputCalls[0].command, static_cast<UINT>(RID_INPUT));
    EXPECT_EQ(rawInputCalls[0].sizeIn, sizeof(RAWINPUT));
    EXPECT_EQ(rawInputCalls[0].headerSize, sizeof(RAWINPUTHEADER));
#ifdef _WIN32
    EXPECT_EQ(rawInputCalls[0].sizeIn, 40u);
    EXPECT_EQ(rawInputCalls[0].headerSize, 16u);
#endif
}

// A failed read changes no slot; a missing GetRawInputData is not called at all. Either way the
// message still reaches the game.
TEST_F(WindowHookTest, AFailingOrMissingGetRawInputDataIgnoresTheReport) {
    UseRawMode();
    PrepareSlots();
    const SlotState before = StateOf(0);
    rawInputFails = true;
    EXPECT_EQ(Input(Report(kGunA, MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN, 100, 100)),
              kGameResult);
    EXPECT_EQ(rawInputCalls.size(), 1u);
    EXPECT_EQ(StateOf(0), before);

    realLibrary.GetRawInputData = nullptr;
    passedOn.clear();
    EXPECT_EQ(Input(Report(kGunA, MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN, 100, 100)),
              kGameResult);
    ExpectPassedOnOnce(WM_INPUT, 0, kInputHandle);
    EXPECT_EQ(StateOf(0), before);
}

struct AbsoluteRow {
    // x is lastX times the desktop width, divided by 65535, and y the same with the height; both
    // are truncated toward zero and not clamped.
    RECT desktop;
    LONG lastX, lastY;
    int32_t x, y;
};

TEST_F(WindowHookTest, AbsoluteReportsScaleOntoTheDesktopWithoutClamping) {
    UseRawMode();
    // 32767 x 1024 / 65535 = 511.98 gives 511; 70000 x 1024 / 65535 = 1093.8 gives 1093, beyond
    // the right edge; -100 x 768 / 65535 = -1.17 gives -1. The last desktop is 2304 wide, from
    // -1280 to 1024: 32768 x 2304 / 65535 = 1152.02 gives 1152, with no -1280 added.
    const AbsoluteRow rows[] = {
        {{0, 0, 1024, 768}, 0, 0, 0, 0},
        {{0, 0, 1024, 768}, 65535, 65535, 1024, 768},
        {{0, 0, 1024, 768}, 32768, 32768, 512, 384},
        {{0, 0, 1024, 768}, 32767, 32767, 511, 383},
        {{0, 0, 1024, 768}, 70000, -100, 1093, -1},  // truncation toward zero
        {{-1280, 0, 1024, 1024}, 32768, 16384, 1152, 256},  // the width counts, not the edges
    };
    for (const AbsoluteRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.lastX << ", " << row.lastY);
        desktop = row.desktop;
        Input(Report(kGunA, MOUSE_MOVE_ABSOLUTE, 0, row.lastX, row.lastY));
        EXPECT_EQ(playerSlots[0].rawX, row.x);
        EXPECT_EQ(playerSlots[0].rawY, row.y);
    }
}

#if defined(_WIN32) && defined(__i386__)
// The truncation must not depend on the FPU precision the game left set, and the hook must leave
// that precision as it found it.
TEST_F(WindowHookTest, AbsoluteScalingIsInDoubleWhateverPrecisionTheGameLeftInTheFpu) {
    UseRawMode();
    // 1024 x 65471 / 65535 is just below 1023: 1022 in double, 1023 if rounded to 24 bits.
    const unsigned precisions[] = {_PC_24, _PC_53, _PC_64};
    for (unsigned precision : precisions) {
        SCOPED_TRACE(testing::Message() << "precision control " << precision);
        const unsigned original = _controlfp(0, 0);
        _controlfp(precision, _MCW_PC);  // Direct3D games commonly leave 24 bits
        Input(Report(kGunA, MOUSE_MOVE_ABSOLUTE, 0, 65471, 65535));
        // Read right after the report, so it shows what the hook left in the control word.
        const unsigned during = _controlfp(0, 0);
        _controlfp(original, _MCW_PC);
        // 1024 x 65471 / 65535 = 1022.99998 truncates to 1022 in double; y is 65535 x 768 / 65535
        // = 768 exactly.
        EXPECT_EQ(playerSlots[0].rawX, 1022);
        EXPECT_EQ(playerSlots[0].rawY, 768);
        EXPECT_EQ(during & _MCW_PC, precision);  // the game's setting is restored
    }
}
#endif

TEST_F(WindowHookTest, RelativeReportsStopAtTheDesktopEdgesAndMoveBackAtOnce) {
    UseRawMode();
    struct Move {
        LONG dx, dy;
        int32_t x, y;
    };
    // Relative motion adds to the last raw point and clamps into 0 to width and 0 to height, edges
    // included, keeping no overshoot. From 0, 0: +10, +20 gives 10, 20; -15 would give -5 and
    // stops at 0; +5000 stops at 1024, so a following -1 gives 1023 at once. Even the largest
    // deltas land on the edges.
    const Move moves[] = {
        {10, 20, 10, 20},          {-15, 5, 0, 25},        {3, -40, 3, 0},
        {1, 1, 4, 1},              {5000, 300, 1024, 301}, {-1, 0, 1023, 301},
        {0, 9000, 1023, 768},      {0, -1, 1023, 767},     {INT32_MAX, INT32_MAX, 1024, 768},
        {INT32_MIN, INT32_MIN, 0, 0},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(testing::Message() << "move " << move.dx << ", " << move.dy);
        Input(Report(kGunA, MOUSE_MOVE_RELATIVE, 0, move.dx, move.dy));
        EXPECT_EQ(playerSlots[0].rawX, move.x);
        EXPECT_EQ(playerSlots[0].rawY, move.y);
    }
}

TEST_F(WindowHookTest, RelativeClampsRaiseNegativesBeforeLoweringToTheEdges) {
    // A desktop whose right edge is left of 0: the negative x is raised to 0, then lowered to it.
    UseRawMode();
    desktop = RECT{-800, -600, -10, -20};
    // From 0, 0 the move gives -5, -5, which is raised to 0, 0 and then lowered to the right edge
    // -10 and bottom edge -20.
    Input(Report(kGunA, MOUSE_MOVE_RELATIVE, 0, -5, -5));
    EXPECT_EQ(playerSlots[0].rawX, -10);
    EXPECT_EQ(playerSlots[0].rawY, -20);
}

TEST_F(WindowHookTest, WithoutHiddenSightEveryReportOfTheGunWritesItsAim) {
    UseRawMode();
    Input(Report(kGunA, MOUSE_MOVE_ABSOLUTE, 0, 32768, 32768));  // screen 512, 384
    EXPECT_EQ(aims.writes, 1);
    EXPECT_EQ(AimOf(0), (Aim{512 - kClientLeft, 384 - kClientTop}));
    // From 512, 384 the move of +8, -4 gives 520, 380, and this report writes the aim although it
    // only releases the left button.
    Input(Report(kGunA, MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_UP, 8, -4));
    EXPECT_EQ(aims.writes, 2);
    EXPECT_EQ(AimOf(0), (Aim{520 - kClientLeft, 380 - kClientTop}));
    EXPECT_EQ(AimOf(1), (Aim{kUnwritten, kUnwritten}));
}

TEST_F(WindowHookTest, WithHiddenSightOnlyALeftPressWritesTheAim) {
    UseRawMode();
    playerSlots[0].hideGunSight = 1;
    Input(Report(kGunA, MOUSE_MOVE_ABSOLUTE, 0, 32768, 32768));
    Input(Report(kGunA, MOUSE_MOVE_RELATIVE, RI_MOUSE_RIGHT_BUTTON_DOWN, 1, 1));
    // Neither a right press nor any release writes the aim while the sight is hidden.
    Input(Report(kGunA, MOUSE_MOVE_RELATIVE, RI_MOUSE_RIGHT_BUTTON_UP | RI_MOUSE_LEFT_BUTTON_UP, 1, 1));
    EXPECT_EQ(aims.writes, 0);
    EXPECT_EQ(AimOf(0), (Aim{kUnwritten, kUnwritten}));
    EXPECT_EQ(playerSlots[0].rawX, 514);  // the aim still moves

    // 512, 384 plus three moves of +1, +1 reaches 515, 387; the left press writes it.
    Input(Report(kGunA, MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_DOWN, 1, 1));
    EXPECT_EQ(aims.writes, 2);  // the report's own write and the trigger pull's
    EXPECT_EQ(AimOf(0), (Aim{515 - kClientLeft, 387 - kClientTop}));
}

TEST_F(WindowHookTest, ATriggerPullInAWindowedGameWritesTheSameClientPointTwice) {
    UseRawMode();
    // What memory holds as each write begins is the previous write's value.
    std::vector<Aim> heldAtEachWrite;
    aims.beforeWrite = [&] { heldAtEachWrite.push_back(AimOf(0)); };
    // Absolute 32768, 16384 on 1024 x 768 is 512, 192; with the left press in the same report both
    // the report and OnGunButton write the aim.
    Input(Report(kGunA, MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN, 32768, 16384));
    // Two writes: the report's first, then the trigger pull's.
    ASSERT_EQ(heldAtEachWrite.size(), 2u);
    const Aim client{512 - kClientLeft, 192 - kClientTop};
    EXPECT_EQ(heldAtEachWrite[1], client);  // the report's write, in screen coordinates
    EXPECT_EQ(AimOf(0), client);            // OnGunButton's write, in client coordinates
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
}

struct ButtonRow {
    const char* name;
    USHORT buttons;
    bool extra1Key;
    SlotState before;
    SlotState after;  // the aim is checked separately
};

TEST_F(WindowHookTest, RawButtonChangesBecomeGunButtons) {
    UseRawMode();
    constexpr uint32_t kTick = 100000;
    // In the order triggerHeld, reloadHeld, extra1Held, extra1Latched, extra2Held, lastReloadTick,
    // two more values and the aim; both start states have the earlier reload tick 5.
    const SlotState idle{0, 0, 0, 0, 0, 5, 0, 0, {}};
    const SlotState bothHeld{1, 1, 0, 0, 0, 5, 0, 0, {}};
    // A left press sets triggerHeld and clears the tick to 0; a right press sets reloadHeld and
    // stamps the fake clock's 100000. Both in one report set extra1Held and extra1Latched instead,
    // but only with an extra1 key; without one they make a plain trigger pull. A press and release
    // in one report leave nothing held.
    const ButtonRow rows[] = {
        {"left down", RI_MOUSE_LEFT_BUTTON_DOWN, true, idle, {1, 0, 0, 0, 0, 0, 0, 0, {}}},
        {"left up", RI_MOUSE_LEFT_BUTTON_UP, true, bothHeld, {0, 1, 0, 0, 0, 5, 0, 0, {}}},
        {"right down", RI_MOUSE_RIGHT_BUTTON_DOWN, true, idle, {0, 1, 0, 0, 0, kTick, 0, 0, {}}},
        {"right up", RI_MOUSE_RIGHT_BUTTON_UP, true, bothHeld, {1, 0, 0, 0, 0, 5, 0, 0, {}}},
        {"left and right down: one extra1 pull, no reload press",
         RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_RIGHT_BUTTON_DOWN, true, idle,
         {0, 0, 1, 1, 0, 0, 0, 0, {}}},
        {"left and right down without an extra1 key: a plain pull",
         RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_RIGHT_BUTTON_DOWN, false, idle,
         {1, 0, 0, 0, 0, 0, 0, 0, {}}},
        {"left down while right is held from an earlier report: not extra1",
         RI_MOUSE_LEFT_BUTTON_DOWN, true, {0, 1, 0, 0, 0, 5, 0, 0, {}},
         {1, 1, 0, 0, 0, 0, 0, 0, {}}},
        {"press and release in one report", RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_LEFT_BUTTON_UP,
         true, idle, {0, 0, 0, 0, 0, 0, 0, 0, {}}},
        {"both released", RI_MOUSE_LEFT_BUTTON_UP | RI_MOUSE_RIGHT_BUTTON_UP, true, bothHeld,
         {0, 0, 0, 0, 0, 5, 0, 0, {}}},
        {"middle, X and wheel bits are not looked at", 0x0010 | 0x0020 | 0x0040 | 0x0100 | 0x0400,
         true, idle, idle},
    };
    for (const ButtonRow& row : rows) {
        SCOPED_TRACE(row.name);
        PlayerSlot& slot = playerSlots[0];
        slot.triggerHeld = row.before.triggerHeld;
        slot.reloadHeld = row.before.reloadHeld;
        slot.extra1Held = row.before.extra1Held;
        slot.extra1Latched = row.before.extra1Latched;
        slot.extra2Held = row.before.extra2Held;
        slot.lastReloadTick = row.before.lastReloadTick;
        // The report moves 0, 0 relative, so the raw point stays at the origin in every row.
        slot.rawX = slot.rawY = 0;
        // Whether an extra1 key is set decides whether left and right together are an extra1 pull.
        slot.extra1Key = row.extra1Key ? kExtra1Key : 0;
        Input(Report(kGunA, MOUSE_MOVE_RELATIVE, row.buttons));
        SlotState after = StateOf(0);
        // The aim is blanked, so only the flags and the tick are compared.
        after.aim = {};
        EXPECT_EQ(after, row.after);
    }
}

TEST_F(WindowHookTest, ReportsGoToEveryPlayerWhoseDeviceSentThem) {
    UseRawMode();
    // Another device: nobody moves, the report still reaches the game.
    Input(Report(reinterpret_cast<HANDLE>(0xC0), MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_DOWN, 5, 5));
    EXPECT_EQ(StateOf(0), (SlotState{0, 0, 0, 0, 0, 0, 0, 0, {kUnwritten, kUnwritten}}));
    EXPECT_EQ(StateOf(1), (SlotState{0, 0, 0, 0, 0, 0, 0, 0, {kUnwritten, kUnwritten}}));
    EXPECT_EQ(passedOn.size(), 1u);

    // Player 2's gun moves player 2 only.
    Input(Report(kGunB, MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_DOWN, 7, 9));
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    EXPECT_EQ(playerSlots[1].triggerHeld, 1);
    EXPECT_EQ(AimOf(1), (Aim{7 - kClientLeft, 9 - kClientTop}));

    // Two players on one device both take its reports.
    playerSlots[0].rawDevice = kGunB;
    Input(Report(kGunB, MOUSE_MOVE_RELATIVE, RI_MOUSE_RIGHT_BUTTON_DOWN, 1, 1));
    EXPECT_EQ(playerSlots[0].reloadHeld, 1);
    EXPECT_EQ(playerSlots[1].reloadHeld, 1);
    EXPECT_EQ(playerSlots[0].rawX, 1);
    // Each slot keeps its own raw point: player 1 moves from 0 to 1, player 2 from 7 to 8.
    EXPECT_EQ(playerSlots[1].rawX, 8);
}

// A gun whose device was not found has none; reports without a device (what other programs
// inject) belong to no gun, and two such guns are not one device.
TEST_F(WindowHookTest, APlayerWithoutADeviceTakesNoReportNotEvenOneWithoutADevice) {
    UseRawMode();
    playerSlots[1].rawDevice = nullptr;
    // A report without a device and one from kGunB both go unread: player 2 has no device to
    // match, and player 1's is kGunA.
    for (HANDLE device : {HANDLE{}, kGunB}) {
        SCOPED_TRACE(testing::Message() << "report from device " << device);
        passedOn.clear();
        Input(Report(device, MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_DOWN, 3, 4));
        EXPECT_EQ(StateOf(0), (SlotState{0, 0, 0, 0, 0, 0, 0, 0, {kUnwritten, kUnwritten}}));
        EXPECT_EQ(StateOf(1), (SlotState{0, 0, 0, 0, 0, 0, 0, 0, {kUnwritten, kUnwritten}}));
        EXPECT_EQ(passedOn.size(), 1u);
    }
    playerSlots[0].rawDevice = nullptr;
    // Now neither player has a device; a report without one still matches neither, so no trigger
    // and no aim write.
    Input(Report(nullptr, MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_DOWN, 3, 4));
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    EXPECT_EQ(playerSlots[1].triggerHeld, 0);
    EXPECT_EQ(aims.writes, 0);
}

TEST_F(WindowHookTest, OnlyTheSlotsOfThePlayersInTheProfileAreRead) {
    UseRawMode();
    // With one player, player 2's slot is not read even though its own device sent the report.
    shimState.numPlayers = 1;
    Input(Report(kGunB, MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_DOWN, 3, 4));
    EXPECT_EQ(playerSlots[1].triggerHeld, 0);
    EXPECT_EQ(playerSlots[1].rawX, 0);
    EXPECT_EQ(aims.writes, 0);

    // A count of zero or below reads no slot at all, not even player 1's.
    for (int32_t numPlayers : {0, -1}) {
        SCOPED_TRACE(testing::Message() << "NumPlayers " << numPlayers);
        shimState.numPlayers = numPlayers;
        Input(Report(kGunA, MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_DOWN, 3, 4));
        EXPECT_EQ(playerSlots[0].triggerHeld, 0);
        EXPECT_EQ(playerSlots[0].rawX, 0);
        EXPECT_EQ(aims.writes, 0);
    }
}

// --- Both modes --------------------------------------------------------------------------------

TEST_F(WindowHookTest, NonClientPressesAreSwallowedWhetherTheLayerIsOnOrOff) {
    // Presses in the non-client area must answer 0 and never reach the game, in both modes and
    // with the layer on or off.
    const UINT presses[] = {WM_NCLBUTTONDOWN, WM_NCRBUTTONDOWN, WM_NCMBUTTONDOWN, WM_NCXBUTTONDOWN};
    for (int raw = 0; raw < 2; ++raw) {
        for (int enabled = 0; enabled < 2; ++enabled) {
            shimState.rawInputRegistered = raw;
            shimState.enabled = enabled;
            for (UINT message : presses) {
                SCOPED_TRACE(testing::Message() << "raw " << raw << ", enabled " << enabled
                                                << ", message " << message);
                EXPECT_EQ(Send(message, HTCAPTION, kAt_30_40), 0);
            }
        }
    }
    EXPECT_TRUE(passedOn.empty());
}

TEST_F(WindowHookTest, WithTheLayerOffEveryOtherMessageReachesTheGame) {
    const UINT messages[] = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                             WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP,     WM_XBUTTONDOWN,
                             WM_XBUTTONUP,   WM_MOUSEMOVE,   WM_INPUT,         WM_NCLBUTTONUP};
    for (int raw = 0; raw < 2; ++raw) {
        // UseRawMode only sets state, so the second pass sends the same messages in raw mode.
        if (raw) UseRawMode();
        // With the layer off every message, WM_INPUT included, goes on unchanged and no slot
        // moves.
        shimState.enabled = 0;
        for (UINT message : messages) {
            SCOPED_TRACE(testing::Message() << "raw " << raw << ", message " << message);
            PrepareSlots();
            const SlotState before[2] = {StateOf(0), StateOf(1)};
            passedOn.clear();
            EXPECT_EQ(Send(message, MK_RBUTTON, kAt_30_40), kGameResult);
            ExpectPassedOnOnce(message, MK_RBUTTON, kAt_30_40);
            EXPECT_EQ(StateOf(0), before[0]);
            EXPECT_EQ(StateOf(1), before[1]);
        }
    }
    EXPECT_TRUE(rawInputCalls.empty());  // reports are not read, so the raw aim stands still
}

// A message for a window other than the one found (a game that made a second window with the
// same procedure, say) goes to the procedure stored on that window.
TEST_F(WindowHookTest, PassingOnUsesTheProcedureStoredOnTheMessagesOwnWindow) {
    // kWindow is the found window, so a message for kOtherWindow checks that the stored procedure
    // is looked up on the message's own window.
    ASSERT_EQ(shimState.gameWindow.load(), kWindow);
    for (int enabled = 0; enabled < 2; ++enabled) {
        SCOPED_TRACE(testing::Message() << "enabled " << enabled);
        shimState.enabled = enabled;
        passedOn.clear();
        // With the layer on or off, the key goes on through kOtherWindowsProc to kOtherWindow.
        EXPECT_EQ(GameWindowProc(kOtherWindow, WM_KEYDOWN, 0x41, 7), kGameResult);
        ASSERT_EQ(passedOn.size(), 1u);
        EXPECT_EQ(passedOn[0].procedure, reinterpret_cast<WNDPROC>(kOtherWindowsProc));
        EXPECT_EQ(passedOn[0].window, kOtherWindow);
    }
}

// --- HookGameWindow ----------------------------------------------------------------------------

// The fakes act like one real window: SetWindowLongA swaps its procedure, SetPropA stores its
// property, and every call is logged in order. They may be called from two threads at once.
class HookGameWindowTest : public ShimTest {
protected:
    // A switch-mode profile naming the class and title that the faked search checks for. Each fake
    // logs its call, so a case can compare the order of searching, pinning, reading, storing and
    // swapping.
    void SetUp() override {
        ShimTest::SetUp();
        std::strcpy(shimState.windowClass, "GalleryClass");
        std::strcpy(shimState.windowTitle, "Gallery Title");
        std::strcpy(shimState.multiGun, "switch");
        // A wrong class or title is logged rather than failed, so it shows up in the compared
        // sequence; beforeFound lets a case hold a thread here.
        fakes().FindWindowA = [this](LPCSTR className, LPCSTR title) {
            Log("find");
            if (std::strcmp(className, "GalleryClass") != 0 || std::strcmp(title, "Gallery Title") != 0) {
                Log("find with the wrong class or title");
            }
            if (beforeFound) beforeFound();
            return found;
        };
        // Logs the flags and whether the address asked about is GameWindowProc's, so a case can
        // check which module is pinned and how.
        fakes().GetModuleHandleExA = [this](DWORD flags, LPCSTR address, HMODULE* module) {
            Log("module flags=" + std::to_string(flags) +
                (address == reinterpret_cast<LPCSTR>(&GameWindowProc) ? " of GameWindowProc" : ""));
            *module = kLibrary;
            return BOOL{1};
        };
        fakes().GetWindowLongA = [this](HWND window, int index) {
            Log("get " + Hex(window) + " " + std::to_string(index));
            // Stands for the game changing its own procedure around the hook's read.
            if (procedureChangesAfterItIsRead) procedure = kChangedProc;
            return procedure.load();
        };
        fakes().SetWindowLongA = [this](HWND window, int index, LONG value) {
            Log("swap " + Hex(window) + " " + std::to_string(index) + " " +
                (value == GameWindowProcWord() ? std::string("GameWindowProc") : Hex(value)));
            // exchange answers the procedure replaced, as SetWindowLongA does, and stays atomic
            // when two threads swap.
            return procedure.exchange(value);
        };
        fakes().SetPropA = [this](HWND window, LPCSTR name, HANDLE data) {
            Log("property " + Hex(window) + " " + name + " " + Hex(data));
            property = data;
            return BOOL{1};
        };
    }
    // Stands in the guarded registration: it must be handed the bound function, logs the first
    // device with count and size, and answers result, or FALSE with faulted set when faults is
    // true.
    void Register(BOOL result, BOOL faults) {
        realLibrary.RegisterRawInputDevices = &UnusedRegister;
        fakes().RegisterRawInputDevicesGuarded =
            [this, result, faults](BOOL(WINAPI * fn)(PCRAWINPUTDEVICE, UINT, UINT),
                                   PCRAWINPUTDEVICE devices, UINT count, UINT size, BOOL* faulted) {
                EXPECT_EQ(fn, &UnusedRegister);
                registrations.push_back({count > 0 ? devices[0] : RAWINPUTDEVICE{}, count, size});
                // A fault is reported as a failed registration; `faulted` only tells them apart.
                if (faulted != nullptr) *faulted = faults;
                return faults ? FALSE : result;
            };
    }
    // Bound as RegisterRawInputDevices so that a call that bypasses the guard fails the case.
    static BOOL WINAPI UnusedRegister(PCRAWINPUTDEVICE, UINT, UINT) {
        ADD_FAILURE() << "called past the guard";
        return TRUE;
    }
    // GameWindowProc's address as the 32-bit value SetWindowLongA takes, so it can be recognised
    // in the log and in procedure.
    static LONG GameWindowProcWord() {
        return static_cast<LONG>(reinterpret_cast<uintptr_t>(&GameWindowProc));
    }
    // Formats a pointer or handle as 0x and hex digits for the log.
    template <typename T>
    static std::string Hex(T value) {
        char text[24];
        std::snprintf(text, sizeof text, "0x%lx",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(value)));
        return text;
    }
    // A LONG goes through ULONG first, so a negative value prints as its 32-bit pattern instead of
    // sign-extended to a pointer's width.
    static std::string Hex(LONG value) { return Hex(reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<ULONG>(value)))); }
    // Locked because two threads log at once in the race case.
    void Log(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
    // The calls that subclass the window, in order, from the first property or swap on.
    std::vector<std::string> SubclassCalls() {
        std::vector<std::string> subclass;
        for (const std::string& call : calls) {
            // rfind at position 0 is a prefix test; searches and module lookups are left out.
            if (call.rfind("property", 0) == 0 || call.rfind("swap", 0) == 0 || call.rfind("get", 0) == 0) {
                subclass.push_back(call);
            }
        }
        return subclass;
    }

    struct Registration {
        RAWINPUTDEVICE device;
        UINT count, size;
    };
    // Two distinct procedure values: the window's at the start, and the one the game changes to.
    static constexpr LONG kPreviousProc = 0x00401230;
    static constexpr LONG kChangedProc = 0x00405670;
    // The module every faked self lookup answers.
    const HMODULE kLibrary = reinterpret_cast<HMODULE>(0x10000000);
    // What FindWindowA answers; null means the window is not up yet.
    HWND found = nullptr;
    std::function<void()> beforeFound;
    bool procedureChangesAfterItIsRead = false;
    std::atomic<LONG> procedure{kPreviousProc};  // the window's procedure
    HANDLE property = nullptr;                   // its "lpOriginalWindowProc"
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<Registration> registrations;
};

TEST_F(HookGameWindowTest, AWindowNotFoundYetChangesNothing) {
    shimState.rawInputRegistered = 1;
    HookGameWindow();
    EXPECT_EQ(calls, std::vector<std::string>{"find"});  // nothing subclassed, the library not pinned
    EXPECT_EQ(shimState.gameWindow.load(), nullptr);
    // Not finding the window leaves the raw registration flag as it was.
    EXPECT_EQ(shimState.rawInputRegistered.load(), 1);
}

// The library is pinned before its procedure goes on the window, and the game's procedure is on
// the window as a property before it is replaced: no message ever finds no procedure to pass to.
TEST_F(HookGameWindowTest, PinsTheLibraryAndStoresTheGamesProcedureBeforeReplacingIt) {
    found = kWindow;
    shimState.rawInputRegistered = 1;  // switch mode leaves it as it is
    HookGameWindow();
    EXPECT_EQ(shimState.gameWindow.load(), kWindow);
    // The pin names GameWindowProc's own address, so the module that holds the procedure is the
    // one kept loaded.
    const std::string pin =
        "module flags=" +
        std::to_string(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN) +
        " of GameWindowProc";
    const std::string window = Hex(kWindow);
    // The property holds the value read, kPreviousProc, before the swap puts GameWindowProc on the
    // window.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "find", pin, "get " + window + " " + std::to_string(GWL_WNDPROC),
                         "property " + window + " lpOriginalWindowProc " + Hex(kPreviousProc),
                         "swap " + window + " " + std::to_string(GWL_WNDPROC) + " GameWindowProc"}));
    EXPECT_EQ(procedure.load(), GameWindowProcWord());
    EXPECT_EQ(property, reinterpret_cast<HANDLE>(uintptr_t{kPreviousProc}));
    // Switch mode registers nothing, so the flag set earlier stays 1.
    EXPECT_EQ(shimState.rawInputRegistered.load(), 1);
}

// Should the game change its procedure between our read and our swap, the procedure actually
// replaced is the one kept.
TEST_F(HookGameWindowTest, KeepsTheProcedureActuallyReplaced) {
    found = kWindow;
    procedureChangesAfterItIsRead = true;
    HookGameWindow();
    EXPECT_EQ(procedure.load(), GameWindowProcWord());
    // The property ends up holding kChangedProc, the value the swap handed back.
    EXPECT_EQ(property, reinterpret_cast<HANDLE>(uintptr_t{kChangedProc}));
}

// Two threads that find the window at the same moment (start-up and a keyboard poll): one of them
// subclasses it, and the procedure kept is the game's, never GameWindowProc itself.
TEST_F(HookGameWindowTest, TwoThreadsFindingTheWindowAtOnceSubclassItOnce) {
    found = kWindow;
    std::mutex gate;
    std::condition_variable bothIn;
    int inside = 0;
    bool timedOut = false;
    // Each thread waits inside FindWindowA until the other is there too, for up to 10 seconds, so
    // both have found the window before either subclasses it.
    beforeFound = [&] {
        std::unique_lock<std::mutex> lock(gate);
        ++inside;
        bothIn.notify_all();
        if (!bothIn.wait_for(lock, std::chrono::seconds(10), [&] { return inside >= 2; })) {
            timedOut = true;
        }
    };
    std::thread first([] { HookGameWindow(); });
    std::thread second([] { HookGameWindow(); });
    first.join();
    second.join();
    EXPECT_FALSE(timedOut) << "the two threads did not meet in FindWindowA";

    int swaps = 0;
    for (const std::string& call : calls) swaps += call.rfind("swap", 0) == 0;
    // Exactly one swap, and the property still holds the game's kPreviousProc.
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(shimState.gameWindow.load(), kWindow);
    EXPECT_EQ(procedure.load(), GameWindowProcWord());
    EXPECT_EQ(property, reinterpret_cast<HANDLE>(uintptr_t{kPreviousProc}));
}

// Once a window is hooked, a later search (say, for a window the game made anew) hooks nothing.
TEST_F(HookGameWindowTest, AHookedWindowIsNeverReplaced) {
    found = kWindow;
    HookGameWindow();
    found = kOtherWindow;
    // The log is cleared first, so SubclassCalls shows the second call read, stored and swapped
    // nothing.
    calls.clear();
    HookGameWindow();
    EXPECT_EQ(shimState.gameWindow.load(), kWindow);
    EXPECT_TRUE(SubclassCalls().empty());
}

TEST_F(HookGameWindowTest, RawModeRegistersTheWindowForAllMice) {
    found = kWindow;
    std::strcpy(shimState.multiGun, "raw");
    Register(TRUE, FALSE);
    HookGameWindow();
    ASSERT_EQ(registrations.size(), 1u);
    const Registration& r = registrations[0];
    // One registration entry, aimed at the found window, with the size of one RAWINPUTDEVICE; the
    // flags are compared as the exact value the hook passes.
    EXPECT_EQ(r.device.usUsagePage, 1);
    EXPECT_EQ(r.device.usUsage, 2);
    EXPECT_EQ(r.device.dwFlags, 0x130u);
    EXPECT_EQ(r.device.hwndTarget, kWindow);
    EXPECT_EQ(r.count, 1u);
    EXPECT_EQ(r.size, sizeof(RAWINPUTDEVICE));
#ifdef _WIN32
    EXPECT_EQ(r.size, 12u);
#endif
    EXPECT_EQ(shimState.rawInputRegistered.load(), 1);
    // The window is subclassed as well as registered.
    EXPECT_EQ(procedure.load(), GameWindowProcWord());
}

TEST_F(HookGameWindowTest, AFailedOrFaultingRegistrationLeavesSwitchMode) {
    struct Row {
        const char* name;
        BOOL result, faults;
    };
    const Row rows[] = {{"fails", FALSE, FALSE}, {"faults", FALSE, TRUE}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts over: no window hooked, raw asked for, the flag set and the game's
        // procedure back on the window.
        shimState.gameWindow = nullptr;
        found = kWindow;
        std::strcpy(shimState.multiGun, "raw");
        shimState.rawInputRegistered = 1;
        procedure = kPreviousProc;
        Register(row.result, row.faults);
        HookGameWindow();
        // A failure or a fault clears the flag, so the hook goes on in switch mode, and the window
        // is hooked all the same.
        EXPECT_EQ(shimState.rawInputRegistered.load(), 0);
        EXPECT_EQ(shimState.gameWindow.load(), kWindow);
        EXPECT_EQ(procedure.load(), GameWindowProcWord());
    }
}

TEST_F(HookGameWindowTest, NoRegistrationWithoutTheFunctionOrForAnotherSpellingOfRaw) {
    // Only the exact lower-case raw asks for registration; other cases, a trailing space, switch
    // and the empty string do not.
    const char* modes[] = {"raw", "Raw", "RAW", "raw ", "switch", ""};
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        shimState.gameWindow = nullptr;
        found = kWindow;
        std::strcpy(shimState.multiGun, mode);
        // "raw" without a bound function; the other spellings with one that must not be used.
        realLibrary.RegisterRawInputDevices =
            std::strcmp(mode, "raw") == 0 ? nullptr : &UnusedRegister;
        HookGameWindow();
        EXPECT_EQ(shimState.rawInputRegistered.load(), 0);
    }
}

// A profile without players reads no gun, so it does not register: the registration's lack of
// legacy mouse messages would keep every click from the game.
TEST_F(HookGameWindowTest, RawModeWithoutPlayersDoesNotRegister) {
    for (int32_t numPlayers : {0, -1}) {
        SCOPED_TRACE(testing::Message() << "NumPlayers " << numPlayers);
        shimState.gameWindow = nullptr;
        found = kWindow;
        std::strcpy(shimState.multiGun, "raw");
        shimState.numPlayers = numPlayers;
        Register(TRUE, FALSE);
        HookGameWindow();
        // Nothing is registered and the flag stays 0, yet the window is still subclassed.
        EXPECT_TRUE(registrations.empty());
        EXPECT_EQ(shimState.rawInputRegistered.load(), 0);
        EXPECT_EQ(procedure.load(), GameWindowProcWord());
    }
}

}  // namespace
