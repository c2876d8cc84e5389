// The virtual gun's commands, one a line on its standard input:
//     move X Y            the pointer to X,Y (in the axes' logical units)
//     down N / up N       press / release button N: 1 trigger, 2 reload, 3 middle
//     down NODE N / up NODE N
//                         the same on one node of a gun with several (virtual_gun --kind): NODE
//                         mouse (buttons 1 to 5: BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE,
//                         BTN_EXTRA), joy (1 BTN_TRIGGER, 2 BTN_THUMB), pad (1 to 8: BTN_SOUTH
//                         on) or key (a HID keyboard usage, 4 to 101: 4 is KEY_A)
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
    // Which of the gun's nodes a down or up is for: its main one (the pointer), or one named.
    enum Node { kMain, kMouse, kJoystick, kPad, kKey } node = kMain;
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
// a number that is none, a button other than 1 to 3 (or outside the named node's), a hold outside 0 to 10000 ms, a rate or a
// length of a stream outside its bounds).
bool ParseGunCommand(const std::string& line, GunCommand& command, std::string& error);
