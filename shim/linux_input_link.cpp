#include "linux_input_link.h"

#include <cstdio>
#include <cstring>

#include "linux_input_names.h"
#include "platform.h"
#include "shim_state.h"

namespace {

constexpr char kInputFolder[] = "/dev/input";

HANDLE OpenFolder(const char* winePath) {
    return platform::CreateFileA(winePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool IsOpen(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

// The file index of the entry `name` of the folder: false when there is none (a link that leads
// nowhere is not listed: Wine finds no file behind it).
bool IndexOfEntry(const char* folder, const char* name, ULONGLONG* index) {
    HANDLE listing = OpenFolder(folder);
    if (!IsOpen(listing)) return false;
    char found[kInputNodeNameCapacity];
    const bool listed = platform::QueryFolderEntry(listing, name, found, sizeof found, index) != FALSE;
    platform::CloseHandle(listing);
    return listed;
}

// The node of /dev/input (`folder` on Wine's drive) whose file index is `index`.
LinkTarget NodeWithIndex(const char* folder, ULONGLONG index) {
    LinkTarget target = {LinkTargetKind::kElsewhere, -1, 0, {}};
    HANDLE listing = OpenFolder(folder);
    if (!IsOpen(listing)) return target;
    char name[kInputNodeNameCapacity];
    ULONGLONG entry = 0;
    while (platform::QueryFolderEntry(listing, nullptr, name, sizeof name, &entry) != FALSE) {
        // A name too long for the room comes back empty: no node of ours.
        if (entry != index || name[0] == '\0') continue;
        char path[sizeof kInputFolder + kInputNodeNameCapacity];
        std::snprintf(path, sizeof path, "%s/%s", kInputFolder, name);
        target.eventNumber = EventNumberOfInputDevice(path);
        if (target.eventNumber >= 0) {
            target.kind = LinkTargetKind::kEventNode;
            target.index = index;
        } else {
            target.kind = LinkTargetKind::kOtherNode;
            std::memcpy(target.node, name, sizeof target.node);
        }
        break;
    }
    platform::CloseHandle(listing);
    return target;
}

}  // namespace

LinkTarget FindLinkTarget(const char* linuxPath) {
    char folder[kPathCapacity];
    if (!WinePathOfInputDevice(linuxPath, folder, sizeof folder)) {
        return {LinkTargetKind::kElsewhere, -1, 0, {}};
    }
    // "Z:\dev\input\by-id\NAME": the input folder, the link's folder in it, and its name.
    char* name = std::strrchr(folder, '\\');
    *name++ = '\0';
    ULONGLONG index = 0;
    if (!IndexOfEntry(folder, name, &index)) return {LinkTargetKind::kMissing, -1, 0, {}};
    *std::strrchr(folder, '\\') = '\0';
    return NodeWithIndex(folder, index);
}
