// The order between the two threads that a trigger pull crosses: the window thread writes the aim
// and then raises the button flag; the thread that polls the keyboard, once it sees the key down,
// must see that aim in the game's memory. Each pull waits for the poll to see its press and its
// release, so the aim read at the press is exactly that pull's. Built also under ThreadSanitizer,
// where an aim that is not ordered before the flag is reported as a race.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "fake_aim_targets.h"
#include "fake_com.h"
#include "gun_buttons.h"
#include "keyboard_proxy.h"
#include "proxies.h"
#include "shim_test.h"

namespace {

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
constexpr int32_t kTriggerKey = 0x1E;
constexpr int32_t kExtra1Key = 0x20;
constexpr int kPulls = 200;

// A wait of one thread for the other, given up after a deadline so that a fault cannot hang.
template <typename Done>
bool WaitFor(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

struct OrderCase {
    const char* name;
    int32_t reloadAlsoDown;  // 0: a plain pull (trigger key); 1: with reload down (extra1 key)
    int32_t key;
};
void PrintTo(const OrderCase& c, std::ostream* out) { *out << c.name; }

const OrderCase kCases[] = {
    {"TriggerKey", 0, kTriggerKey},
    {"Extra1Key", 1, kExtra1Key},
};

class AimOrderTest : public ShimTest, public ::testing::WithParamInterface<OrderCase> {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        aims.Install(fakes(), kWindow);
        shimState.numPlayers = 1;
        playerSlots[0].triggerKey = kTriggerKey;
        playerSlots[0].extra1Key = kExtra1Key;
    }

    bool KeyDown() {
        std::array<BYTE, 256> state{};
        KeyboardGetDeviceState(reinterpret_cast<IDirectInputDeviceA*>(&proxy), 256, state.data());
        device.calls.clear();  // polled until seen: keep no record of each call
        return state[GetParam().key] == 0x80;
    }

    fake::ComObject device{fake::ComObject::Device};
    DeviceProxy proxy{nullptr, device.as<IDirectInputDeviceA>()};
    fake::AimTargets aims;
};

TEST_P(AimOrderTest, ThePollThatSeesTheKeyDownSeesThatPullsAim) {
    const OrderCase& c = GetParam();
    std::atomic<int> pressesSeen{0};
    std::atomic<int> releasesSeen{0};
    std::vector<fake::Aim> aimAtPress(kPulls, fake::AimTargets::kUnwrittenAim);
    bool windowTimedOut = false;
    bool pollTimedOut = false;

    std::thread window([&] {
        for (int pull = 1; pull <= kPulls; ++pull) {
            OnGunButton(0, kTriggerButton, 1, pull, 2 * pull, c.reloadAlsoDown);
            if (!WaitFor([&] { return pressesSeen.load(std::memory_order_acquire) >= pull; })) {
                windowTimedOut = true;
                return;
            }
            OnGunButton(0, kTriggerButton, 0, 0, 0, 0);
            // Extra1 ends at the second reload release after the gesture.
            OnGunButton(0, kReloadButton, 0, 0, 0, 0);
            OnGunButton(0, kReloadButton, 0, 0, 0, 0);
            if (!WaitFor([&] { return releasesSeen.load(std::memory_order_acquire) >= pull; })) {
                windowTimedOut = true;
                return;
            }
        }
    });
    std::thread poll([&] {
        for (int pull = 0; pull < kPulls; ++pull) {
            if (!WaitFor([&] { return KeyDown(); })) {
                pollTimedOut = true;
                return;
            }
            aimAtPress[pull] = aims.Of(0);
            pressesSeen.store(pull + 1, std::memory_order_release);
            if (!WaitFor([&] { return !KeyDown(); })) {
                pollTimedOut = true;
                return;
            }
            releasesSeen.store(pull + 1, std::memory_order_release);
        }
    });
    window.join();
    poll.join();

    ASSERT_FALSE(windowTimedOut);
    ASSERT_FALSE(pollTimedOut);
    for (int pull = 1; pull <= kPulls; ++pull) {
        ASSERT_EQ(aimAtPress[pull - 1], (fake::Aim{pull, 2 * pull})) << "pull " << pull;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AimOrderTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
