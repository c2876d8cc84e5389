/*
 * Parses the checker's arguments into a CommandLine and builds its usage text. Options are
 * recognized until "--"; after it every argument, even one starting with '-', is taken as the file
 * name. At most one file may be named and an empty name is refused, while a lone "-" counts as a
 * file name rather than an option.
 */
#include "command_line.h"

#include <cstdio>
#include <cstring>

// The line is filled in place, so fields that no argument sets keep their defaults (the file stays
// Morvane.ini); on the first wrong argument it returns with the earlier fields already set.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* line, std::string* error) {
    bool fileNamed = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!optionsEnded && std::strcmp(argument, "/?") == 0) {  // as Windows programs take it
            line->help = true;
            continue;
        }
        // A lone "-" fails this test (its second character is the terminator) and falls through to
        // be taken as a file name.
        if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            if (std::strcmp(argument, "--all") == 0) {
                line->all = true;
            } else if (std::strcmp(argument, "--devices") == 0) {
                line->devices = true;
            } else if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
                line->help = true;
            } else if (std::strcmp(argument, "--") == 0) {
                optionsEnded = true;
            } else {
                *error = std::string("unknown option ") + argument;
                return false;
            }
            continue;
        }
        // Example: "a.ini b.ini" sets file to a.ini, then fails on b.ini with a message naming
        // both.
        if (fileNamed) {
            *error = std::string("more than one file: ") + line->file + " and " + argument;
            return false;
        }
        if (argument[0] == '\0') {
            *error = "an empty file name";
            return false;
        }
        line->file = argument;
        fileNamed = true;
    }
    return true;
}

const char* UsageText() {
    // Static, so the returned pointer stays valid after the call; each call rewrites the same
    // buffer.
    static char text[1024];
    std::snprintf(text, sizeof text,
                  "usage: %s [--all] [FILE]\n"
                  "       %s --devices [FILE]\n"
                  "Checks a Lumtrax profile file as the shim (DINPUT.DLL) reads it when a game "
                  "starts.\n"
                  "  FILE   the profile file (default: Morvane.ini in the current folder)\n"
                  "  --all  check every game section, not only the one that UseConfig names\n"
                  "  --devices  list the guns' devices present (Raw Input mice on Windows, Linux\n"
                  "         pointer devices under Wine and on Linux), as MorvaneConfig shows them,\n"
                  "         and say whether each player's saved gun is there and readable\n"
                  "Exit status: 0 the section in force is accepted, 1 it is refused,\n"
                  "2 the file cannot be read or the command is wrong.\n",
                  kProgramName, kProgramName);
    return text;
}
