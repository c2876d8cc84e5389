// A stand-in for a game's DxCtrl.dll: a device table of 15 entries whose address sits at load
// address + 9342, inside the module's code (execute-read), where the aim search expects it. The
// test program fills the table through DeviceTable().
#include <windows.h>

#include <cstdint>
#include <cstring>

// Room in the code section, so that load address + 9342 falls inside it and not on real code.
constexpr size_t kCodeRoomSize = 16384;
extern "C" __attribute__((naked, used)) void CodeRoom() { asm(".fill 16384, 1, 0xCC"); }

namespace {
uint32_t deviceTable[15];
}

extern "C" __declspec(dllexport) uint32_t* DeviceTable() { return deviceTable; }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) {
        return TRUE;
    }
    unsigned char* place = reinterpret_cast<unsigned char*>(instance) + 9342;
    const unsigned char* room = reinterpret_cast<const unsigned char*>(&CodeRoom);
    if (place < room || place + 4 > room + kCodeRoomSize) {
        return FALSE;  // the linker laid the code out otherwise: refuse to load
    }
    DWORD codeProtection = 0;
    if (!VirtualProtect(place, 4, PAGE_EXECUTE_READWRITE, &codeProtection)) {
        return FALSE;
    }
    const uint32_t table = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(deviceTable));
    std::memcpy(place, &table, sizeof table);
    DWORD ignored = 0;
    VirtualProtect(place, 4, codeProtection, &ignored);
    return TRUE;
}
