#include "linux_input_devices.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "linux_files.h"
#include "linux_device_paths.h"

namespace config {

namespace {

const char kInputFolder[] = "/dev/input";
const char kLinkFolders[][8] = {"by-id", "by-path"};
const char kMouseLinkEnd[] = "-event-mouse";
const char kEventMark[] = "-event-";
const char kEventNode[] = "event";
constexpr long kBtnLeft = 0x110;

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

std::string SysfsDeviceFile(int eventNumber, const char* file) {
    return "/sys/class/input/event" + std::to_string(eventNumber) + "/device/" + file;
}

// The kernel writes codes in upper-case hex; the lower-case letters mark the lists.
bool IsCodeDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The device's key codes from its modalias ("input:b0003v...-e0,1,2,k110,111,r0,1,a...": codes in
// hex after "k", up to the next letter). The capability bitmaps beside it are printed in the
// kernel's long words, whose width the text does not tell; the modalias lists the codes.
bool HasLeftButton(int eventNumber) {
    const std::optional<std::string> modalias = ReadLinuxFile(SysfsDeviceFile(eventNumber, "modalias"));
    if (!modalias) return false;
    const std::size_t bits = modalias->find('-');
    if (bits == std::string::npos) return false;
    const std::size_t keys = modalias->find('k', bits);
    if (keys == std::string::npos) return false;
    std::size_t at = keys + 1;
    while (at < modalias->size()) {
        std::size_t end = at;
        while (end < modalias->size() && IsCodeDigit((*modalias)[end])) ++end;
        if (end == at || end - at > 4) break;  // the next letter, or no code
        if (std::strtol(modalias->substr(at, end - at).c_str(), nullptr, 16) == kBtnLeft) return true;
        if (end >= modalias->size() || (*modalias)[end] != ',') break;
        at = end + 1;
    }
    return false;
}

// The sysfs name up to its line end, as plain text: a control character becomes a blank, and a
// byte outside ASCII (UTF-8, which the lists' code page would garble) a "?".
std::string SysfsName(int eventNumber) {
    const std::optional<std::string> text = ReadLinuxFile(SysfsDeviceFile(eventNumber, "name"));
    std::string name;
    if (!text) return name;
    for (char c : *text) {
        if (c == '\n' || c == '\0') break;
        const auto byte = static_cast<unsigned char>(c);
        name += byte < 0x20 ? ' ' : byte >= 0x7F ? '?' : c;
    }
    const std::size_t last = name.find_last_not_of(' ');
    name.erase(last == std::string::npos ? 0 : last + 1);
    return name.substr(std::min(name.size(), name.find_first_not_of(' ')));
}

// "usb-Lumtrax_Test_Gun_1-if02-event-mouse" -> "Lumtrax Test Gun 1-if02": udev puts the bus
// first and the node's kind last, and writes blanks as "_".
std::string ReadableLinkName(const std::string& name) {
    std::string text = name.substr(0, name.rfind(kEventMark));
    const std::size_t bus = text.find('-');
    if (bus != std::string::npos && bus + 1 < text.size()) text.erase(0, bus + 1);
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

}  // namespace

std::vector<std::string> ListLinuxPointerDevices() {
    std::vector<std::string> paths;
    for (const char* folder : kLinkFolders) {
        const std::string base = std::string(kInputFolder) + "/" + folder;
        std::vector<std::string> names = ListLinuxFolder(base);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = base + "/" + name;
            if (!EndsWith(name, kMouseLinkEnd) || !IsOpenedInputDevice(path)) continue;
            // A link's name says nothing of where it leads: it is a gun only when it leads to an event
            // node that is one.
            const LinkTarget target = FollowInputLink(path);
            const int event = target.end == LinkEnd::kInputNode ? EventNodeNumber(target.node) : -1;
            if (event >= 0 && HasLeftButton(event)) paths.push_back(path);
        }
    }
    std::vector<std::pair<int, std::string>> events;  // number, path
    for (const std::string& name : ListLinuxFolder(kInputFolder)) {
        const std::string path = std::string(kInputFolder) + "/" + name;
        if (!StartsWith(name, kEventNode) || !IsOpenedInputDevice(path)) continue;
        events.emplace_back(EventNodeNumber(path), path);
    }
    std::sort(events.begin(), events.end());
    for (const auto& [event, path] : events) {
        if (HasLeftButton(event)) paths.push_back(path);
    }
    return paths;
}

std::string LinuxInputDeviceText(const std::string& path) {
    const int event = EventNodeNumber(path);
    if (event >= 0) {
        const std::string name = SysfsName(event);
        return (name.empty() ? std::string("Input device") : name) + " (event" + std::to_string(event) + ")";
    }
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    const std::string folder = path.substr(0, slash);
    const bool byId = EndsWith(folder, "/by-id");
    return (byId ? ReadableLinkName(name) : name.substr(0, name.rfind(kEventMark))) + (byId ? " (by-id)" : " (by-path)");
}

}  // namespace config
