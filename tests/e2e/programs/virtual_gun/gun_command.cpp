/*
 * Turns one line of the gun's text protocol into a GunCommand. The line is split on whitespace,
 * the first word picks the command and the count of the remaining words picks its form. Each
 * number goes through Number with that field's own bounds. A line that parses returns true with
 * its kind set, and a blank line returns true with kind kNone. Any other line returns false with
 * kind kNone and an error quoting the line, either as an unknown command or as bad arguments.
 */
#include "gun_command.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace {

// Accepts only a whole base-10 integer within minimum..maximum. For "12x", strtoll stops at 'x'
// and the call fails; an overflowing number sets errno to ERANGE. On every failure `value` is left
// as it was.
bool Number(const std::string& word, int64_t minimum, int64_t maximum, int64_t& value) {
    if (word.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < minimum || parsed > maximum) return false;
    value = parsed;
    return true;
}

}  // namespace

bool ParseGunCommand(const std::string& line, GunCommand& command, std::string& error) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    // Resetting first gives each command the defaults of a fresh GunCommand, so a click without N
    // or MS keeps button 1 and a 150 ms hold.
    command = GunCommand{};
    if (words.empty()) return true;
    const std::string& verb = words[0];
    const size_t fields = words.size() - 1;
    int64_t value = 0;
    auto coordinates = [&] {
        // x and y are int64 fields but are bounded here to the int32 range.
        return Number(words[1], INT32_MIN, INT32_MAX, command.x) &&
               Number(words[2], INT32_MIN, INT32_MAX, command.y);
    };
    auto button = [&](const std::string& word) {
        if (!Number(word, 1, 3, value)) return false;
        command.button = static_cast<int>(value);
        return true;
    };
    if (verb == "move" && fields == 2) {
        command.kind = GunCommand::kMove;
        if (coordinates()) return true;
    } else if ((verb == "down" || verb == "up") && fields == 1) {
        command.kind = verb == "down" ? GunCommand::kDown : GunCommand::kUp;
        if (button(words[1])) return true;
    } else if ((verb == "down" || verb == "up") && fields == 2) {
        command.kind = verb == "down" ? GunCommand::kDown : GunCommand::kUp;
        static const struct {
            const char* word;
            GunCommand::Node node;
            int64_t first, last;
        } kNodes[] = {{"mouse", GunCommand::kMouse, 1, 5},
                      {"joy", GunCommand::kJoystick, 1, 2},
                      {"pad", GunCommand::kPad, 1, 8},
                      {"key", GunCommand::kKey, 4, 101}};
        for (const auto& node : kNodes) {
            // A node word with a number outside its range, such as "down key 3" (keys are 4 to
            // 101), moves on to the next entry and ends at the bad-arguments error.
            if (words[1] != node.word || !Number(words[2], node.first, node.last, value)) continue;
            command.node = node.node;
            command.button = static_cast<int>(value);
            return true;
        }
    } else if (verb == "click" && fields >= 2 && fields <= 4) {
        command.kind = GunCommand::kClick;
        // With only two fields the button test is skipped, so the button stays 1.
        bool ok = coordinates() && (fields < 3 || button(words[3]));
        if (ok && fields == 4) {
            ok = Number(words[4], 0, 10000, value);
            command.holdMs = static_cast<int>(value);
        }
        if (ok) return true;
    } else if (verb == "stream" && fields == 6) {
        command.kind = GunCommand::kStream;
        int64_t hz = 0;
        int64_t ms = 0;
        if (Number(words[1], 1, 10000, hz) && Number(words[2], 1, 60000, ms) &&
            Number(words[3], INT32_MIN, INT32_MAX, command.x) &&
            Number(words[4], INT32_MIN, INT32_MAX, command.y) &&
            Number(words[5], INT32_MIN, INT32_MAX, command.x2) &&
            Number(words[6], INT32_MIN, INT32_MAX, command.y2)) {
            command.hz = static_cast<int>(hz);
            command.durationMs = static_cast<int>(ms);
            return true;
        }
    } else if (verb == "quit" && fields == 0) {
        command.kind = GunCommand::kQuit;
        return true;
    } else if (verb != "move" && verb != "down" && verb != "up" && verb != "click" &&
               verb != "stream" && verb != "quit") {
        error = "unknown command \"" + line + "\"";
        command.kind = GunCommand::kNone;
        return false;
    }
    error = "bad arguments in \"" + line + "\"";
    command.kind = GunCommand::kNone;
    return false;
}
