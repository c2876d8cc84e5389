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

// The constant tables, one per kind of proxy, in slot order. Untouched slots forward to `inner`.
extern const IDirectInputAVtbl DirectInputProxyTable;     // 8 slots, for IDirectInputA
extern const IDirectInput7AVtbl DirectInput7ProxyTable;   // 10 slots, for IDirectInput7A
extern const IDirectInputDeviceAVtbl KeyboardProxyTable;  // 18 slots
extern const IDirectInputDeviceAVtbl MouseProxyTable;     // 18 slots
// A system keyboard or mouse created through CreateDeviceEx for an extended device interface
// (IDirectInputDevice2A, IDirectInputDevice7A) gets these: the same 18 slots, then the later ones
// (Poll, SendDeviceData, ...) forwarded, so no call of the game lands outside its table.
extern const IDirectInputDevice7AVtbl KeyboardExtendedProxyTable;  // 29 slots
extern const IDirectInputDevice7AVtbl MouseExtendedProxyTable;     // 29 slots

// After a creation call of the real library: when it succeeded and left an object in *out, puts a
// new DirectInputProxy with `table` around that object in its place. A failed call, or one that left
// nothing, is left as it is; so is the real object when no proxy can be allocated.
void WrapCreatedDirectInput(HRESULT result, void** out, const void* table);
