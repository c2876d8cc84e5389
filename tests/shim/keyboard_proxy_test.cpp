// The keyboard proxy's GetDeviceState: F12, gun keys held from the button flags, automatic reload,
// start remapping, sight parking and the retried window hook. The fake real device leaves the
// buffer as the test filled it, so what the test puts there is what the real keyboard delivered.
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "fake_com.h"
#include "fake_aim_targets.h"
#include "gun_buttons.h"
#include "keyboard_proxy.h"
#include "proxies.h"
#include "shim_test.h"

namespace {

using KeyState = std::array<BYTE, 256>;

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
constexpr int kGetDeviceStateSlot = 9;
// Player 1: A S D F, start 1 in place of F1; player 2: J K L ;, start 2 in place of F2.
constexpr int32_t kTrigger[2] = {0x1E, 0x24};
constexpr int32_t kReload[2] = {0x1F, 0x25};
constexpr int32_t kExtra1[2] = {0x20, 0x26};
constexpr int32_t kExtra2[2] = {0x21, 0x27};
constexpr int32_t kStart[2] = {0x02, 0x03};
constexpr int32_t kRemapStart[2] = {0x3B, 0x3C};

using fake::Aim;
// Where a parked sight lands in the fixture's game memory: 10000, 10000 on the screen.
constexpr Aim kParked{10000 - fake::AimTargets::kClientLeft, 10000 - fake::AimTargets::kClientTop};

class KeyboardTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        aims.Install(fakes(), kWindow);
        for (int p = 0; p < 2; ++p) {
            PlayerSlot& slot = playerSlots[p];
            slot.triggerKey = kTrigger[p];
            slot.reloadKey = kReload[p];
            slot.extra1Key = kExtra1[p];
            slot.extra2Key = kExtra2[p];
            slot.startKey = kStart[p];
            slot.remapStartKey = kRemapStart[p];
        }
    }

    IDirectInputDeviceA* Proxy() { return reinterpret_cast<IDirectInputDeviceA*>(&proxy); }

    // One poll over a state in which the real keyboard holds `realDown`.
    KeyState Poll(std::initializer_list<int> realDown = {}) {
        KeyState state{};
        for (int key : realDown) state[key] = 0x80;
        KeyboardGetDeviceState(Proxy(), 256, state.data());
        return state;
    }

    fake::ComObject device{fake::ComObject::Device};
    DeviceProxy proxy{nullptr, device.as<IDirectInputDeviceA>()};
    fake::AimTargets aims;
};

TEST_F(KeyboardTest, TheRealDeviceFillsTheBufferAndItsResultGoesBackUnchanged) {
    KeyState state{};
    device.results[kGetDeviceStateSlot] = DIERR_NOTACQUIRED;
    playerSlots[0].triggerHeld = 1;
    EXPECT_EQ(KeyboardGetDeviceState(Proxy(), 256, state.data()), DIERR_NOTACQUIRED);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].slot, kGetDeviceStateSlot);
    EXPECT_EQ(device.calls[0].args, (std::vector<uintptr_t>{256, fake::ToWord(state.data())}));
    // A failing real call still gets the gun keys.
    EXPECT_EQ(state[kTrigger[0]], 0x80);

    device.results[kGetDeviceStateSlot] = DI_OK;
    EXPECT_EQ(KeyboardGetDeviceState(Proxy(), 256, state.data()), DI_OK);
}

TEST_F(KeyboardTest, F12HeldOverManyPollsSwitchesOnceAndNeverReachesTheGame) {
    struct Step {
        bool f12Down;
        int32_t enabledAfter;
    };
    const Step steps[] = {{true, 0},  {true, 0},  {true, 0},  {false, 0}, {false, 0},
                          {true, 1},  {true, 1},  {false, 1}, {true, 0},  {false, 0}};
    int poll = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "poll " << ++poll);
        const KeyState state = step.f12Down ? Poll({DIK_F12, kTrigger[0]}) : Poll({kTrigger[0]});
        EXPECT_EQ(shimState.enabled.load(), step.enabledAfter);
        EXPECT_EQ(shimState.f12WasDown, step.f12Down ? 1 : 0);
        EXPECT_EQ(state[DIK_F12], 0);
        EXPECT_EQ(state[kTrigger[0]], 0x80);  // the real key is untouched
    }
}

TEST_F(KeyboardTest, F12PressedWhileTheLayerIsOffInjectsInTheSamePoll) {
    shimState.enabled = 0;
    playerSlots[0].triggerHeld = 1;
    EXPECT_EQ(Poll()[kTrigger[0]], 0);
    const KeyState state = Poll({DIK_F12});
    EXPECT_EQ(shimState.enabled.load(), 1);
    EXPECT_EQ(state[kTrigger[0]], 0x80);
}

