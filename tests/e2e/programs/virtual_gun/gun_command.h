// The virtual gun's commands, one a line on its standard input:
//     move X Y            the pointer to X,Y (in the axes' logical units)
//     down N / up N       press / release button N: 1 trigger, 2 reload, 3 middle
//     click X Y [N [MS]]  move, press N (default 1), hold MS milliseconds (default 150), release
//     stream HZ MS X Y X2 Y2
//                         HZ reports a second for MS milliseconds (1 to 10000 Hz, up to 60 s), the
//                         pointer going in a straight line from X,Y to X2,Y2, where the last report
//                         puts it; the buttons stay as they are (a held trigger stays held)
//     quit                unplug the gun and end
// Blank lines are ignored.
#pragma once

#include <cstdint>
#include <string>

struct GunCommand {
    enum Kind { kNone, kMove, kDown, kUp, kClick, kStream, kQuit } kind = kNone;
    int64_t x = 0;
    int64_t y = 0;
    int button = 1;
    int holdMs = 150;
    // stream: the rate, how long, and where the pointer ends.
    int hz = 0;
    int durationMs = 0;
    int64_t x2 = 0;
    int64_t y2 = 0;
};

// False with `error` set for a line that is no command (unknown word, missing or extra fields,
// a number that is none, a button other than 1 to 3, a hold outside 0 to 10000 ms, a rate or a
// length of a stream outside its bounds).
bool ParseGunCommand(const std::string& line, GunCommand& command, std::string& error);
