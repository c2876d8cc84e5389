// A gun read from a Linux input device behaves as the same gun would as a Raw Input mouse: each
// story is played once as Raw Input reports through the game window and once as the device's event
// records, and both must leave the players' slots and aims alike.
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "event_records.h"
#include "fake_aim_targets.h"
#include "input_event_decoder.h"
#include "linux_gun.h"
#include "shim_test.h"
#include "slot_state.h"
#include "window_hook.h"

namespace {

using namespace linux_input;
using fake::Aim;
using namespace fake;

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
const HWND kDesktop = reinterpret_cast<HWND>(0x2000);
const HANDLE kGun[2] = {reinterpret_cast<HANDLE>(0xA0), reinterpret_cast<HANDLE>(0xB0)};
constexpr LPARAM kInputHandle = 0x5150;

// A gun that reports 0..65535, so that its values are a Raw Input report's own.
const Bytes kFullRangeGun = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01,  // Generic Desktop, Mouse, Collection (Application)
    0x09, 0x30, 0x09, 0x31,              //   Usage (X), Usage (Y)
    0x15, 0x00, 0x27, 0xFF, 0xFF, 0x00, 0x00,  // Logical 0..65535
    0x75, 0x10, 0x95, 0x02, 0x81, 0x02,  //   16 bits x 2, Input (Data, Variable, Absolute)
    0xC0,
};

using fake::SlotState;

RAWINPUT report;
UINT WINAPI FakeGetRawInputData(HRAWINPUT, UINT, LPVOID data, PUINT, UINT) {
    std::memcpy(data, &report, sizeof report);
    return sizeof report;
}

// One step of a story: the Raw Input report and the device's records that say the same.
struct Step {
    USHORT usFlags;
    USHORT buttons;
    LONG x, y;
    std::vector<Event> events;
};

struct Story {
    const char* name;
    std::vector<Step> steps;
};

constexpr USHORT kAbsolute = MOUSE_MOVE_ABSOLUTE;
constexpr USHORT kLeftDown = RI_MOUSE_LEFT_BUTTON_DOWN;
constexpr USHORT kLeftUp = RI_MOUSE_LEFT_BUTTON_UP;
constexpr USHORT kRightDown = RI_MOUSE_RIGHT_BUTTON_DOWN;
constexpr USHORT kRightUp = RI_MOUSE_RIGHT_BUTTON_UP;

const Story kStories[] = {
    {"aim, pull and release",
     {{kAbsolute, 0, 32768, 16384, {AbsX(32768), AbsY(16384), Syn()}},
      {kAbsolute, kLeftDown, 40000, 16384, {AbsX(40000), Trigger(1), Syn()}},
      {kAbsolute, kLeftUp, 40000, 16384, {Trigger(0), Syn()}}}},
    {"the aim at both ends of the scale",
     {{kAbsolute, kLeftDown, 0, 65535, {AbsX(0), AbsY(65535), Trigger(1), Syn()}},
      {kAbsolute, kLeftUp, 65535, 0, {AbsX(65535), AbsY(0), Trigger(0), Syn()}}}},
    // Reload held from an earlier report: the pull is a plain one, as in raw mode.
    {"reload held, then a pull",
     {{kAbsolute, kRightDown, 100, 200, {AbsX(100), AbsY(200), Reload(1), Syn()}},
      {kAbsolute, kLeftDown, 100, 200, {Trigger(1), Syn()}},
      {kAbsolute, kLeftUp | kRightUp, 100, 200, {Trigger(0), Reload(0), Syn()}}}},
    // Reload and trigger in one report: the extra1 gesture.
    {"reload and trigger at once",
     {{kAbsolute, kLeftDown | kRightDown, 5000, 6000,
       {AbsX(5000), AbsY(6000), Reload(1), Trigger(1), Syn()}},
      {kAbsolute, kRightUp, 5000, 6000, {Reload(0), Syn()}},
      {kAbsolute, kLeftUp, 5000, 6000, {Trigger(0), Syn()}},
      {kAbsolute, kRightDown, 5000, 6000, {Reload(1), Syn()}},
      {kAbsolute, kRightUp, 5000, 6000, {Reload(0), Syn()}}}},
    {"two quick reloads",
     {{kAbsolute, kRightDown, 1, 2, {AbsX(1), AbsY(2), Reload(1), Syn()}},
      {kAbsolute, kRightUp, 1, 2, {Reload(0), Syn()}},
      {kAbsolute, kRightDown, 1, 2, {Reload(1), Syn()}}}},
    {"a click inside one report",
     {{kAbsolute, kLeftDown | kLeftUp, 300, 400, {AbsX(300), AbsY(400), Trigger(1), Trigger(0), Syn()}}}},
    // Relative moves stop at the desktop's edges and move back from there at once.
    {"relative moves",
     {{0, 0, -50, 30, {RelX(-50), RelY(30), Syn()}},
      {0, kLeftDown, 5000, 0, {RelX(5000), Trigger(1), Syn()}},
      {0, kLeftUp, -10, -10000, {RelX(-4), RelX(-6), RelY(-10000), Trigger(0), Syn()}}}},
};

class LinuxGunTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        aims.Install(fakes(), kWindow);
        fakes().GetPropA = [](HWND, LPCSTR) { return HANDLE{}; };
        fakes().CallWindowProcA = [](WNDPROC, HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; };
        fakes().GetTickCount = [this] { return now; };
        fakes().GetDesktopWindow = [] { return kDesktop; };
        fakes().GetWindowRect = [](HWND, LPRECT rect) {
            *rect = RECT{0, 0, 1024, 768};
            return BOOL{1};
        };
        shimState.rawInputRegistered = 1;
        realLibrary.GetRawInputData = &FakeGetRawInputData;
        for (int player = 0; player < 2; ++player) {
            playerSlots[player].rawDevice = kGun[player];
            playerSlots[player].extra1Key = 0x30;
            playerSlots[player].extra2Key = 0x31;
        }
    }

    void ResetSlots(int32_t hideGunSight) {
        for (int player = 0; player < 2; ++player) {
            PlayerSlot& s = playerSlots[player];
            s.triggerHeld = s.reloadHeld = s.extra1Held = s.extra2Held = 0;
            s.extra1Latched = 0;
            s.lastReloadTick = 0;
            s.rawX = 512;
            s.rawY = 384;
            s.hideGunSight = hideGunSight;
            StartLinuxGun(player, kFullRangeGun.data(), kFullRangeGun.size());
        }
        aims.Clear();
        now = 100000;
    }

    void PlayAsRawInput(int32_t player, const Story& story) {
        for (const Step& step : story.steps) {
            report = {};
            report.header.dwType = RIM_TYPEMOUSE;
            report.header.hDevice = kGun[player];
            report.data.mouse.usFlags = step.usFlags;
            report.data.mouse.usButtonFlags = step.buttons;
            report.data.mouse.lLastX = step.x;
            report.data.mouse.lLastY = step.y;
            GameWindowProc(kWindow, WM_INPUT, 0, kInputHandle);
            now += 100;
        }
    }

    void PlayAsDevice(int32_t player, const Story& story) {
        for (const Step& step : story.steps) {
            const Bytes bytes = Read(step.events);
            FeedLinuxGun(player, bytes.data(), bytes.size());
            now += 100;
        }
    }

    SlotState StateOf(int player) const { return fake::SlotStateOf(player, aims); }
    // The aim as stored for a point on the screen.
    static Aim ClientAim(int32_t x, int32_t y) {
        return {x - fake::AimTargets::kClientLeft, y - fake::AimTargets::kClientTop};
    }

    fake::AimTargets aims;
    DWORD now = 100000;
};

