/*
 * Drives the gun-button handlers OnGunButton and OnOffscreenPull with scripted events and checks
 * the per-player flags they leave in playerSlots. Each sequence sets its extra1 and extra2 keys
 * and is then replayed one step at a time. For each step the fake tick counter is set to the
 * step's tick, the event goes through Send, and the slot's flags, gathered by FlagsOf, are
 * compared with the step's expected row. Separate tests check that a plain reload stores the
 * second of two counter readings, that only trigger presses write the aim into fake game memory,
 * and that the aim is written before the pull's flag is raised.
 */
#include <cstdint>
#include <deque>
#include <ostream>
#include <vector>

#include "fake_aim_targets.h"
#include "fake_game_memory.h"
#include "gun_buttons.h"
#include "shim_test.h"

namespace {

enum class Event {
    TriggerDown,
    TriggerDownWithReload,  // trigger pulled while the same gun's reload button is down
    TriggerUp,
    ReloadDown,
    ReloadUp,
    OtherButtonDown,
    OtherButtonUp,
    OffscreenPull,  // a trigger pull aimed off the picture, with off-screen reload on
};

// Holds the six slot fields under test in the order the table rows list them, so a row like {0, 1,
// 1, 0, 0, 1300} reads trigger, reload, extra1, latched, extra2, lastReloadTick.
struct Flags {
    int32_t trigger, reload, extra1, latched, extra2;
    uint32_t lastReloadTick;
};

// Field-wise equality and the printer below let EXPECT_EQ compare whole rows and show both sides
// on a mismatch.
bool operator==(const Flags& a, const Flags& b) {
    return a.trigger == b.trigger && a.reload == b.reload && a.extra1 == b.extra1 &&
           a.latched == b.latched && a.extra2 == b.extra2 && a.lastReloadTick == b.lastReloadTick;
}
std::ostream& operator<<(std::ostream& out, const Flags& f) {
    return out << "{trigger " << f.trigger << ", reload " << f.reload << ", extra1 " << f.extra1
               << ", latched " << f.latched << ", extra2 " << f.extra2 << ", lastReloadTick "
               << f.lastReloadTick << "}";
}

struct Step {
    Event event;
    DWORD tick;  // the tick counter during this event
    // Expected flags of the tested slot once this step's event has been handled.
    Flags after;
};

struct Sequence {
    const char* name;
    // Keys stored in the slot before the run, with 0 leaving the feature off: with extra2Key 0,
    // quick reload presses stay plain, and with extra1Key 0, a trigger pulled with reload held is
    // a plain pull.
    int32_t extra1Key;
    int32_t extra2Key;
    std::vector<Step> steps;
};

// Makes gtest print only the sequence name for a parameter instead of the struct's raw bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

constexpr Flags kIdle{0, 0, 0, 0, 0, 0};
// 256 ticks below the wrap of the 32-bit counter, so by unsigned subtraction a press here and one
// at 0x8F are 0x100 + 0x8F = 399 apart, and one at 0x90 is exactly 400 apart.
constexpr DWORD kNearWrap = 0xFFFFFF00u;

// Rows encode the rules. A reload press less than 400 ticks after the stored lastReloadTick
// becomes extra2 when an extra2 key is set, and it zeroes the tick. A trigger press zeroes it too.
// A trigger pulled with reload held starts extra1 and latches it; the reload release drops the
// latch, and the next release ends extra1. An off-screen pull acts as a reload press until its
// trigger release.
const Sequence kSequences[] = {
    {"SecondReloadPress399MillisecondsLaterIsExtra2", 0, 0x2E,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::ReloadUp, 1100, {0, 0, 0, 0, 0, 1000}},
      {Event::ReloadDown, 1399, {0, 0, 0, 0, 1, 0}},
      {Event::ReloadUp, 1450, {0, 0, 0, 0, 0, 0}},
      // The start of extra2 closed the window: a third quick press is a plain reload.
      {Event::ReloadDown, 1460, {0, 1, 0, 0, 0, 1460}}}},
    {"SecondReloadPress400MillisecondsLaterIsPlain", 0, 0x2E,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::ReloadUp, 1100, {0, 0, 0, 0, 0, 1000}},
      {Event::ReloadDown, 1400, {0, 1, 0, 0, 0, 1400}}}},
    {"WithoutExtra2KeyQuickPressesArePlainAndEachRestartsTheWindow", 0, 0,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::ReloadUp, 1050, {0, 0, 0, 0, 0, 1000}},
      {Event::ReloadDown, 1100, {0, 1, 0, 0, 0, 1100}},
      {Event::ReloadUp, 1150, {0, 0, 0, 0, 0, 1100}},
      {Event::ReloadDown, 1200, {0, 1, 0, 0, 0, 1200}}}},
    {"DoublePressAcrossTheCounterWrap", 0, 0x2E,
     {{Event::ReloadDown, kNearWrap, {0, 1, 0, 0, 0, kNearWrap}},
      {Event::ReloadUp, kNearWrap + 50, {0, 0, 0, 0, 0, kNearWrap}},
      {Event::ReloadDown, 0x8F, {0, 0, 0, 0, 1, 0}}}},  // 0x100 + 0x8F = 399 ms later
    {"PressAcrossTheWrap400MillisecondsLaterIsPlain", 0, 0x2E,
     {{Event::ReloadDown, kNearWrap, {0, 1, 0, 0, 0, kNearWrap}},
      {Event::ReloadUp, kNearWrap + 50, {0, 0, 0, 0, 0, kNearWrap}},
      {Event::ReloadDown, 0x90, {0, 1, 0, 0, 0, 0x90}}}},
    {"TriggerPullBreaksADoublePress", 0, 0x2E,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::ReloadUp, 1050, {0, 0, 0, 0, 0, 1000}},
      {Event::TriggerDown, 1100, {1, 0, 0, 0, 0, 0}},
      {Event::TriggerUp, 1150, {0, 0, 0, 0, 0, 0}},
      {Event::ReloadDown, 1200, {0, 1, 0, 0, 0, 1200}}}},
    {"Extra1LatchSurvivesTheHeldReloadAndEndsAtTheNextRelease", 0x12, 0,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::TriggerDownWithReload, 1100, {0, 1, 1, 1, 0, 0}},
      {Event::TriggerUp, 1150, {0, 1, 1, 1, 0, 0}},
      {Event::ReloadUp, 1200, {0, 0, 1, 0, 0, 0}},
      {Event::ReloadDown, 1300, {0, 1, 1, 0, 0, 1300}},
      {Event::ReloadUp, 1350, {0, 0, 0, 0, 0, 1300}}}},
    {"Extra1GestureWhileOnRearmsTheLatch", 0x12, 0,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::TriggerDownWithReload, 1100, {0, 1, 1, 1, 0, 0}},
      {Event::TriggerUp, 1150, {0, 1, 1, 1, 0, 0}},
      {Event::ReloadUp, 1200, {0, 0, 1, 0, 0, 0}},
      {Event::ReloadDown, 2000, {0, 1, 1, 0, 0, 2000}},
      {Event::TriggerDownWithReload, 2100, {0, 1, 1, 1, 0, 0}},
      {Event::TriggerUp, 2150, {0, 1, 1, 1, 0, 0}},
      {Event::ReloadUp, 2200, {0, 0, 1, 0, 0, 0}},
      {Event::ReloadDown, 3000, {0, 1, 1, 0, 0, 3000}},
      {Event::ReloadUp, 3100, {0, 0, 0, 0, 0, 3000}}}},
    {"TriggerWithReloadButNoExtra1KeyIsAPlainPull", 0, 0,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::TriggerDownWithReload, 1100, {1, 1, 0, 0, 0, 0}},
      {Event::TriggerUp, 1150, {0, 1, 0, 0, 0, 0}},
      {Event::ReloadUp, 1200, {0, 0, 0, 0, 0, 0}}}},
    {"LatchedReleaseEndsExtra2ButKeepsExtra1", 0x12, 0x2E,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::ReloadUp, 1050, {0, 0, 0, 0, 0, 1000}},
      {Event::ReloadDown, 1100, {0, 0, 0, 0, 1, 0}},
      {Event::TriggerDownWithReload, 1150, {0, 0, 1, 1, 1, 0}},
      {Event::ReloadUp, 1200, {0, 0, 1, 0, 0, 0}}}},
    {"AnOffscreenPullIsAReloadHeldUntilThatTriggersRelease", 0x12, 0x2E,
     {{Event::OffscreenPull, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::TriggerUp, 1100, {0, 0, 0, 0, 0, 1000}},
      // The pull after it is a shot again, and its release lets go of the trigger only.
      {Event::TriggerDown, 2000, {1, 0, 0, 0, 0, 0}},
      {Event::ReloadDown, 2050, {1, 1, 0, 0, 0, 2050}},
      {Event::TriggerUp, 2100, {0, 1, 0, 0, 0, 2050}},
      {Event::ReloadUp, 2150, {0, 0, 0, 0, 0, 2050}}}},
    {"TwoQuickOffscreenPullsAreExtra2", 0, 0x2E,
     {{Event::OffscreenPull, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::TriggerUp, 1050, {0, 0, 0, 0, 0, 1000}},
      {Event::OffscreenPull, 1399, {0, 0, 0, 0, 1, 0}},
      {Event::TriggerUp, 1450, {0, 0, 0, 0, 0, 0}}}},
    {"AReloadPressThenAQuickOffscreenPullIsExtra2", 0, 0x2E,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::ReloadUp, 1050, {0, 0, 0, 0, 0, 1000}},
      {Event::OffscreenPull, 1200, {0, 0, 0, 0, 1, 0}},
      {Event::TriggerUp, 1300, {0, 0, 0, 0, 0, 0}}}},
    // As a reload release, the pull's release ends an extra1 left on by an earlier gesture.
    {"AnOffscreenPullsReleaseEndsALatchedExtra1", 0x12, 0,
     {{Event::ReloadDown, 1000, {0, 1, 0, 0, 0, 1000}},
      {Event::TriggerDownWithReload, 1100, {0, 1, 1, 1, 0, 0}},
      {Event::TriggerUp, 1150, {0, 1, 1, 1, 0, 0}},
      {Event::ReloadUp, 1200, {0, 0, 1, 0, 0, 0}},
      {Event::OffscreenPull, 2000, {0, 1, 1, 0, 0, 2000}},
      {Event::TriggerUp, 2100, {0, 0, 0, 0, 0, 2000}}}},
    {"OtherButtonsChangeNothing", 0x12, 0x2E,
     {{Event::TriggerDown, 1000, {1, 0, 0, 0, 0, 0}},
      {Event::ReloadDown, 1100, {1, 1, 0, 0, 0, 1100}},
      {Event::OtherButtonDown, 1200, {1, 1, 0, 0, 0, 1100}},
      {Event::OtherButtonUp, 1250, {1, 1, 0, 0, 0, 1100}},
      {Event::TriggerUp, 1300, {0, 1, 0, 0, 0, 1100}},
      {Event::ReloadUp, 1350, {0, 0, 0, 0, 0, 1100}}}},
};

