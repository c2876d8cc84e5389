// An in-memory Linux file tree as Wine's Z: drive shows it to the seam: folders searched with
// FindFirstFileA (with "." and ".." first, the other names in the order they were made), or opened
// with FILE_FLAG_BACKUP_SEMANTICS and listed entry by entry with QueryFolderEntry, each with its
// file index (for a link, the index of the file that it leads to; a link that leads to nothing is
// not listed, as Wine lists none); files read with CreateFileA and ReadFile a few bytes at a time
// (as a reader must expect); device nodes that open or fail with a given error; and links, which
// open what they lead to. ntdll exports wine_get_version only while wine is set.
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
    // A symbolic link to target: absolute, or relative to the link's folder ("../event5").
    void AddLink(const std::string& linuxPath, const std::string& target);

    // Sets the module, search, file and last-error operations of the seam.
    void Install(ConfigPlatform& platform);

    int openHandles() const { return static_cast<int>(handles_.size()); }
    // Every CreateFileA, in order.
    std::vector<Opening> openings;
    // The Win32 paths of those that were not folders opened to be listed, in order.
    std::vector<std::string> filesOpened() const;
    // Every FindFirstFileA pattern, in order.
    std::vector<std::string> searches;

private:
    struct Node {
        bool folder = false;
        bool device = false;
        std::string text;
        DWORD openError = ERROR_SUCCESS;
        std::vector<std::string> children;  // names, in the order they were made
        std::string link;                   // a link's target, as an absolute path
        ULONGLONG index = 0;                // its file index (a Unix inode)
    };
    struct Handle {
        std::vector<std::string> names;  // a search's or listing's names still to come, last first
        std::vector<ULONGLONG> indexes;  // a listing's file indexes, alongside
        std::string text;                // a file's bytes still to read
    };
    Node& Make(const std::string& linuxPath);
    // The path that linuxPath leads to through its links; "" when one leads to nothing.
    std::string Resolve(const std::string& linuxPath) const;
    // A folder's entries, "." and ".." first, without the links that lead to nothing; last first.
    Handle Entries(const std::string& folder) const;
    HANDLE NewHandle(Handle handle);

    std::map<std::string, Node> nodes_;  // by Linux path; "" is the root
    std::map<HANDLE, Handle> handles_;
    std::uintptr_t nextHandle_ = 0x2000;
    ULONGLONG nextIndex_ = 1000;
    DWORD lastError_ = ERROR_SUCCESS;
};

}  // namespace fake
