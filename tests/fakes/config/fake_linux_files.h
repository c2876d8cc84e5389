// An in-memory Linux file tree as Wine's Z: drive shows it to the seam: folders searched with
// FindFirstFileA (with "." and ".." first, the other names in the order they were made), files read
// with CreateFileA and ReadFile a few bytes at a time (as a reader must expect), and device nodes
// that open or fail with a given error. ntdll exports wine_get_version only while wine is set.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake_config_platform.h"

namespace fake {

class LinuxFiles {
public:
    struct Opening {
        std::string path;  // the Win32 path asked for
        DWORD access, share, disposition, flags;
    };

    bool wine = true;

    // A file with its text, and the folders above it.
    void AddFile(const std::string& linuxPath, const std::string& text);
    // A device node or udev's link to one: opening it succeeds, or fails with openError.
    void AddDevice(const std::string& linuxPath, DWORD openError = ERROR_SUCCESS);
    // A folder, and those above it.
    void AddFolder(const std::string& linuxPath);

    // Sets the module, search, file and last-error operations of the seam.
    void Install(ConfigPlatform& platform);

    int openHandles() const { return static_cast<int>(handles_.size()); }
    // Every CreateFileA, in order.
    std::vector<Opening> openings;
    // Every FindFirstFileA pattern, in order.
    std::vector<std::string> searches;

private:
    struct Node {
        bool folder = false;
        bool device = false;
        std::string text;
        DWORD openError = ERROR_SUCCESS;
        std::vector<std::string> children;  // names, in the order they were made
    };
    struct Handle {
        std::vector<std::string> names;  // a search's names still to come
        std::string text;                // a file's bytes still to read
    };
    Node& Make(const std::string& linuxPath);
    HANDLE NewHandle(Handle handle);

    std::map<std::string, Node> nodes_;  // by Linux path; "" is the root
    std::map<HANDLE, Handle> handles_;
    std::uintptr_t nextHandle_ = 0x2000;
    DWORD lastError_ = ERROR_SUCCESS;
};

}  // namespace fake
