/*
 * Turns a ProfileRefusal into one line of text. A switch on the reason picks the wording and puts
 * in the section, key and value that the loader stored, or the missing file's path. For a missing,
 * empty or zero key, it appends what that key must hold, which is chosen from the key's name.
 */
#include "profile_refusal.h"

#include <cstdio>
#include <cstring>

namespace {

// What a refused key must hold, for the keys that can refuse one.
const char* Requirement(const char* key) {
    if (std::strcmp(key, "UseConfig") == 0) {
        return ": no game is chosen (run MorvaneConfig.exe in the game's folder and choose it, or "
               "set UseConfig to the name of the game's section)";
    }
    // A prefix match, so each key beginning with Player shares this requirement, and likewise each
    // Scale key below.
    if (std::strncmp(key, "Player", 6) == 0) {
        return " (every player up to NumPlayers needs a trigger key code other than 0)";
    }
    if (std::strncmp(key, "Scale", 5) == 0) return " (it must be a number other than 0)";
    return "";
}

}  // namespace

void DescribeProfileRefusal(const ProfileRefusal& refusal, const char* iniPath, char* text,
                            size_t size) {
    // With no room nothing is written, not even a terminator; otherwise snprintf cuts the text to
    // size - 1 characters and terminates it.
    if (size == 0) return;
    const char* section = refusal.section;
    const char* key = refusal.key;
    switch (refusal.reason) {
        case RefusalReason::kNone:
            text[0] = '\0';
            return;
        case RefusalReason::kNoPath:
            std::snprintf(text, size,
                          "the game's folder is not known, or too long for the path of "
                          "Morvane.ini");
            return;
        case RefusalReason::kNoFile:
            std::snprintf(text, size, "there is no file %s", iniPath);
            return;
        case RefusalReason::kNoSection:
            std::snprintf(text, size,
                          "[%s] %s is \"%s\", but the file has no section of that name with keys "
                          "in it",
                          section, key, refusal.value);
            return;
        case RefusalReason::kMissingKey:
            std::snprintf(text, size, "[%s] has no %s%s", section, key, Requirement(key));
            return;
        case RefusalReason::kEmptyValue:
            std::snprintf(text, size, "[%s] %s is empty%s", section, key, Requirement(key));
            return;
        case RefusalReason::kZero:
            std::snprintf(text, size, "[%s] %s is \"%s\", which reads as 0%s", section, key,
                          refusal.value, Requirement(key));
            return;
    }
    // A reason value outside the enumerators falls out of the switch and yields empty text, as
    // kNone does.
    text[0] = '\0';
}
