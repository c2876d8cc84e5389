// Which Linux paths MorvaneConfig lists and saves as a gun, and the Win32 paths under which Wine
// shows them. They are the names that the shim opens; the tool keeps its own copy of the shim's
// rules (the two share no code), and the checker's tests hold both to the same answers.
#pragma once

#include <string>

namespace config {

// A PlayerNDevice value that starts with '/': a Unix path, not a Raw Input device name.
bool IsUnixPath(const std::string& name);

// Whether the shim opens `path` as a Linux input device: /dev/input/eventN, or an event link
// ("...-event-...") directly below /dev/input/by-id or /dev/input/by-path whose name Wine opens as
// that very file (no blanks, wildcards or separators, no trailing '.', no DOS device name).
bool IsOpenedInputDevice(const std::string& path);

// N of "/dev/input/eventN"; -1 for any other path.
int EventNodeNumber(const std::string& path);

// The same device on Wine's Z: drive ("Z:\dev\input\event3"); empty when the shim would not open
// `path`.
std::string WinePathOfDevice(const std::string& path);

}  // namespace config
