// Any bytes, cut into reads of any length, decoded as a Linux input device's event records, and fed
// to a player's gun (its moves gathered over one read or several) while F12 switches the layer
// between reads; then the device goes away. Promises
// held: a frame presses only buttons that were up and releases only buttons that were down or
// pressed in it; and once the device is gone, neither the decoder nor the player's slot holds the
// trigger, reload or extra2 (extra1 stays on until the next reload press ends, by design).
#include "fake_aim_targets.h"
#include "fuzz_shim.h"
#include "input_event_decoder.h"
#include "linux_gun.h"

namespace {

const HWND kDesktop = reinterpret_cast<HWND>(0x2000);

fake::AimTargets* aims;
uint32_t tick;

// The decoder alone, with the buttons that its frames say are held.
struct Model {
    InputEventDecoder decoder;
    uint32_t held = 0;

    void Take(const GunFrame& frame) {
        FUZZ_CHECK((frame.pressed & held) == 0);
        FUZZ_CHECK((frame.released & ~(held | frame.pressed)) == 0);
        FUZZ_CHECK(((frame.pressed | frame.released) & ~(kGunTriggerBit | kGunReloadBit)) == 0);
        held = (held | frame.pressed) & ~frame.released;
    }
};
Model model;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::CrashOnFakeFailure();
    fake::Platform& fakes = fake::platform();
    aims = new fake::AimTargets;
    aims->Install(fakes, fuzz::kGameWindow);
    fakes.GetTickCount = [] { return tick += 37; };
    fakes.GetDesktopWindow = [] { return kDesktop; };
    fakes.GetWindowRect = [](HWND window, LPRECT rect) {
        FUZZ_CHECK(window == kDesktop);
        *rect = RECT{0, 0, 1024, 768};
        return BOOL{1};
    };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const int32_t player = static_cast<int32_t>(in.Below(2));
    shimState.numPlayers = 2;
    shimState.enabled = 1;
    for (PlayerSlot& slot : playerSlots) {
        slot.triggerHeld = slot.reloadHeld = slot.extra1Held = slot.extra2Held = 0;
        slot.extra1Latched = 0;
        slot.lastReloadTick = 0;
        slot.rawX = slot.rawY = 0;
        slot.hideGunSight = in.Bool();
        slot.extra1Key = in.Bool() ? 0x30 : 0;
        slot.extra2Key = in.Bool() ? 0x31 : 0;
    }
    const std::vector<uint8_t> descriptor = in.Bytes(64);
    StartLinuxGun(player, descriptor.data(), descriptor.size());
    model = Model{};

    while (in.left() > 0) {
        if (in.Below(8) == 0) shimState.enabled = shimState.enabled == 0 ? 1 : 0;
        // Each read on the heap, exactly its size, so that a read past its end is caught.
        const std::vector<uint8_t> read = in.Bytes(200);
        DecodeEventRead(model.decoder, read.data(), read.size(),
                        [](const GunFrame& frame) { model.Take(frame); });
        FUZZ_CHECK(model.held == model.decoder.held);
        // The moves of several reads are gathered, as at a poll that takes several: applied after
        // the reads of odd length (what the input holds decides, without taking a byte of it).
        GatherLinuxGunRead(player, read.data(), read.size());
        if (read.size() % 2 == 1) ApplyLinuxGunMove(player);
        FUZZ_CHECK(linuxGunSlots[player].decoder.held == model.held);
    }

    GunFrame last = {};
    if (ReleaseHeldButtons(model.decoder, last)) model.Take(last);
    FUZZ_CHECK(model.held == 0 && model.decoder.held == 0);
    StopLinuxGun(player);
    FUZZ_CHECK(linuxGunSlots[player].decoder.held == 0);
    const PlayerSlot& slot = playerSlots[player];
    FUZZ_CHECK(slot.triggerHeld == 0 && slot.reloadHeld == 0 && slot.extra2Held == 0);
    return 0;
}