TEST_F(KeyboardTest, WithTheLayerOffTheGameGetsTheRealKeyboardWithF12Up) {
    shimState.enabled = 0;
    shimState.f12WasDown = 1;        // F12 still held since it switched the layer off
    shimState.gameWindow = nullptr;  // no hook retry while off (FindWindowA is not faked)
    PlayerSlot& slot = playerSlots[0];
    slot.triggerHeld = 1;
    slot.reloadHeld = 1;
    slot.triggerDown = 1;  // held when the layer went off: not released by the shim
    slot.hideGunSight = 1;

    KeyState real{};
    real[kReload[0]] = 0x80;
    real[kRemapStart[0]] = 0x80;
    real[0x10] = 0x80;
    KeyState state = real;
    state[DIK_F12] = 0x80;
    KeyboardGetDeviceState(Proxy(), 256, state.data());
    EXPECT_EQ(state, real);
    EXPECT_EQ(shimState.enabled.load(), 0);

    EXPECT_EQ(Poll({kRemapStart[0]})[kRemapStart[0]], 0x80);
    EXPECT_EQ(slot.triggerDown, 1);
    EXPECT_EQ(slot.remapActive, 0);
    EXPECT_EQ(aims.writes, 0);
}

struct HeldKey {
    const char* name;
    SharedWord<int32_t> PlayerSlot::*held;
    int32_t PlayerSlot::*key;
    int32_t PlayerSlot::*down;
};
const HeldKey kHeldKeys[] = {
    {"trigger", &PlayerSlot::triggerHeld, &PlayerSlot::triggerKey, &PlayerSlot::triggerDown},
    {"reload", &PlayerSlot::reloadHeld, &PlayerSlot::reloadKey, &PlayerSlot::reloadDown},
    {"extra1", &PlayerSlot::extra1Held, &PlayerSlot::extra1Key, &PlayerSlot::extra1Down},
    {"extra2", &PlayerSlot::extra2Held, &PlayerSlot::extra2Key, &PlayerSlot::extra2Down},
};

TEST_F(KeyboardTest, AHeldGunButtonHoldsItsKeyAndItsReleaseClearsTheKeyOnce) {
    for (const HeldKey& k : kHeldKeys) {
        for (int p = 0; p < 2; ++p) {
            SCOPED_TRACE(testing::Message() << k.name << " of player " << p + 1);
            PlayerSlot& slot = playerSlots[p];
            const int key = slot.*k.key;
            slot.*k.held = 1;
            EXPECT_EQ(Poll()[key], 0x80);
            EXPECT_EQ(slot.*k.down, 1);
            EXPECT_EQ(Poll({key})[key], 0x80);
            slot.*k.held = 0;
            // The release poll sets the byte to 0 even though the real key is down...
            EXPECT_EQ(Poll({key})[key], 0);
            EXPECT_EQ(slot.*k.down, 0);
            // ...and from then on the real keyboard has the key again.
            EXPECT_EQ(Poll({key})[key], 0x80);
            EXPECT_EQ(Poll()[key], 0);
        }
    }
}

TEST_F(KeyboardTest, AKeyCodeOfZeroSkipsItsStep) {
    for (const HeldKey& k : kHeldKeys) {
        if (k.key == &PlayerSlot::triggerKey) continue;  // an active profile always has one
        SCOPED_TRACE(k.name);
        PlayerSlot& slot = playerSlots[0];
        slot.*k.key = 0;
        slot.*k.held = 1;
        EXPECT_EQ(Poll()[0], 0);
        EXPECT_EQ(slot.*k.down, 0);
        slot.*k.held = 0;
    }
}

TEST_F(KeyboardTest, AutomaticReloadPressesReloadWithEveryTriggerPoll) {
    PlayerSlot& slot = playerSlots[0];
    slot.autoReload = 1;
    slot.triggerHeld = 1;
    for (int poll = 0; poll < 3; ++poll) {
        const KeyState state = Poll();
        EXPECT_EQ(state[kTrigger[0]], 0x80);
        EXPECT_EQ(state[kReload[0]], 0x80);
        EXPECT_EQ(slot.autoReloadPending, 0);
    }
    slot.triggerHeld = 0;
    KeyState state = Poll();
    EXPECT_EQ(state[kTrigger[0]], 0);
    EXPECT_EQ(state[kReload[0]], 0);

    // The reload button itself keeps the reload key down past the trigger's release.
    slot.triggerHeld = 1;
    slot.reloadHeld = 1;
    Poll();
    slot.triggerHeld = 0;
    state = Poll();
    EXPECT_EQ(state[kTrigger[0]], 0);
    EXPECT_EQ(state[kReload[0]], 0x80);
}

