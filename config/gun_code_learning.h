// Learning which key or button code a gun read from its Linux input device fires with, or reloads
// with: the player presses it, and the first press on any node of the gun is the code. The gun's
// nodes are those that the shim reads (the node that PlayerNDevice leads to and the other event
// nodes of its HID device), opened through Wine's Z: drive for overlapped reads; the window looks
// at the reads from a timer (Poll), so the message loop is never held up while the player finds
// the button.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config_types.h"

namespace config {

// How long a learning waits for a press.
constexpr DWORD kLearnMilliseconds = 10000;
// The other nodes of a gun read beside the named one, at most: as many as the shim reads.
constexpr int kLearnSiblings = 3;

enum class LearnState {
    kIdle,      // nothing is being learnt
    kWaiting,   // the gun's nodes are read; nothing pressed yet
    kLearnt,    // code holds the first key or button pressed
    kTimedOut,  // nothing was pressed within kLearnMilliseconds
    kFailed,    // the gun could not be opened, or went away: message says why
};

struct LearnResult {
    LearnState state = LearnState::kIdle;
    uint16_t code = 0;
    // The press came from the node that PlayerNDevice leads to; false for another node of the gun,
    // which the shim reads only when the profile gives PlayerNTriggerCode or PlayerNReloadCode.
    bool onNamedNode = false;
    std::string message;  // kTimedOut and kFailed: what to tell the player
};

// The profile's text for a code: its kernel name where the shim's table knows it ("BTN_THUMB"),
// else its number.
std::string LinuxKeyCodeText(uint16_t code);

struct LearnNode;

class GunCodeLearning {
public:
    GunCodeLearning();
    ~GunCodeLearning();
    GunCodeLearning(GunCodeLearning&& other) noexcept;
    // Ends the learning under way here, and takes over the other's.
    GunCodeLearning& operator=(GunCodeLearning&& other) noexcept;

    // Opens player's gun, saved as `device` (an event node or a by-id or by-path link), and starts
    // reading it. kWaiting, or kFailed when its named node cannot be opened (another node that
    // cannot be is left out, as the shim leaves it out).
    LearnResult Start(int player, const std::string& device);
    // What the reads have brought since: kWaiting until a press, the time limit or a failure, which
    // end the learning (its nodes are closed).
    LearnResult Poll();
    // Ends a learning under way; nothing when none is.
    void Cancel();
    bool Active() const { return !nodes_.empty(); }

private:
    LearnResult Finish(LearnResult result);

    std::vector<std::unique_ptr<LearnNode>> nodes_;
    int player_ = 0;
    std::string device_;
    DWORD startedAt_ = 0;
};

}  // namespace config
