// The virtual gun's commands, one a line on its standard input:
//     move X Y            the pointer to X,Y (in the axes' logical units)
//     down N / up N       press / release button N: 1 trigger, 2 reload, 3 middle
//     click X Y [N [MS]]  move, press N (default 1), hold MS milliseconds (default 150), release
//     quit                unplug the gun and end
// Blank lines are ignored.
#pragma once

#include <cstdint>
#include <string>

struct GunCommand {
    enum Kind { kNone, kMove, kDown, kUp, kClick, kQuit } kind = kNone;
    int64_t x = 0;
    int64_t y = 0;
    int button = 1;
    int holdMs = 150;
};

// False with `error` set for a line that is no command (unknown word, missing or extra fields,
// a number that is none, a button other than 1 to 3, a hold outside 0 to 10000 ms).
bool ParseGunCommand(const std::string& line, GunCommand& command, std::string& error);