// A pull off the picture holds the reload key, as the reload button would, and never the trigger
// key; so automatic reload, which follows the trigger key, adds no press after it.
TEST_F(KeyboardTest, AnOffscreenPullHoldsTheReloadKeyUntilItsRelease) {
    PlayerSlot& slot = playerSlots[0];
    slot.autoReload = 1;
    fakes().GetTickCount = [] { return DWORD{5000}; };
    OnOffscreenPull(0);
    for (int poll = 0; poll < 2; ++poll) {
        const KeyState state = Poll();
        EXPECT_EQ(state[kTrigger[0]], 0);
        EXPECT_EQ(state[kReload[0]], 0x80);
        EXPECT_EQ(state[kExtra1[0]], 0);
    }
    OnGunButton(0, kTriggerButton, 0, 0, 0, 0);
    const KeyState state = Poll();
    EXPECT_EQ(state[kReload[0]], 0);
    EXPECT_EQ(state[kTrigger[0]], 0);
    EXPECT_EQ(slot.autoReloadPending, 0);
    EXPECT_EQ(Poll()[kReload[0]], 0);
}

TEST_F(KeyboardTest, AutomaticReloadWithoutAReloadKeyOnlyPressesTheTrigger) {
    PlayerSlot& slot = playerSlots[0];
    slot.autoReload = 1;
    slot.reloadKey = 0;
    slot.triggerHeld = 1;
    const KeyState state = Poll();
    EXPECT_EQ(state[kTrigger[0]], 0x80);
    EXPECT_EQ(state[0], 0);
    EXPECT_EQ(slot.autoReloadPending, 1);
    EXPECT_EQ(slot.reloadDown, 0);
}

TEST_F(KeyboardTest, AnIdleHiddenSightIsParkedAtEveryPoll) {
    playerSlots[0].hideGunSight = 1;
    Poll();
    Poll();
    EXPECT_EQ(aims.writes, 2);
    EXPECT_EQ(aims.Of(0), kParked);
    EXPECT_EQ(aims.Of(1), fake::AimTargets::kUnwrittenAim);  // player 2 shows its sight
}

TEST_F(KeyboardTest, TheSightIsNotParkedAroundATriggerPullOrWhileExtra1IsOn) {
    PlayerSlot& slot = playerSlots[0];
    slot.hideGunSight = 1;
    struct Step {
        const char* name;
        int32_t triggerHeld, extra1Held;
        bool parks;
    };
    const Step steps[] = {
        {"trigger held", 1, 0, false},
        {"the poll that releases the trigger key", 0, 0, false},
        {"the poll after", 0, 0, true},
        {"extra1 on", 0, 1, false},
        {"the poll that releases extra1", 0, 0, false},
        {"idle again", 0, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        slot.triggerHeld = step.triggerHeld;
        slot.extra1Held = step.extra1Held;
        aims.writes = 0;
        Poll();
        EXPECT_EQ(aims.writes, step.parks ? 1 : 0);
    }
}

TEST_F(KeyboardTest, TheRemapKeyBecomesTheStartKeyWhileItIsDown) {
    PlayerSlot& slot = playerSlots[0];
    KeyState state = Poll({kRemapStart[0]});
    EXPECT_EQ(state[kRemapStart[0]], 0);
    EXPECT_EQ(state[kStart[0]], 0x80);
    EXPECT_EQ(slot.remapActive, 1);
    state = Poll({kRemapStart[0]});
    EXPECT_EQ(state[kStart[0]], 0x80);
    // Released: the start key goes up once, even if the real one is down, then is the real one.
    EXPECT_EQ(Poll({kStart[0]})[kStart[0]], 0);
    EXPECT_EQ(slot.remapActive, 0);
    EXPECT_EQ(Poll({kStart[0]})[kStart[0]], 0x80);

    slot.remapStartKey = 0;
    state = Poll({0, kRemapStart[0]});
    EXPECT_EQ(state[0], 0x80);
    EXPECT_EQ(state[kStart[0]], 0);
    EXPECT_EQ(slot.remapActive, 0);
}

TEST_F(KeyboardTest, OnlyTheFirstNumPlayersSlotsAreLookedAt) {
    for (int numPlayers : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << "numPlayers " << numPlayers);
        shimState.numPlayers = numPlayers;
        for (PlayerSlot& slot : playerSlots) {
            slot.triggerHeld = 1;
            slot.triggerDown = 0;
        }
        const KeyState state = Poll();
        EXPECT_EQ(state[kTrigger[0]], numPlayers >= 1 ? 0x80 : 0);
        EXPECT_EQ(state[kTrigger[1]], numPlayers >= 2 ? 0x80 : 0);
        EXPECT_EQ(playerSlots[1].triggerDown, numPlayers >= 2 ? 1 : 0);
    }
}

