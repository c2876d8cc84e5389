#include "gun_buttons.h"

#include "gun_picture.h"
#include "gun_position.h"
#include "platform.h"
#include "shim_state.h"

namespace {

// A reload press that starts less than this many milliseconds after a plain reload press is the
// extra2 gesture.
constexpr uint32_t kDoublePressMilliseconds = 400;

// The button flags are raised with a release store, after the aim write, and the keyboard poll
// reads them with an acquire load: a poll that sees a flag sees the aim that came before it.
void Raise(SharedWord<int32_t>& flag) { flag.store(1, std::memory_order_release); }

void OnTriggerPressed(int32_t player, PlayerSlot& slot, int32_t x, int32_t y,
                      int32_t reloadAlsoDown) {
    // The shot lands where the gun pointed at the pull, whichever key the pull sends.
    WriteGunPosition(player, x, y, 0);
    if (reloadAlsoDown != 0 && slot.extra1Key != 0) {
        // The release of the reload button held now must not end extra1; the next one does.
        Raise(slot.extra1Held);
        slot.extra1Latched = 1;
    } else {
        Raise(slot.triggerHeld);
    }
    // Any pull breaks up a double press of the reload button.
    slot.lastReloadTick = 0;
}

void OnReloadPressed(PlayerSlot& slot) {
    const uint32_t now = platform::GetTickCount();
    // Unsigned difference: a double press across the counter's wrap still counts.
    if (now - slot.lastReloadTick < kDoublePressMilliseconds && slot.extra2Key != 0) {
        Raise(slot.extra2Held);
        slot.lastReloadTick = 0;  // a third quick press is a plain reload again
    } else {
        Raise(slot.reloadHeld);
        slot.lastReloadTick = platform::GetTickCount();
    }
}

void OnReloadReleased(PlayerSlot& slot) {
    slot.reloadHeld = 0;
    if (slot.extra1Latched != 0) {
        slot.extra1Latched = 0;  // this was the button held during the gesture; extra1 stays on
    } else {
        slot.extra1Held = 0;
    }
    slot.extra2Held = 0;
}

}  // namespace

void OnGunButton(int32_t player, int32_t button, int32_t pressed, int32_t x, int32_t y,
                 int32_t reloadAlsoDown) {
    PlayerSlot& slot = playerSlots[player];
    if (button == kTriggerButton) {
        if (pressed != 0) {
            OnTriggerPressed(player, slot, x, y, reloadAlsoDown);
        } else if (gunPictures[player].offscreenPull != 0) {
            gunPictures[player].offscreenPull = 0;
            OnReloadReleased(slot);
        } else {
            slot.triggerHeld = 0;
        }
    } else if (button == kReloadButton) {
        if (pressed != 0) {
            OnReloadPressed(slot);
        } else {
            OnReloadReleased(slot);
        }
    }
}

void OnOffscreenPull(int32_t player) {
    gunPictures[player].offscreenPull = 1;
    OnReloadPressed(playerSlots[player]);
}
