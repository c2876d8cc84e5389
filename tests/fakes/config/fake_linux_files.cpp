/*
 * Simulates a Linux tree as Wine's Z: drive shows it, backing the module, search and file
 * operations of ConfigPlatform. The Add* calls build nodes_ through Make, which creates each
 * missing folder above a path and gives every node a file index in creation order; AddLink stores
 * each target already absolute and normalized. Install's lambdas turn each Win32 path into a Linux
 * path with LinuxPath, follow links with Resolve, and keep each open search, listing or file as a
 * Handle in handles_ under an id from NewHandle. Names in a Handle are stored last first, so
 * FindNextFileA and QueryFolderEntry pop them from the back. Failures set lastError_, which
 * GetLastError returns.
 */
#include "fake_linux_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fake {

namespace {

// Most bytes one ReadFile call returns, whatever the buffer size, so a reader that stops after one
// call sees only the start of a file.
constexpr std::size_t kReadChunk = 7;

// The handle GetModuleHandleA returns; GetProcAddress expects to receive this same value back.
const HMODULE kNtdll = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x7bc00000));

// Only the address matters: GetProcAddress hands it out as wine_get_version, giving a non-null
// export while wine is set.
void WineGetVersion() {}

// "Z:\dev\input" -> "/dev/input"; "" for a path off the Z: drive.
std::string LinuxPath(const std::string& winePath) {
    // rfind from position 0 can only match at the start, so this is a prefix test.
    if (winePath.rfind("Z:\\", 0) != 0) return std::string();
    // Drops only "Z:" and keeps the backslash after it, which becomes the leading slash.
    std::string path = winePath.substr(2);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// For an absolute path this cuts at the last slash: "/dev/input" gives "/dev", and "/dev" gives
// "", the root's key.
std::string Parent(const std::string& linuxPath) { return linuxPath.substr(0, linuxPath.rfind('/')); }

// "/dev/input/by-id/../event5" -> "/dev/input/event5".
std::string Normalized(const std::string& linuxPath) {
    std::vector<std::string> parts;
    // Starts past the leading slash; each pass takes the text up to the next slash or the end.
    std::size_t start = 1;
    while (start <= linuxPath.size()) {
        const std::size_t end = std::min(linuxPath.find('/', start), linuxPath.size());
        const std::string part = linuxPath.substr(start, end - start);
        // ".." drops the last kept part and stops at the root; empty parts from doubled slashes
        // and "." are skipped. In the example, dev, input and by-id are kept, ".." removes by-id,
        // then event5 is added.
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path;
    // A path made only of ".." or "." parts comes back as "", the root.
    for (const std::string& part : parts) path += "/" + part;
    return path;
}

}  // namespace

// Creates linuxPath and, recursively, each missing folder above it, ending at the root "". A new
// node is added once to its parent's children and marks the parent as a folder. A second call for
// an existing path changes nothing and returns the same node.
LinuxFiles::Node& LinuxFiles::Make(const std::string& linuxPath) {
    const std::size_t slash = linuxPath.rfind('/');
    const std::string parent = linuxPath.substr(0, slash);
    if (nodes_.count(linuxPath) == 0) {
        Node& above = parent.empty() ? nodes_[""] : Make(parent);
        above.folder = true;
        above.children.push_back(linuxPath.substr(slash + 1));
        // The index is assigned only here, once per path, starting at 1000, so a link and its
        // target keep different indexes.
        nodes_[linuxPath].index = nextIndex_++;
    }
    return nodes_[linuxPath];
}

// Follows link targets at most eight times. A path missing from nodes_ at any step gives "", and
// so does a chain still on a link after the eighth hop. A link to a plain file returns that file's
// path, e.g. "/dev/input/by-id/gun" gives "/dev/input/event5".
std::string LinuxFiles::Resolve(const std::string& linuxPath) const {
    std::string path = linuxPath;
    for (int hop = 0; hop < 8; ++hop) {
        const auto node = nodes_.find(path);
        if (node == nodes_.end()) return std::string();
        if (node->second.link.empty()) return path;
        path = node->second.link;
    }
    return std::string();  // a loop of links
}

// Each add inserts at the front, so the vectors end with ".", then "..", then the children in
// creation order; consumers pop from the back and get them in that order.
LinuxFiles::Handle LinuxFiles::Entries(const std::string& folder) const {
    Handle listing;
    auto add = [&listing](const std::string& name, ULONGLONG index) {
        listing.names.insert(listing.names.begin(), name);
        listing.indexes.insert(listing.indexes.begin(), index);
    };
    // The root's Parent is "" itself, so the root's ".." carries the root's own index.
    const auto above = nodes_.find(Parent(folder));
    add(".", nodes_.at(folder).index);
    add("..", above != nodes_.end() ? above->second.index : nodes_.at(folder).index);
    for (const std::string& name : nodes_.at(folder).children) {
        // Each child is resolved through links, so a link is listed with its target's index, and a
        // dangling or looping link is left out.
        const std::string target = Resolve(folder + "/" + name);
        if (!target.empty()) add(name, nodes_.at(target).index);
    }
    return listing;
}

// Folders opened with FILE_FLAG_BACKUP_SEMANTICS are left out, so this keeps file and device
// opens, including ones that failed.
std::vector<std::string> LinuxFiles::filesOpened() const {
    std::vector<std::string> paths;
    for (const Opening& opening : openings) {
        if ((opening.flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) paths.push_back(opening.path);
    }
    return paths;
}

void LinuxFiles::AddFile(const std::string& linuxPath, const std::string& text) { Make(linuxPath).text = text; }

void LinuxFiles::AddDevice(const std::string& linuxPath, DWORD openError) {
    Node& node = Make(linuxPath);
    node.device = true;
    node.openError = openError;
}

void LinuxFiles::AddFolder(const std::string& linuxPath) { Make(linuxPath).folder = true; }

void LinuxFiles::AddLink(const std::string& linuxPath, const std::string& target) {
    // A relative target is joined to the link's own folder before normalizing: "../event5" on
    // "/dev/input/by-id/x" is stored as "/dev/input/event5". The target is looked up only later,
    // by Resolve.
    Make(linuxPath).link = Normalized(target[0] == '/' ? target : Parent(linuxPath) + "/" + target);
}

HANDLE LinuxFiles::NewHandle(Handle handle) {
    // Ids come from a counter and are never reused, so a stale id after a close cannot reach a
    // newer handle.
    HANDLE id = reinterpret_cast<HANDLE>(nextHandle_++);
    handles_[id] = std::move(handle);
    return id;
}

void LinuxFiles::Install(ConfigPlatform& platform) {
    platform.GetModuleHandleA = [](LPCSTR name) -> HMODULE {
        EXPECT_STREQ("ntdll.dll", name);
        return kNtdll;
    };
    platform.GetProcAddress = [this](HMODULE module, LPCSTR name) -> FARPROC {
        EXPECT_EQ(kNtdll, module);
        // With wine false every lookup returns nullptr; with wine true only wine_get_version is
        // found.
        if (!wine || std::strcmp(name, "wine_get_version") != 0) return nullptr;
        return reinterpret_cast<FARPROC>(&WineGetVersion);
    };
    platform.GetLastError = [this]() { return lastError_; };
    platform.FindFirstFileA = [this](LPCSTR pattern, LPWIN32_FIND_DATAA found) -> HANDLE {
        std::string text = pattern;
        searches.push_back(text);
        // The pattern must end in "\*"; the folder is the text before those two characters, e.g.
        // "Z:\dev\input\*" searches /dev/input.
        EXPECT_TRUE(text.size() > 2 && text.compare(text.size() - 2, 2, "\\*") == 0) << text;
        const auto folder = nodes_.find(LinuxPath(text.substr(0, text.size() - 2)));
        // A missing path and a path to a file or device both fail with ERROR_PATH_NOT_FOUND.
        if (folder == nodes_.end() || !folder->second.folder) {
            lastError_ = ERROR_PATH_NOT_FOUND;
            return INVALID_HANDLE_VALUE;
        }
        Handle search = Entries(folder->first);
        // A search hands out names only, so the indexes are dropped.
        search.indexes.clear();
        HANDLE id = NewHandle(std::move(search));
        // Fills found with the first entry, ".", before the handle is returned, so the caller's
        // first FindNextFileA yields "..".
        platform::FindNextFileA(id, found);
        return id;
    };
    platform.FindNextFileA = [this](HANDLE id, LPWIN32_FIND_DATAA found) -> BOOL {
        const auto search = handles_.find(id);
        EXPECT_NE(search, handles_.end());
        // An unknown id also ends the search, after the EXPECT has already failed the test.
        if (search == handles_.end() || search->second.names.empty()) {
            lastError_ = ERROR_NO_MORE_FILES;
            return FALSE;
        }
        *found = WIN32_FIND_DATAA{};
        // found is zeroed first, so its attributes and sizes stay 0; snprintf cuts a name longer
        // than cFileName.
        std::snprintf(found->cFileName, sizeof found->cFileName, "%s", search->second.names.back().c_str());
        search->second.names.pop_back();
        return TRUE;
    };
    platform.FindClose = [this](HANDLE id) -> BOOL {
        // Exactly one handle must be removed, so closing the same id twice fails the test.
        EXPECT_EQ(1u, handles_.erase(id));
        return TRUE;
    };
    platform.CreateFileA = [this](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                                  DWORD flags, HANDLE) -> HANDLE {
        // Every open is recorded, also ones that then fail.
        openings.push_back({name, access, share, disposition, flags});
        auto node = nodes_.find(LinuxPath(name));
        // A link is replaced by what it resolves to; a dangling or looping link fails with
        // ERROR_FILE_NOT_FOUND.
        if (node != nodes_.end() && !node->second.link.empty()) {
            const std::string target = Resolve(node->first);
            if (target.empty()) {
                lastError_ = ERROR_FILE_NOT_FOUND;
                return INVALID_HANDLE_VALUE;
            }
            node = nodes_.find(target);
        }
        // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and then gives a listing with file
        // indexes for QueryFolderEntry.
        if (node != nodes_.end() && node->second.folder && (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0) {
            return NewHandle(Entries(node->first));
        }
        if (node == nodes_.end() || node->second.folder) {
            // The error depends on the unresolved path's parent: "Z:\dev\missing" with /dev
            // present gives ERROR_FILE_NOT_FOUND, "Z:\nothere\x" gives ERROR_PATH_NOT_FOUND. A
            // folder opened without the flag fails the same way.
            lastError_ = nodes_.count(LinuxPath(name).substr(0, LinuxPath(name).rfind('/'))) != 0
                             ? ERROR_FILE_NOT_FOUND
                             : ERROR_PATH_NOT_FOUND;
            return INVALID_HANDLE_VALUE;
        }
        // A device made with an openError is found but fails here, and the error reaches
        // GetLastError.
        if (node->second.openError != ERROR_SUCCESS) {
            lastError_ = node->second.openError;
            return INVALID_HANDLE_VALUE;
        }
        // The handle gets its own copy of the text, so reads consume the copy and a later open
        // starts again from the beginning.
        return NewHandle(Handle{{}, {}, node->second.text});
    };
    platform.ReadFile = [this](HANDLE id, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) -> BOOL {
        EXPECT_EQ(nullptr, overlapped);
        const auto file = handles_.find(id);
        EXPECT_NE(file, handles_.end());
        if (file == handles_.end()) return FALSE;
        // A 20-byte file read with a 64-byte buffer gives 7, 7 and 6 bytes, then TRUE with 0
        // bytes, which marks the end.
        const std::size_t count = std::min<std::size_t>({size, kReadChunk, file->second.text.size()});
        std::memcpy(buffer, file->second.text.data(), count);
        file->second.text.erase(0, count);
        *read = static_cast<DWORD>(count);
        return TRUE;
    };
    platform.QueryFolderEntry = [this](HANDLE id, LPSTR name, DWORD size, ULONGLONG* index) -> BOOL {
        const auto listing = handles_.find(id);
        EXPECT_NE(listing, handles_.end());
        if (listing == handles_.end() || listing->second.names.empty()) return FALSE;
        const std::string& next = listing->second.names.back();
        // A name that would not fit with its NUL is given as "" but still consumed; the index is
        // always reported.
        std::snprintf(name, size, "%s", next.size() < size ? next.c_str() : "");
        *index = listing->second.indexes.back();
        // Names and indexes are popped together, so they stay paired.
        listing->second.names.pop_back();
        listing->second.indexes.pop_back();
        return TRUE;
    };
    platform.CloseHandle = [this](HANDLE id) -> BOOL {
        EXPECT_EQ(1u, handles_.erase(id));
        return TRUE;
    };
}

}  // namespace fake