TEST_F(LinuxGunTest, ADevicesGunActsAsTheSameRawInputGun) {
    for (const Story& story : kStories) {
        for (int32_t hideGunSight = 0; hideGunSight <= 1; ++hideGunSight) {
            for (int32_t player = 0; player < 2; ++player) {
                SCOPED_TRACE(::testing::Message() << story.name << ", player " << player + 1
                                                  << ", hideGunSight " << hideGunSight);
                ResetSlots(hideGunSight);
                PlayAsRawInput(player, story);
                const SlotState raw[2] = {StateOf(0), StateOf(1)};
                ResetSlots(hideGunSight);
                PlayAsDevice(player, story);
                EXPECT_EQ(StateOf(0), raw[0]);
                EXPECT_EQ(StateOf(1), raw[1]);
            }
        }
    }
}

// A gun whose range is 0..32767, known from its descriptor or assumed without one, aims where a
// Raw Input report of the same point would: its middle is the desktop's middle.
TEST_F(LinuxGunTest, AnAbsoluteGunsRangeIsScaledOntoTheDesktop) {
    const Bytes halfRangeGun = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
                                0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02, 0xC0};
    const Bytes middle = Read({AbsX(16384), AbsY(32767), Syn()});
    for (bool descriptor : {true, false}) {
        SCOPED_TRACE(descriptor ? "from its descriptor" : "without a descriptor");
        ResetSlots(0);
        StartLinuxGun(0, descriptor ? halfRangeGun.data() : nullptr,
                      descriptor ? halfRangeGun.size() : 0);
        FeedLinuxGun(0, middle.data(), middle.size());
        // 16384 of 32767 is 32769 of 65535: 512.0078 of 1024 pixels.
        EXPECT_EQ(playerSlots[0].rawX, 512);
        EXPECT_EQ(playerSlots[0].rawY, 768);
    }
}

// The kernel sends only the axes that changed, so a gun just opened may report one axis long before
// the other: that axis moves the aim at once, and the other stays where the aim was (never at 0, a
// point the gun did not report), whether the aim came from an earlier reading or is the slot's first.
TEST_F(LinuxGunTest, AnAxisMovesTheAimAsSoonAsItIsKnownAndTheOtherStays) {
    const struct {
        const char* name;
        int32_t x, y;  // the player's aim before the gun reports
    } starts[] = {{"aimed before (the gun plugged in again)", 300, 600}, {"never aimed", 0, 0}};
    for (const auto& start : starts) {
        for (int32_t hideGunSight = 0; hideGunSight <= 1; ++hideGunSight) {
            SCOPED_TRACE(::testing::Message() << start.name << ", hideGunSight " << hideGunSight);
            ResetSlots(hideGunSight);
            playerSlots[0].rawX = start.x;
            playerSlots[0].rawY = start.y;
            const Bytes xOnly = Read({AbsX(49152), Syn()});
            FeedLinuxGun(0, xOnly.data(), xOnly.size());
            EXPECT_EQ(playerSlots[0].rawX, 768);
            EXPECT_EQ(playerSlots[0].rawY, start.y);
            if (hideGunSight == 0) {
                EXPECT_EQ(StateOf(0).aim, ClientAim(768, start.y));
            }
            // A pull before the other axis comes aims where the gun is known to point.
            const Bytes pull = Read({Trigger(1), Syn()});
            FeedLinuxGun(0, pull.data(), pull.size());
            EXPECT_EQ(StateOf(0).aim, ClientAim(768, start.y));
            const Bytes yOnly = Read({AbsY(16384), Trigger(0), Syn()});
            FeedLinuxGun(0, yOnly.data(), yOnly.size());
            EXPECT_EQ(playerSlots[0].rawX, 768);
            EXPECT_EQ(playerSlots[0].rawY, 192);
        }
    }
}

TEST_F(LinuxGunTest, WhileTheLayerIsOffFramesChangeNothing) {
    ResetSlots(0);
    const Bytes pull = Read({AbsX(100), AbsY(100), Trigger(1), Syn()});
    const Bytes release = Read({Trigger(0), Syn()});
    shimState.enabled = 0;
    FeedLinuxGun(0, pull.data(), pull.size());
    EXPECT_EQ(StateOf(0), (SlotState{0, 0, 0, 0, 0, 0, 512, 384, fake::AimTargets::kUnwrittenAim}));
    // Back on, the gun's own state carries on: its release is a release.
    shimState.enabled = 1;
    playerSlots[0].triggerHeld = 1;
    FeedLinuxGun(0, release.data(), release.size());
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
}