// Reads the slot's fields into a Flags row in table order, so it can be compared with a step's
// expected row.
Flags FlagsOf(const PlayerSlot& slot) {
    return Flags{slot.triggerHeld, slot.reloadHeld, slot.extra1Held, slot.extra1Latched,
                 slot.extra2Held, slot.lastReloadTick};
}

// Every event is sent at position (10, 20). The last argument is 1 for the pull with reload held
// and also for the other-button events, which must still change nothing.
void Send(int32_t player, Event event) {
    switch (event) {
        case Event::TriggerDown: OnGunButton(player, kTriggerButton, 1, 10, 20, 0); break;
        case Event::TriggerDownWithReload: OnGunButton(player, kTriggerButton, 1, 10, 20, 1); break;
        case Event::TriggerUp: OnGunButton(player, kTriggerButton, 0, 10, 20, 0); break;
        case Event::ReloadDown: OnGunButton(player, kReloadButton, 1, 10, 20, 0); break;
        case Event::ReloadUp: OnGunButton(player, kReloadButton, 0, 10, 20, 0); break;
        case Event::OtherButtonDown: OnGunButton(player, 2, 1, 10, 20, 1); break;
        case Event::OtherButtonUp: OnGunButton(player, 2, 0, 10, 20, 1); break;
        case Event::OffscreenPull: OnOffscreenPull(player); break;
    }
}

