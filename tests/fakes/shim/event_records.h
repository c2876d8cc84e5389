// Linux input event records as reads of a gun's device return them, for tests of the gun read
// from a Linux input device.
#pragma once

#include <cstdint>
#include <vector>

#include "input_event_decoder.h"

namespace fake {

using Bytes = std::vector<uint8_t>;

struct Event {
    uint16_t type, code;
    int32_t value;
};
constexpr Event Syn() { return {linux_input::kEvSyn, linux_input::kSynReport, 0}; }
constexpr Event AbsX(int32_t v) { return {linux_input::kEvAbs, linux_input::kAbsX, v}; }
constexpr Event AbsY(int32_t v) { return {linux_input::kEvAbs, linux_input::kAbsY, v}; }
constexpr Event RelX(int32_t v) { return {linux_input::kEvRel, linux_input::kRelX, v}; }
constexpr Event RelY(int32_t v) { return {linux_input::kEvRel, linux_input::kRelY, v}; }
constexpr Event Trigger(int32_t v) { return {linux_input::kEvKey, linux_input::kBtnLeft, v}; }
constexpr Event Reload(int32_t v) { return {linux_input::kEvKey, linux_input::kBtnRight, v}; }

// One read of 16-byte records, as a 32-bit process gets them.
inline Bytes Read(const std::vector<Event>& events) {
    Bytes out;
    uint32_t microseconds = 1000;
    for (const Event& e : events) {
        const uint32_t words[4] = {1718000000u, microseconds += 7919,
                                   static_cast<uint32_t>(e.type | (e.code << 16)),
                                   static_cast<uint32_t>(e.value)};
        for (uint32_t word : words) {
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
        }
    }
    return out;
}

}  // namespace fake
