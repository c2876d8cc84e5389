#include "linux_device_paths.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace config {

namespace {

const char kInputFolder[] = "/dev/input/";
const char kLinkFolders[][10] = {"by-id/", "by-path/"};
const char kEventNode[] = "event";
const char kEventLinkMark[] = "-event-";
constexpr std::size_t kMaxEventDigits = 5;

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// What udev puts in a link's name and a Win32 path carries: printable ASCII without blanks,
// wildcards, quotes, pipes or separators.
bool IsLinkNameCharacter(unsigned char c) { return c > 0x20 && c < 0x7F && std::strchr("/\\*?\"<>|", c) == nullptr; }

bool IsDosDeviceName(std::string part) {
    for (char& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (part == "CON" || part == "NUL" || part == "AUX" || part == "PRN") return true;
    return part.size() == 4 && (StartsWith(part, "COM") || StartsWith(part, "LPT")) && part[3] >= '1' && part[3] <= '9';
}

// Wine opens a last component that is a DOS device name as the device: alone, before a '.' or
// after a ':'. Each part that starts the name or follows a ':' and runs to the next '.' or ':' is
// checked.
bool NamesDosDevice(const std::string& name) {
    std::size_t start = 0;
    while (true) {
        const std::size_t end = std::min(name.find_first_of(".:", start), name.size());
        if (IsDosDeviceName(name.substr(start, end - start))) return true;
        const std::size_t colon = name.find(':', end);
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

bool IsEventLinkName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return IsLinkNameCharacter(static_cast<unsigned char>(c)); })) {
        return false;
    }
    // Wine drops trailing dots, so such a name would open another file.
    if (name.back() == '.' || NamesDosDevice(name)) return false;
    return name.find(kEventLinkMark) != std::string::npos;
}

bool IsEventNodeDigits(const std::string& digits) {
    return !digits.empty() && digits.size() <= kMaxEventDigits &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsUnixPath(const std::string& name) { return !name.empty() && name[0] == '/'; }

bool IsOpenedInputDevice(const std::string& path) {
    if (!StartsWith(path, kInputFolder)) return false;
    const std::string rest = path.substr(std::strlen(kInputFolder));
    for (const char* folder : kLinkFolders) {
        if (StartsWith(rest, folder)) return IsEventLinkName(rest.substr(std::strlen(folder)));
    }
    return StartsWith(rest, kEventNode) && IsEventNodeDigits(rest.substr(std::strlen(kEventNode)));
}

int EventNodeNumber(const std::string& path) {
    const std::string node = std::string(kInputFolder) + kEventNode;
    if (!IsOpenedInputDevice(path) || !StartsWith(path, node)) return -1;
    return std::stoi(path.substr(node.size()));
}

std::string WinePathOfDevice(const std::string& path) {
    if (!IsOpenedInputDevice(path)) return std::string();
    std::string winePath = "Z:" + path;
    std::replace(winePath.begin(), winePath.end(), '/', '\\');
    return winePath;
}

}  // namespace config