class GunButtonSequenceTest : public ShimTest, public ::testing::WithParamInterface<Sequence> {};

TEST_P(GunButtonSequenceTest, FlagsFollowEachEvent) {
    const Sequence& sequence = GetParam();
    // Player 2's slot, so that a mix-up of the two players shows; player 1 must stay idle.
    const int32_t player = 1;
    playerSlots[player].extra1Key = sequence.extra1Key;
    playerSlots[player].extra2Key = sequence.extra2Key;
    DWORD now = 0;
    // Captures now by reference, so each step's assignment to now below is what the handler reads
    // from the counter.
    fakes().GetTickCount = [&] { return now; };
    // No game window: the aim write of a trigger press asks the platform nothing.
    for (size_t i = 0; i < sequence.steps.size(); ++i) {
        const Step& step = sequence.steps[i];
        now = step.tick;
        Send(player, step.event);
        // The step index in the message tells which row of the sequence failed.
        EXPECT_EQ(FlagsOf(playerSlots[player]), step.after) << "after step " << i;
    }
    // Events sent for index 1 must leave index 0's slot untouched.
    EXPECT_EQ(FlagsOf(playerSlots[0]), kIdle);
}

// The generator turns each sequence's name into the test name, so names must be unique and valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Sequences, GunButtonSequenceTest, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

