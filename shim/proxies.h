// Proxies that stand in for DirectInput objects: {table, inner}, in the platform's COM layout.
#pragma once
#include "platform_types.h"

struct DirectInputProxy {
    const void* table;
    IDirectInputA* inner;  // an IDirectInputA or IDirectInput7A of the real library
};

struct DeviceProxy {
    const void* table;
    IDirectInputDeviceA* inner;
};

// The real device behind a device proxy that the game called a method on.
inline IDirectInputDeviceA* InnerDevice(IDirectInputDeviceA* self) {
    return reinterpret_cast<DeviceProxy*>(self)->inner;
}
