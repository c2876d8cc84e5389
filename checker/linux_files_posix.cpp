// morvane-check's Linux files: the system's own calls, on the paths themselves.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "linux_device_paths.h"
#include "linux_files.h"
#include "linux_link_posix.h"

namespace checker {

// Resolves every link with realpath and accepts the result only when it is a direct entry of
// inputFolder's resolved path; the node is then rebuilt under inputFolder as given. Example: a
// link resolving to /dev/input/event5 gives /dev/input/event5, while one resolving to
// /dev/input/by-id/x or /dev/ttyS0 gives kElsewhere.
config::LinkTarget FollowLinkInto(const std::string& inputFolder, const std::string& link) {
    using config::LinkEnd;
    // Every link on the way is followed, and nothing is opened.
    char* real = realpath(link.c_str(), nullptr);
    // A target that does not exist, or a path through a non-folder, counts as missing; any other
    // failure counts as elsewhere.
    if (!real) return {errno == ENOENT || errno == ENOTDIR ? LinkEnd::kMissing : LinkEnd::kElsewhere, {}};
    const std::string target = real;
    std::free(real);
    real = realpath(inputFolder.c_str(), nullptr);
    if (!real) return {LinkEnd::kElsewhere, {}};
    const std::string folder = std::string(real) + "/";
    std::free(real);
    // The trailing slash keeps a sibling such as /dev/inputx from matching, the size test rejects
    // the folder itself, and a further slash rejects anything in a subfolder.
    if (target.compare(0, folder.size(), folder) != 0 || target.size() == folder.size() ||
        target.find('/', folder.size()) != std::string::npos) {
        return {LinkEnd::kElsewhere, {}};
    }
    return {LinkEnd::kInputNode, inputFolder + "/" + target.substr(folder.size())};
}

}  // namespace checker

namespace config {

namespace {
constexpr size_t kMaxFileBytes = 4096;
}

bool SeesLinuxFiles() { return true; }

// Empty when the folder cannot be opened; names come in readdir's order.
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

// At most kMaxFileBytes are read, and a longer file is cut there. nullopt only when the open
// fails; a read error ends the loop and keeps what was already read.
std::optional<std::string> ReadLinuxFile(const std::string& path) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    std::string text(kMaxFileBytes, '\0');
    size_t total = 0;
    while (total < kMaxFileBytes) {
        const ssize_t got = read(file, text.data() + total, kMaxFileBytes - total);
        // An interrupted read is simply retried.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<size_t>(got);
    }
    close(file);
    text.resize(total);
    return text;
}

LinkTarget FollowInputLink(const std::string& path) {
    // Paths that IsOpenedInputDevice rejects, and event nodes themselves, get kElsewhere without
    // the file system being touched.
    if (!IsOpenedInputDevice(path) || EventNodeNumber(path) >= 0) return {LinkEnd::kElsewhere, {}};
    return checker::FollowLinkInto("/dev/input", path);
}

// The fully resolved path, or nullopt when it cannot be resolved.
std::optional<std::string> LinkedFileIdentity(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return std::nullopt;
    const std::string identity = real;
    std::free(real);
    return identity;
}

// The node is opened only to learn its access and is closed at once; errno is mapped to missing,
// denied or failed, and the number is kept for the message.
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