using GunButtonTest = ShimTest;

TEST_F(GunButtonTest, PlainReloadKeepsTheSecondReadingOfTheCounter) {
    playerSlots[0].extra2Key = 0x2E;
    // Three readings are queued. The test expects the plain press to take two and store the
    // second, 1010, and the quick press to take the last, 1409. That press is 399 after 1010 and
    // so becomes extra2; measured from the first reading, 1000, it would be 409 and plain.
    std::deque<DWORD> ticks{1000, 1010, 1409};
    fakes().GetTickCount = [&] {
        const DWORD tick = ticks.front();
        ticks.pop_front();
        return tick;
    };
    OnGunButton(0, kReloadButton, 1, 0, 0, 0);
    EXPECT_EQ(playerSlots[0].lastReloadTick, 1010u);
    OnGunButton(0, kReloadButton, 0, 0, 0, 0);
    OnGunButton(0, kReloadButton, 1, 0, 0, 0);  // 399 ms after the second reading
    EXPECT_EQ(playerSlots[0].extra2Held, 1);
    // An empty deque shows that every queued reading was taken.
    EXPECT_TRUE(ticks.empty());
}

// Only a trigger press writes the aim, at the pull's client position, whichever key it sends.
TEST_F(GunButtonTest, OnlyATriggerPressWritesTheAim) {
    fake::GameMemory memory(1);
    memory.Install(fakes());
    // The client rectangle returned below equals the 640 by 480 scale, so the test expects the
    // written coordinates to equal the pull's position.
    shimState.gameWindow = reinterpret_cast<HWND>(0x1000);
    shimState.scaleWidth = 640;
    shimState.scaleHeight = 480;
    // With dataType "int" the aim is expected as 32-bit integers, read back with Get<int32_t> at
    // offsets 0 and 4.
    std::strcpy(shimState.dataType, "int");
    playerSlots[1].gunXAddress = memory.At(0);
    playerSlots[1].gunYAddress = memory.At(4);
    playerSlots[1].extra1Key = 0x12;
    // Counts client-rectangle look-ups: one per aim write, so the count also shows that
    // non-trigger events start none.
    int clientRectCalls = 0;
    fakes().GetClientRect = [&](HWND window, LPRECT rect) {
        EXPECT_EQ(window, shimState.gameWindow);
        ++clientRectCalls;
        *rect = RECT{0, 0, 640, 480};
        return BOOL{1};
    };
    fakes().GetTickCount = [] { return DWORD{5000}; };
    // ScreenToClient is not set: the position must be taken as client coordinates.

    OnGunButton(1, kTriggerButton, 1, 100, 200, 1);  // starts extra1 and still aims
    EXPECT_EQ(playerSlots[1].extra1Held, 1);
    EXPECT_EQ(memory.Get<int32_t>(0), 100);
    EXPECT_EQ(memory.Get<int32_t>(4), 200);
    EXPECT_EQ(clientRectCalls, 1);

    // Trigger release, a reload press and release, another button and button -1, all at a new
    // position, must neither write the aim nor query the window.
    OnGunButton(1, kTriggerButton, 0, 300, 400, 0);
    OnGunButton(1, kReloadButton, 1, 300, 400, 0);
    OnGunButton(1, kReloadButton, 0, 300, 400, 0);
    OnGunButton(1, 2, 1, 300, 400, 1);
    OnGunButton(1, -1, 0, 300, 400, 1);
    EXPECT_EQ(clientRectCalls, 1);
    EXPECT_EQ(memory.Get<int32_t>(0), 100);

    // A later plain pull writes again, replacing (100, 200) with its own position.
    OnGunButton(1, kTriggerButton, 1, 320, 240, 0);
    EXPECT_EQ(memory.Get<int32_t>(0), 320);
    EXPECT_EQ(memory.Get<int32_t>(4), 240);
}