TEST_F(KeyboardTest, WhereTwoPlayersShareAKeyTheLaterPlayerWins) {
    playerSlots[1].triggerKey = kTrigger[0];
    // Player 1 holds it; player 2 releases it in the same poll.
    playerSlots[0].triggerHeld = 1;
    playerSlots[1].triggerDown = 1;
    EXPECT_EQ(Poll()[kTrigger[0]], 0);
    // Player 1 releases it; player 2 holds it.
    playerSlots[0].triggerHeld = 0;
    playerSlots[1].triggerHeld = 1;
    EXPECT_EQ(Poll()[kTrigger[0]], 0x80);
}

TEST_F(KeyboardTest, ABufferThatIsNotTheKeyboardStateIsPassedThroughUntouched) {
    shimState.gameWindow = nullptr;  // and no hook retry (FindWindowA is not faked)
    playerSlots[0].triggerHeld = 1;
    playerSlots[0].hideGunSight = 1;
    device.results[kGetDeviceStateSlot] = 0x1234;
    std::vector<BYTE> shorter(255, 0);
    shorter[DIK_F12] = 0x80;
    shorter[kRemapStart[0]] = 0x80;
    const std::vector<BYTE> real = shorter;
    EXPECT_EQ(KeyboardGetDeviceState(Proxy(), 255, shorter.data()), 0x1234);
    EXPECT_EQ(shorter, real);
    EXPECT_EQ(KeyboardGetDeviceState(Proxy(), 256, nullptr), 0x1234);
    EXPECT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(shimState.enabled.load(), 1);
    EXPECT_EQ(shimState.f12WasDown, 0);
    EXPECT_EQ(playerSlots[0].triggerDown, 0);
    EXPECT_EQ(aims.writes, 0);
}

TEST_F(KeyboardTest, KeyCodesOutsideTheStateSkipTheirStep) {
    // The state sits inside a larger buffer, so a stray write shows.
    std::array<BYTE, 256 + 2048> buffer{};
    BYTE* state = buffer.data() + 1024;
    PlayerSlot& slot = playerSlots[0];
    slot.triggerKey = 256;
    slot.reloadKey = -1;
    slot.extra1Key = 300;
    slot.extra2Key = INT32_MIN;
    slot.startKey = 1000;  // the remap key itself is a real one
    slot.triggerHeld = slot.reloadHeld = slot.extra1Held = slot.extra2Held = 1;
    slot.autoReload = 1;
    state[kRemapStart[0]] = 0x80;
    KeyboardGetDeviceState(Proxy(), 256, state);
    for (size_t i = 0; i < buffer.size(); ++i) {
        const bool remapKey = buffer.data() + i == state + kRemapStart[0];
        ASSERT_EQ(buffer[i], remapKey ? 0x80 : 0) << "byte " << static_cast<long>(i) - 1024;
    }
    EXPECT_EQ(slot.triggerDown + slot.reloadDown + slot.extra1Down + slot.extra2Down, 0);
    EXPECT_EQ(slot.remapActive, 0);
}

TEST_F(KeyboardTest, TheHookIsRetriedAtEachPollUntilTheWindowIsFound) {
    shimState.gameWindow = nullptr;
    std::strcpy(shimState.windowClass, "GalleryClass");
    std::strcpy(shimState.windowTitle, "Gallery");
    HWND window = nullptr;
    int finds = 0;
    fakes().FindWindowA = [&](LPCSTR, LPCSTR) {
        ++finds;
        return window;
    };
    fakes().GetModuleHandleExA = [](DWORD, LPCSTR, HMODULE*) { return BOOL{1}; };
    fakes().GetWindowLongA = [](HWND, int) { return LONG{0x401000}; };
    fakes().SetWindowLongA = [](HWND, int, LONG) { return LONG{0x401000}; };
    fakes().SetPropA = [](HWND, LPCSTR, HANDLE) { return BOOL{1}; };
    Poll();
    Poll();
    EXPECT_EQ(finds, 2);

    shimState.enabled = 0;
    Poll();
    EXPECT_EQ(finds, 2);  // not while the layer is off

    shimState.enabled = 1;
    window = kWindow;
    playerSlots[0].triggerHeld = 1;
    EXPECT_EQ(Poll()[kTrigger[0]], 0x80);  // the outcome does not change the rest of the poll
    EXPECT_EQ(finds, 3);
    EXPECT_EQ(shimState.gameWindow.load(), kWindow);
    Poll();
    EXPECT_EQ(finds, 3);
}

}  // namespace
