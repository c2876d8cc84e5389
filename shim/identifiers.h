// The platform identifiers that decide what the shim wraps. They are the shim's own copies (the
// platform's are in a static library that the host build lacks), and are always compared whole.
#pragma once
#include "platform_types.h"

namespace ids {

extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const GUID IID_IDirectInputA;
extern const GUID IID_IDirectInput7A;
// The base device interface: a device created for it gets the 18-slot table.
extern const GUID IID_IDirectInputDeviceA;

}  // namespace ids

// True when all 16 bytes of the two identifiers are equal.
bool SameId(const GUID& a, const GUID& b);
// The identifier's address, or null when the caller gave none: the header declares a reference,
// but a game written in C passes a pointer, and it may be null. A missing identifier is never
// read; the platform answers it.
const GUID* IdAddress(const GUID& id);
