/*
 * Walks sysfs below the uhid folder: each HID device folder, then its input/inputN folders,
 * matched on the first line of their phys file, then their eventN entries. FindEventNode returns
 * the first matching event node. FindEventNodes collects every matching node of the first HID
 * device that has any, and marks as the pointer a node whose input device reports absolute axes.
 * The directory iterators take an error_code, so a missing or vanished folder gives an empty loop
 * instead of an exception.
 */
#include "event_node.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Gives an empty string when the file cannot be opened or read, so a vanished folder never matches
// a non-empty phys.
std::string FirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// With position 0, rfind can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool FindEventNode(const std::string& uhidFolder, const std::string& phys, EventNode& found) {
    std::error_code error;
    // Devices come and go while this looks (other guns): a folder that vanishes is passed over.
    for (const auto& hid : fs::directory_iterator(uhidFolder, error)) {
        const fs::path inputs = hid.path() / "input";
        for (const auto& input : fs::directory_iterator(inputs, error)) {
            if (!StartsWith(input.path().filename().string(), "input")) continue;
            if (FirstLine(input.path() / "phys") != phys) continue;
            for (const auto& node : fs::directory_iterator(input.path(), error)) {
                const std::string name = node.path().filename().string();
                if (!StartsWith(name, "event")) continue;
                // The first event node under the first matching input device wins, together with
                // its HID folder's name.
                found.event = name;
                found.hid = hid.path().filename().string();
                return true;
            }
        }
    }
    return false;
}

bool FindEventNodes(const std::string& uhidFolder, const std::string& phys, size_t count,
                    EventNodes& found) {
    std::error_code error;
    for (const auto& hid : fs::directory_iterator(uhidFolder, error)) {
        // Nodes are gathered per HID device, and found is written only on success.
        EventNodes nodes;
        nodes.hid = hid.path().filename().string();
        for (const auto& input : fs::directory_iterator(hid.path() / "input", error)) {
            if (!StartsWith(input.path().filename().string(), "input")) continue;
            if (FirstLine(input.path() / "phys") != phys) continue;
            for (const auto& node : fs::directory_iterator(input.path(), error)) {
                const std::string name = node.path().filename().string();
                if (!StartsWith(name, "event")) continue;
                nodes.events.push_back(name);
                const std::string abs = FirstLine(input.path() / "capabilities" / "abs");
                // A capabilities/abs of "0" means no absolute axes. If several nodes have them,
                // the last one listed is kept.
                if (!abs.empty() && abs != "0") nodes.pointer = name;
            }
        }
        if (nodes.events.empty()) continue;
        // The first HID device with any match decides the result: fewer than count nodes gives
        // false, so a caller can poll again while the kernel is still adding nodes.
        if (nodes.events.size() < count) return false;
        found = nodes;
        return true;
    }
    return false;
}
