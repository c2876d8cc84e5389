// Any PlayerNDevice value through the rules that decide which Linux files the game's process opens.
// Promises held: a name accepted as a Linux input device lies below /dev/input/, has no "." or ".."
// component, and ends in no name that Wine would open as a DOS device (worked out here on its own,
// as Wine does it) nor in a '.'; its Win32 path is that name below Z:\dev\input\; a refused name
// says why, and has no Win32 path.
#include <algorithm>
#include <cctype>

#include "fuzz_support.h"
#include "linux_input_names.h"

namespace {

bool IsDeviceName(std::string name) {
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name == "CON" || name == "NUL" || name == "AUX" || name == "PRN") return true;
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

// Wine's reading of a last component as a device: trailing colons, dots and blanks dropped; the
// name starts after the last ':' that no '.' follows; it ends before the first '.' after that
// (and a ':' just before it), or at the end less trailing blanks.
bool WineOpensAsDevice(std::string component) {
    while (!component.empty() && std::strchr(":. ", component.back()) != nullptr) component.pop_back();
    size_t start = 0;
    for (size_t i = component.size(); i-- > 0;) {
        if (component[i] == ':' && (i + 1 == component.size() || component[i + 1] != '.')) {
            start = i + 1;
            break;
        }
    }
    size_t end = component.find('.', start);
    if (end != std::string::npos) {
        if (end > start && component[end - 1] == ':') --end;
    } else {
        end = component.size();
        while (end > start && component[end - 1] == ' ') --end;
    }
    return IsDeviceName(component.substr(start, end - start));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    // Mostly names in the device folders, so that the fuzzer reaches their rules.
    static const char* const kFolders[] = {"", "/dev/input/", "/dev/input/by-id/", "/dev/input/by-path/"};
    const std::string name = kFolders[in.Below(4)] + in.CText(300);
    const DeviceNameClass named = ClassifyDeviceName(name.c_str());
    char winePath[400];
    const bool mapped = WinePathOfInputDevice(name.c_str(), winePath, sizeof winePath);

    FUZZ_CHECK((named.kind == DeviceNameKind::kRefusedPath) == (named.refusal != nullptr));
    FUZZ_CHECK(mapped == (named.kind == DeviceNameKind::kLinuxInput));
    if (named.kind != DeviceNameKind::kLinuxInput) {
        FUZZ_CHECK(winePath[0] == '\0');
        return 0;
    }
    FUZZ_CHECK(name.compare(0, 11, "/dev/input/") == 0);
    size_t start = 0;
    std::string last;
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        last = name.substr(start, slash - start);
        FUZZ_CHECK(last != "." && last != "..");
        start = slash + 1;
    }
    FUZZ_CHECK(!last.empty() && last.back() != '.');
    FUZZ_CHECK(!WineOpensAsDevice(last));

    std::string expected = "Z:" + name;
    for (char& c : expected) c = c == '/' ? '\\' : c;
    FUZZ_CHECK(expected == winePath);
    FUZZ_CHECK(std::strncmp(winePath, "Z:\\dev\\input\\", 13) == 0);
    return 0;
}
