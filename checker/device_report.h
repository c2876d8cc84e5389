// The guns a profile saves against the devices that are present: a gun whose device is not
// plugged in (or cannot be read) gets no input, while the shim still accepts the profile.
// MorvaneCheck.exe sees the Raw Input mice of the machine it runs on and, under Wine, its Linux
// pointer devices; morvane-check (Linux) sees the Linux pointer devices only.
#pragma once

// Lists the devices present, each by the name PlayerNDevice saves and by the text MorvaneConfig
// shows for it, then for each player whose [General] PlayerNDevice in the file at iniPath is not
// empty whether that device is there (and, where it is not, what to do). iniPath may be null: no
// profile, the lists alone.
void PrintDeviceReport(const char* iniPath);
