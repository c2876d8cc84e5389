// The profile loader over any profile-file bytes, read through the host profile reader, with a Raw
// Input device list that may misbehave; then two keyboard polls with every gun button held and
// released, and the sights parked (with DieHardTrilogy2's search in a fuzzed DxCtrl.dll).
// Promises held: no write outside a record or the 256-byte keyboard state (the sanitizer sees
// both), a refused profile records one of its reasons, which reads as a line of text, an accepted
// one records none, and a loaded one is complete.
#include <cstdio>
#include <cstring>

#include "fake_game_memory.h"
#include "fake_platform.h"
#include "fuzz_shim.h"
#include "fuzz_support.h"
#include "game_profile.h"
#include "ini_file.h"
#include "keyboard_proxy.h"
#include "profile_refusal.h"
#include "shim_state.h"
#include "stand_in_device.h"
#include "temp_file.h"

namespace {

const char kGamePath[] = "C:\\Games\\Fuzz\\game.exe";
const char kIniPath[] = "C:\\Games\\Fuzz\\Morvane.ini";
const char kCalibrationPath[] = "C:\\Games\\Fuzz\\MorvaneCalibration.ini";
const HWND kWindow = fuzz::kGameWindow;
constexpr int kMemoryPages = 4;
constexpr size_t kDxCtrlTablePointer = 9342;

hostini::TempFile* profileFile;
fake::GameMemory* memory;

// The platform's Raw Input device list, as this input makes it behave.
struct RawInput {
    std::vector<std::string> names;
    bool countFails = false;
    uint32_t appearAtFetch = 0;  // devices plugged in between the count and the fetch
    bool fetchOverstates = false;  // the fetch claims more entries than it had room for
    bool nameWithoutZero = false;  // names are copied without their terminator
    uint32_t nameLengthLie = 0;    // added to the name length that the size query reports
};
RawInput raw;

HANDLE DeviceHandle(size_t index) { return reinterpret_cast<HANDLE>(0x100 + index); }

UINT WINAPI FuzzGetRawInputDeviceList(PRAWINPUTDEVICELIST list, PUINT count, UINT entrySize) {
    FUZZ_CHECK(entrySize == sizeof(RAWINPUTDEVICELIST) && count != nullptr);
    if (list == nullptr) {
        if (raw.countFails) return static_cast<UINT>(-1);
        *count = static_cast<UINT>(raw.names.size());
        return 0;
    }
    const size_t present = raw.names.size() + raw.appearAtFetch;
    if (*count < present) {
        *count = static_cast<UINT>(present);
        return static_cast<UINT>(-1);
    }
    for (size_t i = 0; i < present; ++i) {
        list[i].hDevice = DeviceHandle(i);
        list[i].dwType = RIM_TYPEMOUSE;
    }
    return static_cast<UINT>(raw.fetchOverstates ? present + 7 : present);
}

UINT WINAPI FuzzGetRawInputDeviceInfoA(HANDLE device, UINT command, LPVOID data, PUINT size) {
    FUZZ_CHECK(command == RIDI_DEVICENAME && size != nullptr);
    const size_t index = reinterpret_cast<uintptr_t>(device) - 0x100;
    // A device that appeared at the fetch has no name the shim could know of.
    const std::string name = index < raw.names.size() ? raw.names[index] : "late";
    const UINT needed = static_cast<UINT>(name.size() + (raw.nameWithoutZero ? 0 : 1));
    if (data == nullptr) {
        *size = needed + raw.nameLengthLie;
        return 0;
    }
    if (*size < needed) {
        *size = needed;
        return static_cast<UINT>(-1);
    }
    std::memcpy(data, name.c_str(), needed);
    return needed;
}

void InstallFakes() {
    fake::Platform& fakes = fake::platform();
    fakes.GetModuleFileNameA = [](HMODULE, LPSTR name, DWORD size) -> DWORD {
        FUZZ_CHECK(size > sizeof kGamePath);
        std::memcpy(name, kGamePath, sizeof kGamePath);
        return static_cast<DWORD>(sizeof kGamePath - 1);
    };
    fakes.GetPrivateProfileStringA = [](LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer,
                                        DWORD size, LPCSTR file) -> DWORD {
        FUZZ_CHECK(std::strcmp(file, kIniPath) == 0);
        return hostini::GetPrivateProfileStringA(section, key, fallback, buffer, size,
                                                 profileFile->path());
    };
    // A refusal says why on the debug channel, and looks whether the file is there at all.
    fakes.OutputDebugStringA = [](LPCSTR line) { FUZZ_CHECK(line != nullptr && line[0] != '\0'); };
    fakes.GetFileAttributesA = [](LPCSTR file) -> DWORD {
        FUZZ_CHECK(std::strcmp(file, kIniPath) == 0 || std::strcmp(file, kCalibrationPath) == 0);
        return FILE_ATTRIBUTE_NORMAL;
    };
    // Ctrl+Shift+F11, held in the all-keys poll, clears the calibrations saved beside the profile;
    // nothing else is ever written, and never the profile itself.
    fakes.WritePrivateProfileStringA = [](LPCSTR, LPCSTR, LPCSTR value, LPCSTR file) -> BOOL {
        FUZZ_CHECK(std::strcmp(file, kCalibrationPath) == 0 && value == nullptr);
        return TRUE;
    };
    fuzz::InstallGameWindow(fakes);
    memory->Install(fakes);
}

// DxCtrl.dll's image and its device records, in the fake game memory: pointers that lead into it or
// anywhere, names of the two known devices or any bytes, pages of any protection.
void LayOutMemory(fuzz::Input& in) {
    for (int page = 0; page < kMemoryPages; ++page) memory->Protect(page, PAGE_READWRITE);
    memory->Fill(0);
    memory->protectCalls.clear();
    const size_t bytes = kMemoryPages * fake::GameMemory::kPageSize;
    auto pointer = [&](fuzz::Input& from) -> uint32_t {
        return from.Bool() ? memory->At(from.Below(bytes)) : from.Take<uint32_t>();
    };
    const uint32_t table = pointer(in);
    memory->Put<uint32_t>(kDxCtrlTablePointer, table);
    for (int entry = 0; entry < 15; ++entry) {
        const uint32_t record = in.Bool() ? 0 : pointer(in);
        const size_t at = table - memory->At(0) + 4 * size_t(entry);
        if (at + 4 <= bytes) memory->Put<uint32_t>(at, record);
        const size_t name = record - memory->At(0) + 4;
        static const char* const kNames[] = {"<LOC>Keyboard", "<LOC>Mouse", "<LOC>Gun"};
        const std::string text = in.Bool() ? kNames[in.Below(3)] : in.Text(16);
        if (name + text.size() + 1 <= bytes) memory->PutText(name, text.c_str());
    }
    static const DWORD kProtections[] = {PAGE_READWRITE, PAGE_READONLY, PAGE_EXECUTE_READ,
                                         PAGE_NOACCESS, PAGE_READWRITE | PAGE_GUARD};
    for (int page = 0; page < kMemoryPages; ++page) {
        const uint32_t kind = in.Below(7);
        if (kind < 5) memory->Protect(page, kProtections[kind]);
        else if (kind == 5) memory->Release(page);
    }
}

bool Terminated(const char* text, size_t capacity) { return strnlen(text, capacity) < capacity; }

bool SlotIsEmpty(const PlayerSlot& slot) {
    const PlayerSlot empty{};
    return std::memcmp(&slot, &empty, sizeof slot) == 0;
}

void CheckLoaded(int32_t loaded) {
    FUZZ_CHECK(loaded == 0 || loaded == 1);
    FUZZ_CHECK(shimState.numPlayers <= 2);
    for (const char* text : {shimState.useConfig, shimState.windowClass, shimState.windowTitle,
                             shimState.multiGun, shimState.dataType}) {
        FUZZ_CHECK(Terminated(text, kTextCapacity));
    }
    FUZZ_CHECK(Terminated(shimState.iniPath, kPathCapacity));
    const int players = shimState.numPlayers < 0 ? 0 : shimState.numPlayers;
    for (int p = 0; p < 2; ++p) {
        const PlayerSlot& slot = playerSlots[p];
        if (p >= players) FUZZ_CHECK(SlotIsEmpty(slot));
        const size_t device = reinterpret_cast<uintptr_t>(slot.rawDevice);
        FUZZ_CHECK(device == 0 || (device >= 0x100 && device < 0x100 + raw.names.size() + raw.appearAtFetch));
    }
    if (loaded == 1) {
        FUZZ_CHECK(std::strcmp(shimState.iniPath, kIniPath) == 0);
        FUZZ_CHECK(shimState.useConfig[0] != '\0' && shimState.windowClass[0] != '\0' &&
                   shimState.windowTitle[0] != '\0');
        FUZZ_CHECK(shimState.scaleWidth != 0 && shimState.scaleHeight != 0);
        for (int p = 0; p < players; ++p) FUZZ_CHECK(playerSlots[p].triggerKey != 0);
    }
}

// A refusal records its reason, one that reads as a line of text; an accepted profile records none.
void CheckRefusal(int32_t loaded) {
    char text[kRefusalTextCapacity];
    DescribeProfileRefusal(profileRefusal, shimState.iniPath, text, sizeof text);
    if (loaded == 1) {
        FUZZ_CHECK(profileRefusal.reason == RefusalReason::kNone);
        FUZZ_CHECK(text[0] == '\0');
        return;
    }
    FUZZ_CHECK(profileRefusal.reason != RefusalReason::kNone);
    FUZZ_CHECK(text[0] != '\0');
    FUZZ_CHECK(Terminated(text, sizeof text));
}

void SetButtons(int32_t held) {
    for (PlayerSlot& slot : playerSlots) {
        slot.triggerHeld = held;
        slot.reloadHeld = held;
        slot.extra1Held = held;
        slot.extra2Held = held;
    }
}

// A poll in which the real keyboard holds every key but F12: each byte comes back as delivered (0x80) or
// as one of the two values the shim writes, and F12 reads up unless a gun owns its key code.
void PollAllKeysDown(IDirectInputDeviceA* proxy) {
    std::vector<BYTE> keys(256);
    proxy->lpVtbl->GetDeviceState(proxy, static_cast<DWORD>(keys.size()), keys.data());
    for (size_t i = 0; i < keys.size(); ++i) FUZZ_CHECK(keys[i] == 0x80 || keys[i] == 0);
    if (!fuzz::IsGunKey(DIK_F12)) FUZZ_CHECK(keys[DIK_F12] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::CrashOnFakeFailure();
    profileFile = new hostini::TempFile();
    memory = new fake::GameMemory(kMemoryPages);
    InstallFakes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fake::ResetShimRecords();
    fuzz::Input in(data, size);

    // The profile file first (a seed is its length and its text), then how the platform behaves.
    const std::vector<uint8_t> file = in.Bytes(8192);
    std::FILE* out = std::fopen(profileFile->path(), "wb");
    FUZZ_CHECK(out != nullptr);
    if (!file.empty()) std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);

    const uint8_t options = in.Take<uint8_t>();
    raw = RawInput{};
    if (options & 1) {
        realLibrary.GetRawInputDeviceList = &FuzzGetRawInputDeviceList;
        realLibrary.GetRawInputDeviceInfoA = &FuzzGetRawInputDeviceInfoA;
    }
    raw.countFails = (options & 2) != 0;
    raw.fetchOverstates = (options & 4) != 0;
    raw.nameWithoutZero = (options & 8) != 0;
    raw.appearAtFetch = in.Below(3);
    raw.nameLengthLie = in.Bool() ? in.Take<uint32_t>() : 0;
    const uint32_t deviceCount = in.Below(4);
    for (uint32_t i = 0; i < deviceCount; ++i) raw.names.push_back(in.Text(24));
    const bool dxCtrlLoaded = (options & 16) != 0;
    fake::platform().GetModuleHandleA = [dxCtrlLoaded](LPCSTR name) -> HMODULE {
        FUZZ_CHECK(std::strcmp(name, "DxCtrl.dll") == 0);
        return dxCtrlLoaded ? reinterpret_cast<HMODULE>(static_cast<uintptr_t>(memory->At(0)))
                            : nullptr;
    };
    LayOutMemory(in);

    const int32_t loaded = LoadGameProfile();
    CheckLoaded(loaded);
    CheckRefusal(loaded);
    if (loaded != 1) return 0;

    // The game's keyboard polls, with the window found and the layer on.
    shimState.gameWindow = kWindow;
    std::vector<BYTE> realKeys(256, 0x80);
    realKeys[DIK_F12] = 0;  // the layer stays on
    fake::StandInDevice keyboard;
    keyboard.state = realKeys.data();
    keyboard.stateSize = realKeys.size();
    fake::StandInProxy proxy(KeyboardProxyTable, keyboard);
    SetButtons(1);
    PollAllKeysDown(proxy.device());
    SetButtons(0);
    PollAllKeysDown(proxy.device());
    PollAllKeysDown(proxy.device());
    return 0;
}