// A pull's aim is in memory before the flag that the keyboard poll reads is set, so a poll that
// sees the flag finds this pull's aim.
TEST_F(GunButtonTest, ThePullsAimIsWrittenBeforeItsFlagIsSet) {
    // The fake aim store calls beforeWrite just before storing an aim, letting the test capture
    // the flag at that moment.
    fake::AimTargets aims;
    aims.Install(fakes(), reinterpret_cast<HWND>(0x1000));
    fakes().GetTickCount = [] { return DWORD{5000}; };
    playerSlots[0].extra1Key = 0x12;
    struct Case {
        const char* name;
        int32_t reloadAlsoDown;
        // Member pointer to the flag that this case's pull raises: triggerHeld for a plain pull,
        // extra1Held when reload is held and extra1Key is set.
        SharedWord<int32_t> PlayerSlot::*flag;
    };
    const Case cases[] = {{"trigger", 0, &PlayerSlot::triggerHeld},
                          {"trigger with reload: extra1", 1, &PlayerSlot::extra1Held}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so the second pull starts idle instead of from the first case's
        // held trigger.
        playerSlots[0].triggerHeld = 0;
        playerSlots[0].extra1Held = 0;
        playerSlots[0].extra1Latched = 0;
        int32_t flagAsTheAimIsWritten = -1;
        aims.beforeWrite = [&] { flagAsTheAimIsWritten = playerSlots[0].*c.flag; };
        OnGunButton(0, kTriggerButton, 1, 30, 40, c.reloadAlsoDown);
        // A 0 here means the flag was still down while the aim was stored; -1 would mean no aim
        // write happened.
        EXPECT_EQ(flagAsTheAimIsWritten, 0);
        EXPECT_EQ(playerSlots[0].*c.flag, 1);
        EXPECT_EQ(aims.Of(0), (fake::Aim{30, 40}));
    }
}

}  // namespace
