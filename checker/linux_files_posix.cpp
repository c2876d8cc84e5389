// morvane-check's Linux files: the system's own calls, on the paths themselves.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "linux_files.h"

namespace config {

namespace {
constexpr size_t kMaxFileBytes = 4096;
}

bool SeesLinuxFiles() { return true; }

std::vector<std::string> ListLinuxFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* directory = opendir(folder.c_str());
    if (!directory) return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(directory);
    return names;
}

std::optional<std::string> ReadLinuxFile(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    std::string text(kMaxFileBytes, '\0');
    size_t total = 0;
    while (total < kMaxFileBytes) {
        const ssize_t got = read(file, text.data() + total, kMaxFileBytes - total);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    close(file);
    text.resize(total);
    return text;
}

DeviceOpening OpenLinuxInputDevice(const std::string& path) {
    // Non-blocking, as a reader that must not wait for the gun's next event opens it.
    const int device = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (device >= 0) {
        close(device);
        return {DeviceAccess::kReadable, 0};
    }
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return {DeviceAccess::kMissing, static_cast<unsigned long>(error)};
    if (error == EACCES || error == EPERM) return {DeviceAccess::kDenied, static_cast<unsigned long>(error)};
    return {DeviceAccess::kFailed, static_cast<unsigned long>(error)};
}

}  // namespace config
