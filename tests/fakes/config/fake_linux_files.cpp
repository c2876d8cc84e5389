#include "fake_linux_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace fake {

namespace {

constexpr std::size_t kReadChunk = 7;

const HMODULE kNtdll = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x7bc00000));

void WineGetVersion() {}

// "Z:\dev\input" -> "/dev/input"; "" for a path off the Z: drive.
std::string LinuxPath(const std::string& winePath) {
    if (winePath.rfind("Z:\\", 0) != 0) return std::string();
    std::string path = winePath.substr(2);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

}  // namespace

LinuxFiles::Node& LinuxFiles::Make(const std::string& linuxPath) {
    const std::size_t slash = linuxPath.rfind('/');
    const std::string parent = linuxPath.substr(0, slash);
    if (nodes_.count(linuxPath) == 0) {
        Node& above = parent.empty() ? nodes_[""] : Make(parent);
        above.folder = true;
        above.children.push_back(linuxPath.substr(slash + 1));
    }
    return nodes_[linuxPath];
}

void LinuxFiles::AddFile(const std::string& linuxPath, const std::string& text) { Make(linuxPath).text = text; }

void LinuxFiles::AddDevice(const std::string& linuxPath, DWORD openError) {
    Node& node = Make(linuxPath);
    node.device = true;
    node.openError = openError;
}

void LinuxFiles::AddFolder(const std::string& linuxPath) { Make(linuxPath).folder = true; }

HANDLE LinuxFiles::NewHandle(Handle handle) {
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
        if (!wine || std::strcmp(name, "wine_get_version") != 0) return nullptr;
        return reinterpret_cast<FARPROC>(&WineGetVersion);
    };
    platform.GetLastError = [this]() { return lastError_; };
    platform.FindFirstFileA = [this](LPCSTR pattern, LPWIN32_FIND_DATAA found) -> HANDLE {
        std::string text = pattern;
        searches.push_back(text);
        EXPECT_TRUE(text.size() > 2 && text.compare(text.size() - 2, 2, "\\*") == 0) << text;
        const auto folder = nodes_.find(LinuxPath(text.substr(0, text.size() - 2)));
        if (folder == nodes_.end() || !folder->second.folder) {
            lastError_ = ERROR_PATH_NOT_FOUND;
            return INVALID_HANDLE_VALUE;
        }
        Handle search;
        search.names = {"..", "."};
        search.names.insert(search.names.begin(), folder->second.children.rbegin(), folder->second.children.rend());
        HANDLE id = NewHandle(std::move(search));
        platform::FindNextFileA(id, found);
        return id;
    };
    platform.FindNextFileA = [this](HANDLE id, LPWIN32_FIND_DATAA found) -> BOOL {
        const auto search = handles_.find(id);
        EXPECT_NE(search, handles_.end());
        if (search == handles_.end() || search->second.names.empty()) {
            lastError_ = ERROR_NO_MORE_FILES;
            return FALSE;
        }
        *found = WIN32_FIND_DATAA{};
        std::snprintf(found->cFileName, sizeof found->cFileName, "%s", search->second.names.back().c_str());
        search->second.names.pop_back();
        return TRUE;
    };
    platform.FindClose = [this](HANDLE id) -> BOOL {
        EXPECT_EQ(1u, handles_.erase(id));
        return TRUE;
    };
    platform.CreateFileA = [this](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD disposition,
                                  DWORD flags, HANDLE) -> HANDLE {
        openings.push_back({name, access, share, disposition, flags});
        const auto node = nodes_.find(LinuxPath(name));
        if (node == nodes_.end() || node->second.folder) {
            lastError_ = nodes_.count(LinuxPath(name).substr(0, LinuxPath(name).rfind('/'))) != 0
                             ? ERROR_FILE_NOT_FOUND
                             : ERROR_PATH_NOT_FOUND;
            return INVALID_HANDLE_VALUE;
        }
        if (node->second.openError != ERROR_SUCCESS) {
            lastError_ = node->second.openError;
            return INVALID_HANDLE_VALUE;
        }
        return NewHandle(Handle{{}, node->second.text});
    };
    platform.ReadFile = [this](HANDLE id, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) -> BOOL {
        EXPECT_EQ(nullptr, overlapped);
        const auto file = handles_.find(id);
        EXPECT_NE(file, handles_.end());
        if (file == handles_.end()) return FALSE;
        const std::size_t count = std::min<std::size_t>({size, kReadChunk, file->second.text.size()});
        std::memcpy(buffer, file->second.text.data(), count);
        file->second.text.erase(0, count);
        *read = static_cast<DWORD>(count);
        return TRUE;
    };
    platform.CloseHandle = [this](HANDLE id) -> BOOL {
        EXPECT_EQ(1u, handles_.erase(id));
        return TRUE;
    };
}

}  // namespace fake
