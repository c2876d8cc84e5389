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

std::string WinePath(const std::string& linuxPath) {
    std::string path = "Z:" + linuxPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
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
