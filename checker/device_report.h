// The guns a profile saves against the Raw Input mice that are present: a gun whose device is
// not plugged in gets no input, while the shim still accepts the profile. MorvaneCheck.exe sees
// the devices of the machine it runs on; morvane-check (Linux) sees none and says so.
#pragma once

// Null where this checker sees Raw Input devices; else "cannot see devices" and why, one line.
const char* WhyNoDevices();

// Lists the Raw Input mice present, each by its device name and by the text MorvaneConfig shows
// for it, then for each player whose [General] PlayerNDevice in the file at iniPath is not empty
// whether that device is present (and, where it is not, a mouse of the same model). iniPath may
// be null: no profile, the list alone. Only where WhyNoDevices() is null.
void PrintDeviceReport(const char* iniPath);
