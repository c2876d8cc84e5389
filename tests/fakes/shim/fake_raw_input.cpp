/*
 * Fake Raw Input device-list and device-name functions working on the global raw record, which
 * BindRawInput refills and wires into realLibrary. Both follow the two-call pattern, a size query
 * with a null buffer and then a fetch, and count their calls; the list can gain or lose a device
 * between query and fetch.
 */
#include "fake_raw_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "shim_state.h"

namespace fake {

RawInput raw;

UINT WINAPI GetRawInputDeviceList(PRAWINPUTDEVICELIST list, PUINT count, UINT entrySize) {
    ++raw.listCalls;
    EXPECT_EQ(entrySize, sizeof(RAWINPUTDEVICELIST));
    if (!list) {
        if (raw.failCount) return static_cast<UINT>(-1);
        *count = static_cast<UINT>(raw.devices.size());
        return 0;
    }
    // These changes apply before the room check, so a caller sized by its earlier query sees the
    // new count. Example: two devices, fetchesThatGrow 1, *count 2: device 3 with handle 0x9003 is
    // added, 2 < 3, so *count becomes 3 and the call returns -1.
    if (raw.fetchesThatShrink > 0) {
        --raw.fetchesThatShrink;
        raw.devices.pop_back();
    }
    if (raw.fetchesThatGrow > 0) {
        --raw.fetchesThatGrow;
        UINT next = static_cast<UINT>(raw.devices.size()) + 1;
        raw.devices.push_back({reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x9000 + next)),
                               RIM_TYPEMOUSE, "plugged" + std::to_string(next)});
    }
    // Writes only within the room the caller gives; a shim that claims more room than it
    // allocated is caught by the address sanitizer.
    if (*count < raw.devices.size()) {
        *count = static_cast<UINT>(raw.devices.size());
        return static_cast<UINT>(-1);
    }
    for (size_t i = 0; i < raw.devices.size(); ++i) {
        list[i].hDevice = raw.devices[i].handle;
        list[i].dwType = raw.devices[i].type;
    }
    return static_cast<UINT>(raw.devices.size());
}

UINT WINAPI GetRawInputDeviceInfoA(HANDLE device, UINT command, LPVOID data, PUINT size) {
    ++raw.nameCalls;
    // Only size queries, the calls with null data, are recorded.
    if (!data) raw.named.push_back(device);
    EXPECT_EQ(command, static_cast<UINT>(RIDI_DEVICENAME));
    for (const RawDevice& d : raw.devices) {
        if (d.handle != device) continue;
        // needed counts the terminator; a full fetch returns one less.
        UINT needed = static_cast<UINT>(d.name.size() + 1);
        if (!data) {
            *size = needed;
            return 0;
        }
        if (*size < needed) {
            *size = needed;
            return static_cast<UINT>(-1);
        }
        std::memcpy(data, d.name.c_str(), needed);
        return needed - 1;
    }
    ADD_FAILURE() << "name asked for an unknown device";
    return static_cast<UINT>(-1);
}

void BindRawInput(std::vector<RawDevice> devices) {
    raw = RawInput{};
    raw.devices = std::move(devices);
    realLibrary.GetRawInputDeviceList = GetRawInputDeviceList;
    realLibrary.GetRawInputDeviceInfoA = GetRawInputDeviceInfoA;
}

}  // namespace fake
