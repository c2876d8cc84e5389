/*
 * Builds the report on a gun's event nodes from sysfs. For each node it reads the name and the key
 * and abs capability bitmaps, decodes the bitmaps into code numbers, and checks the profile's
 * trigger and reload codes against them. The named node comes first and its siblings after it; a
 * code found only on a sibling counts only when the profile gives a trigger or reload code.
 * Absolute ranges appear only where ReadAbsoluteRanges can answer.
 */
#include "linux_gun_nodes.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "linux_abs_ranges.h"
#include "linux_device_paths.h"
#include "linux_files.h"
#include "linux_input_codes.h"
#include "linux_sibling_nodes.h"

namespace {

constexpr int kBitsPerWord = 64;
constexpr uint16_t kAbsX = 0;
constexpr uint16_t kAbsY = 1;
// The fallback trigger and reload codes passed to CodeLine when the profile gives no value.
constexpr uint16_t kBtnLeft = 0x110;
constexpr uint16_t kBtnRight = 0x111;
// A node's codes beyond this many are counted, not named: a keyboard node has a hundred.
constexpr size_t kCodesNamed = 12;

std::string SysfsOf(int number) { return "/sys/class/input/event" + std::to_string(number); }

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// A missing sysfs file reads as empty, so such a node gets an empty name, no codes and no absolute
// axes instead of a failure.
LinuxGunNode NodeOf(int number) {
    LinuxGunNode node;
    node.path = "/dev/input/event" + std::to_string(number);
    const std::string device = SysfsOf(number) + "/device";
    node.name = FirstLine(config::ReadLinuxFile(device + "/name").value_or(""));
    const std::vector<uint16_t> abs = CodesOfBitmap(config::ReadLinuxFile(device + "/capabilities/abs").value_or(""));
    // Absolute only when both X and Y appear among the abs codes.
    node.absolute = std::count(abs.begin(), abs.end(), kAbsX) == 1 && std::count(abs.begin(), abs.end(), kAbsY) == 1;
    node.codes = CodesOfBitmap(config::ReadLinuxFile(device + "/capabilities/key").value_or(""));
    return node;
}

// Example: a code without a kernel name, such as 0x2c0, prints as "0x2c0".
std::string CodeName(uint16_t code) {
    const char* name = LinuxKeyCodeName(code);
    if (name != nullptr) return name;
    std::ostringstream text;
    text << "0x" << std::hex << code;
    return text.str();
}

// Example: a node with 20 codes prints the first 12 names, then " ... (20 codes)".
std::string CodesText(const std::vector<uint16_t>& codes) {
    if (codes.empty()) return "no keys or buttons";
    std::string text;
    for (size_t i = 0; i < codes.size() && i < kCodesNamed; ++i) text += (i == 0 ? "" : " ") + CodeName(codes[i]);
    if (codes.size() > kCodesNamed) text += " ... (" + std::to_string(codes.size()) + " codes)";
    return text;
}

std::string RangeText(const AbsAxisRange& range) {
    return std::to_string(range.minimum) + ".." + std::to_string(range.maximum);
}

// One of the profile's codes: which it is, and on which nodes of the gun it is.
std::string CodeLine(int player, const char* role, const char* key, const std::string& value,
                     uint16_t fallback, bool othersRead, const std::vector<LinuxGunNode>& nodes) {
    const std::string who = "player " + std::to_string(player) + "'s " + role + " ";
    const std::string keyName = "Player" + std::to_string(player) + key;
    uint16_t code = fallback;
    std::string source = "the default";
    // An empty value keeps the fallback with "the default" as its source; a value that does not
    // parse is reported with the fallback named, and no node is checked.
    if (!value.empty()) {
        if (!ParseLinuxKeyCode(value.c_str(), &code)) {
            return who + CodeName(fallback) + ": " + keyName + "=" + value +
                   " is no Linux key or button code (a kernel name such as BTN_TRIGGER, or a number), "
                   "so the shim takes " + CodeName(fallback);
        }
        source = keyName;
    }
    const std::string head = who + CodeName(code) + " (" + source + "): ";
    std::vector<std::string> on;
    // Nodes are scanned in order: a match on the named node (index 0) answers at once, a match on
    // a sibling only when othersRead; otherwise the sibling match is remembered and the scan goes
    // on.
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (std::find(nodes[i].codes.begin(), nodes[i].codes.end(), code) == nodes[i].codes.end()) continue;
        on.push_back(nodes[i].path);
        if (i == 0 || othersRead) return head + "on " + nodes[i].path;
    }
    // Reached when the code is only on siblings and the profile gives neither code; adding the
    // suggested key makes othersRead true.
    if (!on.empty()) {
        return head + "on " + on.front() + " only, another node of the gun, which the shim reads only when the "
               "profile gives Player" + std::to_string(player) + "TriggerCode or Player" + std::to_string(player) +
               "ReloadCode: add " + keyName + "=" + CodeName(code);
    }
    return head + "on no node of the gun, so the gun never presses it: give " + keyName +
           " the code of the gun's " + role + " button";
}

}  // namespace