// Buttons held when F12 turns the layer off are let go when the gun lets go of them, released or
// unplugged: no key stays down once the layer is back. The aim stays where it was.
TEST_F(LinuxGunTest, WhileTheLayerIsOffReleasesStillLetGo) {
    const Bytes hold = Read({AbsX(100), AbsY(100), Reload(1), Syn(), Trigger(1), Syn()});
    const Bytes release = Read({AbsX(900), AbsY(900), Trigger(0), Reload(0), Syn()});
    for (bool unplugged : {false, true}) {
        SCOPED_TRACE(unplugged ? "unplugged" : "released");
        ResetSlots(0);
        FeedLinuxGun(1, hold.data(), hold.size());
        ASSERT_EQ(playerSlots[1].triggerHeld, 1);
        ASSERT_EQ(playerSlots[1].reloadHeld, 1);
        const SlotState held = StateOf(1);
        shimState.enabled = 0;
        if (unplugged) {
            StopLinuxGun(1);
        } else {
            FeedLinuxGun(1, release.data(), release.size());
        }
        SlotState expected = held;
        expected.triggerHeld = expected.reloadHeld = 0;
        EXPECT_EQ(StateOf(1), expected);
        shimState.enabled = 1;
    }
}

TEST_F(LinuxGunTest, OnlyPlayersInUseAreFed) {
    ResetSlots(0);
    shimState.numPlayers = 1;
    const Bytes pull = Read({AbsX(100), AbsY(100), Trigger(1), Syn()});
    FeedLinuxGun(1, pull.data(), pull.size());
    FeedLinuxGun(2, pull.data(), pull.size());
    FeedLinuxGun(-1, pull.data(), pull.size());
    EXPECT_EQ(StateOf(1).triggerHeld, 0);
    EXPECT_EQ(StateOf(1).aim, fake::AimTargets::kUnwrittenAim);
}

// Unplugged with the trigger and reload held: both are let go; plugged in again, it reads afresh.
TEST_F(LinuxGunTest, AGunThatGoesAwayLetsGoOfItsButtons) {
    ResetSlots(0);
    const Bytes hold = Read({AbsX(100), AbsY(100), Reload(1), Syn(), Trigger(1), Syn()});
    FeedLinuxGun(1, hold.data(), hold.size());
    ASSERT_EQ(playerSlots[1].triggerHeld, 1);
    ASSERT_EQ(playerSlots[1].reloadHeld, 1);
    StopLinuxGun(1);
    EXPECT_EQ(playerSlots[1].triggerHeld, 0);
    EXPECT_EQ(playerSlots[1].reloadHeld, 0);
    StopLinuxGun(1);

    StartLinuxGun(1, nullptr, 0);
    const Bytes pull = Read({Trigger(1), Syn()});
    FeedLinuxGun(1, pull.data(), pull.size());
    EXPECT_EQ(playerSlots[1].triggerHeld, 1);
}

// The frames of the reads taken at one poll that only move are one move: nothing is reported
// until ApplyLinuxGunMove, which moves the aim once, to where the last frame put it.
TEST_F(LinuxGunTest, FramesThatOnlyMoveAreOneReportAtTheLastPosition) {
    ResetSlots(0);
    int desktopAsked = 0;
    fakes().GetWindowRect = [&desktopAsked](HWND, LPRECT rect) {
        ++desktopAsked;
        *rect = RECT{0, 0, 1024, 768};
        return BOOL{1};
    };
    const Bytes first = Read({AbsX(100), AbsY(200), Syn(), AbsX(300), Syn()});
    const Bytes second = Read({AbsY(65535), Syn(), AbsX(65535), AbsY(32768), Syn()});
    GatherLinuxGunRead(0, first.data(), first.size());
    GatherLinuxGunRead(0, second.data(), second.size());
    EXPECT_EQ(aims.writes, 0);
    EXPECT_EQ(desktopAsked, 0);
    ApplyLinuxGunMove(0);
    EXPECT_EQ(aims.writes, 1);
    EXPECT_EQ(desktopAsked, 1);
    EXPECT_EQ(playerSlots[0].rawX, 1024);
    EXPECT_EQ(playerSlots[0].rawY, 384);
    ApplyLinuxGunMove(0);
    EXPECT_EQ(aims.writes, 1) << "nothing more to apply";
}

