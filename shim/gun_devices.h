// Raw Input guns by device name: the walk over the devices present (the start-up look-up of each
// player's gun uses it), the model part of a name, and what is told about a saved gun that is not
// there. A gun left without its device gets no input, so start-up names it in a debug line, and
// the profile checker says the same.
#pragma once

#include <cstddef>

#include "platform_types.h"

// Called for each device present, in the platform's order, with its list entry and its name;
// true ends the walk at that device.
using DeviceVisitor = bool (*)(void* context, const RAWINPUTDEVICELIST& entry, const char* name);

// Walks the devices through RealLibrary's Raw Input functions; returns the device at which visit
// ended the walk, or null. Nothing is visited without Raw Input. A device whose name cannot be
// had is passed over.
HANDLE WalkRawInputDevices(DeviceVisitor visit, void* context);

// Whether two device names carry the same "VID_xxxx&PID_xxxx" part (letter case aside): the same
// model of device, perhaps in another port. False when either has no such part.
bool SameDeviceModel(const char* first, const char* second);

// The first mouse present of the same model as saved; false, with *found empty, when there is
// none. The name is cut to size.
bool FindMouseOfSameModel(const char* saved, char* found, size_t size);

// One line without a line end: player's gun gets no input, since its saved device (saved) is not
// present; and the mouse of the same model (same VID and PID) that MorvaneConfig can choose
// instead, where one is present.
void DescribeMissingGun(int player, const char* saved, char* text, size_t size);

// Whether player's gun, in the profile the shim loaded last, names a device that the look-up
// did not find (raw mode, a player up to NumPlayers, a saved name that is not empty); the name
// goes to saved, cut to size.
bool SavedGunMissing(int player, char* saved, size_t size);