std::vector<uint16_t> CodesOfBitmap(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(FirstLine(text));
    for (std::string word; in >> word;) {
        // Each word may hold at most 16 hex digits (64 bits); any other token makes the whole text
        // no bitmap.
        if (word.size() > kBitsPerWord / 4 ||
            !std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isxdigit(c) != 0; })) {
            return {};
        }
        words.push_back(word);
    }
    // The kernel's codes end at 0x2FF: twelve words.
    if (words.size() > 12) return {};
    std::vector<uint16_t> codes;
    // The last word holds codes 0 to 63, the one before it the next 64, and so on.
    for (size_t w = 0; w < words.size(); ++w) {
        // Words are counted from the end, so w=0 is the last word. Example: "1 0" gives only code
        // 64, since the last word "0" covers codes 0 to 63 and the "1" before it sets bit 0 of the
        // next 64.
        const unsigned long long bits = std::stoull(words[words.size() - 1 - w], nullptr, 16);
        for (int bit = 0; bit < kBitsPerWord; ++bit) {
            if ((bits >> bit) & 1) codes.push_back(static_cast<uint16_t>(w * kBitsPerWord + bit));
        }
    }
    return codes;
}

std::vector<LinuxGunNode> FindLinuxGunNodes(const std::string& node) {
    const int named = config::EventNodeNumber(node);
    // Not an eventN path: no nodes at all.
    if (named < 0) return {};
    std::vector<LinuxGunNode> nodes = {NodeOf(named)};
    for (int number : config::SiblingEventNodes(named)) nodes.push_back(NodeOf(number));
    return nodes;
}

std::vector<std::string> DescribeLinuxGunNodes(int player, const std::vector<LinuxGunNode>& nodes,
                                               const std::string& triggerValue,
                                               const std::string& reloadValue) {
    std::vector<std::string> lines;
    if (nodes.empty()) return lines;
    const std::string who = "player " + std::to_string(player) + "'s gun";
    lines.push_back(who + " has " + std::to_string(nodes.size()) + " event node" + (nodes.size() == 1 ? "" : "s") +
                    (nodes.size() == 1 ? " (no other node of a HID device)" : "") + ":");
    for (size_t i = 0; i < nodes.size(); ++i) {
        const LinuxGunNode& node = nodes[i];
        lines.push_back("  " + node.path + (i == 0 ? " (named)" : "") + " \"" + node.name + "\": " +
                        (node.absolute ? "absolute X and Y; " : "") + CodesText(node.codes));
        AbsAxisRange x;
        AbsAxisRange y;
        // Only an absolute node whose ranges can be asked for gets this line. Example: X 0..1023
        // and Y 0..767 give Player1Calibration=0,0,1023,767 for player 1.
        if (!node.absolute || !ReadAbsoluteRanges(node.path, x, y)) continue;
        lines.push_back("    its ranges: X " + RangeText(x) + ", Y " + RangeText(y) +
                        "; to map them onto the game's picture (left, top, right, bottom): Player" +
                        std::to_string(player) + "Calibration=" + std::to_string(x.minimum) + "," +
                        std::to_string(y.minimum) + "," + std::to_string(x.maximum) + "," +
                        std::to_string(y.maximum));
    }
    // Giving either value makes siblings count for both the trigger and the reload code.
    const bool othersRead = !triggerValue.empty() || !reloadValue.empty();
    lines.push_back(CodeLine(player, "trigger", "TriggerCode", triggerValue, kBtnLeft, othersRead, nodes));
    lines.push_back(CodeLine(player, "reload", "ReloadCode", reloadValue, kBtnRight, othersRead, nodes));
    return lines;
}
