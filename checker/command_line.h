// The checker's command line: morvane-check [--all] [FILE], morvane-check --devices [FILE].
#pragma once

#include <string>

// The program's name in its messages, as a player types it.
#ifdef _WIN32
constexpr char kProgramName[] = "MorvaneCheck";
#else
constexpr char kProgramName[] = "morvane-check";
#endif

struct CommandLine {
    std::string file = "Morvane.ini";  // in the current folder unless a file is named
    bool all = false;                  // every game section, not only the one in force
    bool devices = false;              // the Raw Input mice present, and each player's saved gun
    bool help = false;
};

// False, with *error set, when the command is wrong.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error);

// The usage text, for --help and after a wrong command.
const char* UsageText();
