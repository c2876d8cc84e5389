#include "linux_input_names.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr char kInputFolder[] = "/dev/input/";
constexpr char kEventNode[] = "event";
constexpr char kLinkFolders[][10] = {"by-id/", "by-path/"};
// udev's links to event nodes carry this; its links to the mouse-protocol nodes (mouseN), which
// deliver no event records, do not.
constexpr char kEventLinkMark[] = "-event-";
constexpr size_t kMaxEventDigits = 5;
constexpr char kWineRoot[] = "Z:";

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// udev builds link names from letters, digits and a few marks; anything a Win32 path cannot carry
// (wildcards, quotes, pipes, separators), blanks, controls and non-ASCII bytes, which reach Wine
// through the game's code page, is refused.
bool IsLinkNameCharacter(unsigned char c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    return std::strchr("/\\*?\"<>|", c) == nullptr;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(const char* text, size_t length, const char* upper) {
    if (std::strlen(upper) != length) return false;
    for (size_t i = 0; i < length; ++i) {
        if (Upper(text[i]) != upper[i]) return false;
    }
    return true;
}

bool IsDosDeviceName(const char* text, size_t length) {
    for (const char* device : {"CON", "NUL", "AUX", "PRN"}) {
        if (EqualsIgnoringCase(text, length, device)) return true;
    }
    if (length != 4 || text[3] < '1' || text[3] > '9') return false;
    return EqualsIgnoringCase(text, 3, "COM") || EqualsIgnoringCase(text, 3, "LPT");
}

// Wine opens a path whose last component is a DOS device name as that device (COM1 is the serial
// port): the whole component, what stands before its extension ("COM1.x") or what follows a colon
// ("x:COM1", "x:COM1.y"). Every part that starts the component or follows a colon and runs to the
// next '.' or ':' is checked, which covers each of these and refuses a little more than Wine maps.
bool NamesDosDevice(const char* name) {
    const char* part = name;
    while (true) {
        const size_t length = std::strcspn(part, ".:");
        if (IsDosDeviceName(part, length)) return true;
        const char* colon = std::strchr(part + length, ':');
        if (colon == nullptr) return false;
        part = colon + 1;
    }
}

const char* LinkNameRefusal(const char* name) {
    if (*name == '\0') return "names no link below its folder";
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return "is not a link below /dev/input/by-id or /dev/input/by-path";
    }
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c == '/') return "is not a link directly below /dev/input/by-id or /dev/input/by-path";
        if (!IsLinkNameCharacter(static_cast<unsigned char>(*c))) {
            return "holds a character that a link made by udev does not have";
        }
    }
    // Wine drops a name's trailing dots, so the file opened would be another one.
    if (name[std::strlen(name) - 1] == '.') return "ends in \".\", which Wine drops from a name";
    if (NamesDosDevice(name)) {
        return "names a DOS device (CON, NUL, AUX, PRN, COM1-9, LPT1-9), which Wine would open "
               "in place of the file";
    }
    if (std::strstr(name, kEventLinkMark) == nullptr) {
        return "is not an event device link (its name has no \"-event-\", as in "
               "\"...-event-mouse\")";
    }
    return nullptr;
}

const char* EventNodeRefusal(const char* digits) {
    const size_t count = std::strlen(digits);
    if (count == 0 || count > kMaxEventDigits) return "is not an event node /dev/input/eventN";
    for (const char* c = digits; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return "is not an event node /dev/input/eventN";
    }
    return nullptr;
}

const char* InputPathRefusal(const char* path) {
    if (!StartsWith(path, kInputFolder)) {
        return "is not below /dev/input/ (only input devices are opened)";
    }
    const char* rest = path + std::strlen(kInputFolder);
    for (const char* folder : kLinkFolders) {
        if (StartsWith(rest, folder)) return LinkNameRefusal(rest + std::strlen(folder));
    }
    if (StartsWith(rest, kEventNode)) return EventNodeRefusal(rest + std::strlen(kEventNode));
    return "is neither /dev/input/eventN nor a link below /dev/input/by-id or /dev/input/by-path";
}

}  // namespace

DeviceNameClass ClassifyDeviceName(const char* name) {
    if (name == nullptr || name[0] != '/') return {DeviceNameKind::kRawInput, nullptr};
    const char* refusal = InputPathRefusal(name);
    if (refusal != nullptr) return {DeviceNameKind::kRefusedPath, refusal};
    return {DeviceNameKind::kLinuxInput, nullptr};
}

bool WinePathOfInputDevice(const char* linuxPath, char* out, size_t capacity) {
    if (capacity == 0) return false;
    out[0] = '\0';
    if (ClassifyDeviceName(linuxPath).kind != DeviceNameKind::kLinuxInput) return false;
    const size_t length = std::strlen(kWineRoot) + std::strlen(linuxPath);
    if (length >= capacity) return false;
    std::strcpy(out, kWineRoot);
    char* end = out + std::strlen(kWineRoot);
    for (const char* c = linuxPath; *c != '\0'; ++c) *end++ = *c == '/' ? '\\' : *c;
    *end = '\0';
    return true;
}

int32_t EventNumberOfInputDevice(const char* linuxPath) {
    if (ClassifyDeviceName(linuxPath).kind != DeviceNameKind::kLinuxInput) return -1;
    const char* rest = linuxPath + std::strlen(kInputFolder);
    if (!StartsWith(rest, kEventNode)) return -1;
    int32_t number = 0;
    // At most five digits: no overflow.
    for (const char* c = rest + std::strlen(kEventNode); *c != '\0'; ++c) {
        number = number * 10 + (*c - '0');
    }
    return number;
}

bool WinePathOfReportDescriptor(uint32_t eventNumber, char* out, size_t capacity) {
    if (capacity == 0) return false;
    const int written = std::snprintf(
        out, capacity, "%s\\sys\\class\\input\\event%u\\device\\device\\report_descriptor",
        kWineRoot, static_cast<unsigned>(eventNumber));
    if (written < 0 || static_cast<size_t>(written) >= capacity) {
        out[0] = '\0';
        return false;
    }
    return true;
}