// Relative moves are summed into one, which stops at the desktop's edges once.
TEST_F(LinuxGunTest, RelativeMovesAreSummedIntoOne) {
    ResetSlots(0);
    const Bytes moves = Read({RelX(-50), RelY(30), Syn(), RelX(20), Syn(), RelY(-10), Syn()});
    GatherLinuxGunRead(0, moves.data(), moves.size());
    ApplyLinuxGunMove(0);
    EXPECT_EQ(aims.writes, 1);
    EXPECT_EQ(playerSlots[0].rawX, 512 - 30);
    EXPECT_EQ(playerSlots[0].rawY, 384 + 20);
}

// A press or release goes through at its own frame, with the aim where every frame before it
// left it; the frames after it are a move of their own.
TEST_F(LinuxGunTest, AButtonChangeCarriesTheMovesBeforeIt) {
    for (bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative" : "absolute");
        ResetSlots(1);  // the aim is written at a pull only
        std::vector<int32_t> pulls;
        aims.beforeWrite = [&pulls] { pulls.push_back(playerSlots[0].rawX); };
        const Bytes burst =
            relative ? Read({RelX(10), Syn(), RelX(10), Syn(), Trigger(1), Syn(), RelX(100), Syn()})
                     : Read({AbsX(32768), Syn(), AbsX(49152), Syn(), Trigger(1), Syn(), AbsX(65535), Syn()});
        GatherLinuxGunRead(0, burst.data(), burst.size());
        EXPECT_EQ(playerSlots[0].triggerHeld, 1);
        // The pull writes the aim twice (with its report, and as the pull's own), both there.
        const int32_t pulled = relative ? 532 : 768;
        EXPECT_EQ(pulls, (std::vector<int32_t>{pulled, pulled}));
        ApplyLinuxGunMove(0);
        EXPECT_EQ(playerSlots[0].rawX, relative ? 632 : 1024);
        aims.beforeWrite = nullptr;
    }
}

// A move gathered while the layer is on is dropped when it goes off before the move is applied;
// one gathered while it is off is never applied.
TEST_F(LinuxGunTest, AMoveIsNotAppliedWhileTheLayerIsOff) {
    ResetSlots(0);
    const Bytes move = Read({AbsX(100), AbsY(100), Syn()});
    shimState.enabled = 0;
    GatherLinuxGunRead(0, move.data(), move.size());
    shimState.enabled = 1;
    ApplyLinuxGunMove(0);
    EXPECT_EQ(StateOf(0), (SlotState{0, 0, 0, 0, 0, 0, 512, 384, fake::AimTargets::kUnwrittenAim}));
    GatherLinuxGunRead(0, move.data(), move.size());
    shimState.enabled = 0;
    ApplyLinuxGunMove(0);
    shimState.enabled = 1;
    EXPECT_EQ(StateOf(0).aim, fake::AimTargets::kUnwrittenAim);
}

// A gun that goes away with a move gathered moves the aim there before it lets go.
TEST_F(LinuxGunTest, AGunThatGoesAwayAppliesItsMoveFirst) {
    ResetSlots(0);
    const Bytes hold = Read({AbsX(0), AbsY(0), Trigger(1), Syn(), AbsX(65535), AbsY(65535), Syn()});
    GatherLinuxGunRead(0, hold.data(), hold.size());
    StopLinuxGun(0);
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    EXPECT_EQ(playerSlots[0].rawX, 1024);
    EXPECT_EQ(playerSlots[0].rawY, 768);
}

}  // namespace
