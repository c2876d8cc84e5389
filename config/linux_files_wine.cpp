// Linux's files as Wine shows them: under the Z: drive, with "\" for "/". Every call goes through
// the seam, so host tests give it a fake directory tree.
#include <cstring>

#include "linux_files.h"
#include "linux_device_paths.h"
#include "platform.h"

namespace config {

namespace {

// More names than any input or sysfs folder holds; a search that goes on past it is given up.
constexpr int kMaxFolderEntries = 4096;
constexpr DWORD kMaxFileBytes = 4096;

const char kInputFolder[] = "/dev/input";
// Room for an entry's name: a Unix name has at most 255 bytes.
constexpr DWORD kEntryNameCapacity = 256;

std::string WinePath(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// The name of the first entry of folder for which found(name, index) holds (index: the file index
// that Wine gives the entry); nothing when none does or the folder cannot be listed. Only the
// folder is opened, never an entry.
template <typename Found>
std::optional<std::string> FindFolderEntry(const std::string& folder, Found found) {
    HANDLE listing = platform::CreateFileA(WinePath(folder).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (listing == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<std::string> entry;
    char name[kEntryNameCapacity];
    ULONGLONG index = 0;
    for (int count = 0; count < kMaxFolderEntries && !entry; ++count) {
        if (!platform::QueryFolderEntry(listing, name, sizeof name, &index)) break;
        if (found(std::string(name), index)) entry = name;
    }
    platform::CloseHandle(listing);
    return entry;
}

}  // namespace

bool SeesLinuxFiles() {
    HMODULE ntdll = platform::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && platform::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::vector<std::string> ListLinuxFolder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found = {};
    HANDLE search = platform::FindFirstFileA((WinePath(folder) + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    for (int entry = 0; entry < kMaxFolderEntries; ++entry) {
        const std::string name(found.cFileName, strnlen(found.cFileName, sizeof found.cFileName));
        if (name != "." && name != "..") names.push_back(name);
        if (!platform::FindNextFileA(search, &found)) break;
    }
    platform::FindClose(search);
    return names;
}

std::optional<std::string> ReadLinuxFile(const std::string& path) {
    HANDLE file = platform::CreateFileA(WinePath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string text(kMaxFileBytes, '\0');
    DWORD total = 0;
    // A sysfs attribute says it is a page long whatever it holds: read until a read brings nothing.
    while (total < kMaxFileBytes) {
        DWORD read = 0;
        if (!platform::ReadFile(file, text.data() + total, kMaxFileBytes - total, &read, nullptr) || read == 0) break;
        total += read < kMaxFileBytes - total ? read : kMaxFileBytes - total;
    }
    platform::CloseHandle(file);
    text.resize(total);
    return text;
}

// Win32 cannot read a link, and opening it opens what it leads to; but Wine lists a link with the
// file index (the inode) of the file it leads to, and each node of /dev/input with its own, so the
// node whose index is the link's is the one that it leads to.
LinkTarget FollowInputLink(const std::string& path) {
    if (!IsOpenedInputDevice(path) || EventNodeNumber(path) >= 0) return {LinkEnd::kElsewhere, {}};
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    ULONGLONG linked = 0;
    const auto link = FindFolderEntry(path.substr(0, slash), [&](const std::string& entry, ULONGLONG index) {
        linked = index;
        return entry == name;
    });
    // Wine lists no link that leads to nothing: the gun is away.
    if (!link) return {LinkEnd::kMissing, {}};
    const auto node = FindFolderEntry(kInputFolder, [&](const std::string& entry, ULONGLONG index) {
        return index == linked && !entry.empty() && entry != "." && entry != "..";
    });
    if (!node) return {LinkEnd::kElsewhere, {}};
    return {LinkEnd::kInputNode, std::string(kInputFolder) + "/" + *node};
}

std::optional<std::string> LinkedFileIdentity(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::string name = path.substr(slash + 1);
    ULONGLONG linked = 0;
    const auto link = FindFolderEntry(path.substr(0, slash), [&](const std::string& entry, ULONGLONG index) {
        linked = index;
        return entry == name;
    });
    if (!link) return std::nullopt;
    return std::to_string(linked);
}

DeviceOpening OpenLinuxInputDevice(const std::string& path) {
    const std::string winePath = WinePathOfDevice(path);
    if (winePath.empty() || winePath.size() >= MAX_PATH) return {DeviceAccess::kFailed, ERROR_PATH_NOT_FOUND};
    // As the shim opens a gun: shared, since the desktop reads the same device, and overlapped.
    HANDLE device = platform::CreateFileA(winePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (device != INVALID_HANDLE_VALUE) {
        platform::CloseHandle(device);
        return {DeviceAccess::kReadable, 0};
    }
    const DWORD error = platform::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {DeviceAccess::kMissing, error};
    if (error == ERROR_ACCESS_DENIED) return {DeviceAccess::kDenied, error};
    return {DeviceAccess::kFailed, error};
}

}  // namespace config
