// The platform's Raw Input device list, as the shim's device look-ups use it through RealLibrary:
// tests fill raw.devices and bind the two functions below.
#pragma once

#include <string>
#include <vector>

#include "platform_types.h"

namespace fake {

struct RawDevice {
    HANDLE handle;
    DWORD type;
    std::string name;
};

struct RawInput {
    std::vector<RawDevice> devices;
    int fetchesThatGrow = 0;    // this many fetches find one device more than was there before
    int fetchesThatShrink = 0;  // this many fetches find the last device gone
    std::vector<HANDLE> named;  // the devices whose names were asked for, in order
    int listCalls = 0;
    int nameCalls = 0;
    bool failCount = false;
};

// The current test's devices; reset them in SetUp.
extern RawInput raw;

UINT WINAPI GetRawInputDeviceList(PRAWINPUTDEVICELIST list, PUINT count, UINT entrySize);
UINT WINAPI GetRawInputDeviceInfoA(HANDLE device, UINT command, LPVOID data, PUINT size);

// Fresh devices, and RealLibrary's two look-up functions bound to the fakes.
void BindRawInput(std::vector<RawDevice> devices);

}  // namespace fake
