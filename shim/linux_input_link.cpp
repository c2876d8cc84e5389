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

namespace {

// The file index of event node N's report descriptor; false when it has none that can be opened.
bool DescriptorIndex(int32_t number, ULONGLONG* index) {
    char path[kPathCapacity];
    if (!WinePathOfReportDescriptor(static_cast<uint32_t>(number), path, sizeof path)) return false;
    HANDLE file = platform::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (!IsOpen(file)) return false;
    const bool known = platform::GetFileInternalIndex(file, index) != FALSE;
    platform::CloseHandle(file);
    return known;
}

}  // namespace

int32_t FindSiblingEventNodes(int32_t named, int32_t* numbers, int32_t capacity) {
    ULONGLONG device = 0;
    if (named < 0 || !DescriptorIndex(named, &device)) return 0;
    char folder[kPathCapacity];
    if (!WinePathOfInputDevice("/dev/input/event0", folder, sizeof folder)) return 0;
    *std::strrchr(folder, '\\') = '\0';
    HANDLE listing = OpenFolder(folder);
    if (!IsOpen(listing)) return 0;
    int32_t found = 0;
    char name[kInputNodeNameCapacity];
    ULONGLONG entry = 0;
    while (platform::QueryFolderEntry(listing, nullptr, name, sizeof name, &entry) != FALSE) {
        char path[sizeof kInputFolder + kInputNodeNameCapacity];
        std::snprintf(path, sizeof path, "%s/%s", kInputFolder, name);
        const int32_t number = EventNumberOfInputDevice(path);
        ULONGLONG index = 0;
        if (number < 0 || number == named || !DescriptorIndex(number, &index) || index != device) {
            continue;
        }
        // Kept in order, lowest first, so that the same device gives the same nodes each time.
        int32_t at = found < capacity ? found : capacity;
        while (at > 0 && numbers[at - 1] > number) {
            if (at < capacity) numbers[at] = numbers[at - 1];
            --at;
        }
        if (at < capacity) numbers[at] = number;
        ++found;
    }
    platform::CloseHandle(listing);
    return found;
}
