#include "gun_devices.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "linux_input_names.h"
#include "platform.h"
#include "shim_state.h"

namespace {

constexpr UINT kNoCount = static_cast<UINT>(-1);
// Longer device names than this are not asked for (the platform's own are far shorter).
constexpr UINT kLongestDeviceName = 32768;
// A device list that keeps growing between the count and the fetch is given up after this many.
constexpr int kDeviceListAttempts = 4;
// Room for a device name read back from the profile (the loader's room for numbers and names).
constexpr size_t kSavedNameCapacity = 1000;

// Fetches the device list into a new array; *count receives the number of entries stored.
// Null when there is none. A list that grew since it was counted is counted and fetched again.
RAWINPUTDEVICELIST* FetchDeviceList(UINT* count) {
    const UINT entrySize = sizeof(RAWINPUTDEVICELIST);
    UINT capacity = 0;
    if (realLibrary.GetRawInputDeviceList(nullptr, &capacity, entrySize) == kNoCount)
        return nullptr;
    for (int attempt = 0; attempt < kDeviceListAttempts && capacity > 0; ++attempt) {
        auto* list = new (std::nothrow) RAWINPUTDEVICELIST[capacity];
        if (!list) return nullptr;
        UINT room = capacity;
        UINT stored = realLibrary.GetRawInputDeviceList(list, &room, entrySize);
        if (stored != kNoCount) {
            *count = stored < capacity ? stored : capacity;
            return list;
        }
        delete[] list;
        // Too small: the platform has put the new size in room. Any other failure ends the search.
        if (room <= capacity) return nullptr;
        capacity = room;
    }
    return nullptr;
}

// The device's name in a new buffer that always ends in a zero; null when it cannot be had.
char* FetchDeviceName(HANDLE device) {
    UINT length = 0;
    if (realLibrary.GetRawInputDeviceInfoA(device, RIDI_DEVICENAME, nullptr, &length) == kNoCount ||
        length == 0 || length > kLongestDeviceName) {
        return nullptr;
    }
    // One byte more than asked for, so that the name always ends in a zero.
    auto* buffer = new (std::nothrow) char[length + 1];
    if (!buffer) return nullptr;
    UINT room = length;
    if (realLibrary.GetRawInputDeviceInfoA(device, RIDI_DEVICENAME, buffer, &room) == kNoCount) {
        delete[] buffer;
        return nullptr;
    }
    buffer[length] = '\0';
    return buffer;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (Upper(c) >= 'A' && Upper(c) <= 'F'); }

bool StartsWithIgnoringCase(const char* text, const char* start) {
    for (; *start; ++text, ++start) {
        if (Upper(*text) != Upper(*start)) return false;
    }
    return true;
}

// Where the name's "VID_xxxx&PID_xxxx" part begins and how long it is; false without one.
bool FindModel(const char* name, const char** model, size_t* length) {
    for (const char* at = name; *at; ++at) {
        if (!StartsWithIgnoringCase(at, "VID_")) continue;
        const char* end = at + 4;
        const char* digits = end;
        while (IsHexDigit(*end)) ++end;
        if (end == digits || !StartsWithIgnoringCase(end, "&PID_")) continue;
        end += 5;
        digits = end;
        while (IsHexDigit(*end)) ++end;
        if (end == digits) continue;
        *model = at;
        *length = static_cast<size_t>(end - at);
        return true;
    }
    return false;
}

void CopyCut(char* field, size_t size, const char* text) {
    if (size == 0) return;
    std::snprintf(field, size, "%s", text);
}

struct SameModelSearch {
    const char* saved;
    char* found;
    size_t size;
};

bool IsMouseOfSavedModel(void* context, const RAWINPUTDEVICELIST& entry, const char* name) {
    auto* search = static_cast<SameModelSearch*>(context);
    if (entry.dwType != RIM_TYPEMOUSE || !SameDeviceModel(name, search->saved)) return false;
    CopyCut(search->found, search->size, name);
    return true;
}

}  // namespace

HANDLE WalkRawInputDevices(DeviceVisitor visit, void* context) {
    if (!realLibrary.GetRawInputDeviceList) return nullptr;
    UINT count = 0;
    RAWINPUTDEVICELIST* list = FetchDeviceList(&count);
    if (!list) return nullptr;
    HANDLE ended = nullptr;
    for (UINT i = 0; i < count && !ended; ++i) {
        // GetRawInputDeviceInfoA comes with GetRawInputDeviceList; checked all the same.
        if (!realLibrary.GetRawInputDeviceInfoA) break;
        char* name = FetchDeviceName(list[i].hDevice);
        if (!name) continue;
        if (visit(context, list[i], name)) ended = list[i].hDevice;
        delete[] name;
    }
    delete[] list;
    return ended;
}

bool SameDeviceModel(const char* first, const char* second) {
    const char* firstModel;
    const char* secondModel;
    size_t firstLength;
    size_t secondLength;
    if (!FindModel(first, &firstModel, &firstLength) ||
        !FindModel(second, &secondModel, &secondLength) || firstLength != secondLength) {
        return false;
    }
    for (size_t i = 0; i < firstLength; ++i) {
        if (Upper(firstModel[i]) != Upper(secondModel[i])) return false;
    }
    return true;
}

bool FindMouseOfSameModel(const char* saved, char* found, size_t size) {
    CopyCut(found, size, "");
    SameModelSearch search{saved, found, size};
    return WalkRawInputDevices(IsMouseOfSavedModel, &search) != nullptr;
}

// The essentials first, the names last: Wine's log cuts a debug string after about 300
// characters, and the saved name and the model of the other device then still show.
void DescribeMissingGun(int player, const char* saved, char* text, size_t size) {
    const DeviceNameClass name = ClassifyDeviceName(saved);
    if (name.kind == DeviceNameKind::kLinuxInput) {
        std::snprintf(text, size,
                      "player %d's gun gets no input: Player%dDevice names a Linux input device, "
                      "which is read only under Wine (\"%s\")",
                      player, player, saved);
        return;
    }
    if (name.kind == DeviceNameKind::kRefusedPath) {
        std::snprintf(text, size,
                      "player %d's gun gets no input: Player%dDevice \"%s\" %s", player, player,
                      saved, name.refusal);
        return;
    }
    char other[kSavedNameCapacity];
    if (FindMouseOfSameModel(saved, other, sizeof other)) {
        std::snprintf(text, size,
                      "player %d's gun gets no input: its device is not present "
                      "(Player%dDevice=\"%s\"); a mouse of the same model is (choose it for "
                      "player %d in MorvaneConfig.exe): \"%s\"",
                      player, player, saved, player, other);
        return;
    }
    std::snprintf(
        text, size,
        "player %d's gun gets no input: its device is not present (Player%dDevice=\"%s\"), "
        "nor any mouse of the same model (plug the gun in, or choose another in "
        "MorvaneConfig.exe)",
        player, player, saved);
}

bool SavedGunMissing(int player, char* saved, size_t size) {
    CopyCut(saved, size, "");
    if (std::strcmp(shimState.multiGun, "raw") != 0 || player < 1 || player > 2 ||
        player > shimState.numPlayers || playerSlots[player - 1].rawDevice != nullptr) {
        return false;
    }

    char key[32];
    std::snprintf(key, sizeof key, "Player%dDevice", player);
    char name[kSavedNameCapacity];
    platform::GetPrivateProfileStringA("General", key, "", name, sizeof name, shimState.iniPath);
    if (name[0] == '\0') return false;
    CopyCut(saved, size, name);
    return true;
}
