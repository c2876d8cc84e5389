/*
 * Stands in for the platform seam in the hot-path benchmark. Each implemented operation bumps its
 * slot in seamCalls, indexed by SeamCall, then answers with fixed window geometry, memory bounded
 * by SetGameMemory, or a gun device fed through a byte queue. ReadFile, GetOverlappedResult and
 * GetLastError share the queue, the pending OVERLAPPED and lastError with QueueGunRecords and
 * CompleteGunRead. A read either drains queued bytes at once or stays pending until
 * CompleteGunRead fills it. Operations outside the hot paths print their name and abort.
 */
#include "counting_platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace bench {

// The order must match the SeamCall enum, because main prints kSeamCallNames[c] next to the count
// in seamCalls[c].
const char* const kSeamCallNames[kSeamCallCount] = {
    "GetClientRect", "ScreenToClient", "GetRawInputData", "GetDesktopWindow", "GetWindowRect",
    "GetPropA",      "CallWindowProcA", "VirtualQuery",   "StoreGuarded",     "GetTickCount",
    "ReadFile",      "GetOverlappedResult", "GetLastError", "GetCurrentThreadId",
    "OpenCurrentThread", "WaitForSingleObject"};
uint64_t seamCalls[kSeamCallCount];

namespace {
const HWND kDesktop = reinterpret_cast<HWND>(0x2000);
const void* memoryBase;
size_t memorySize;
// Marks an OVERLAPPED's Internal as not yet complete; GetOverlappedResult compares against it.
constexpr ULONG_PTR kPending = 0x103;
DWORD lastError = 0;
// The gun's device: its queue, and the read in flight.
uint8_t gunQueue[1 << 16];
size_t gunQueued = 0;
// Set by ReadFile when the queue is empty and cleared by CompleteGunRead; a later pending read
// replaces the earlier one.
LPOVERLAPPED gunInFlight = nullptr;
uint8_t* gunTarget = nullptr;

[[noreturn]] void Unexpected(const char* name) {
    std::fprintf(stderr, "benchmark: unexpected platform call %s\n", name);
    std::abort();
}
}  // namespace

LRESULT CALLBACK GameProcedure(HWND, UINT, WPARAM, LPARAM) { return 0; }

void QueueGunRecords(const uint8_t* bytes, size_t size) {
    // Aborts rather than truncating, so a benchmark never silently drops gun records.
    if (gunQueued + size > sizeof gunQueue) Unexpected("QueueGunRecords (queue full)");
    std::memcpy(gunQueue + gunQueued, bytes, size);
    gunQueued += size;
}

bool CompleteGunRead(const uint8_t* bytes, size_t size) {
    // With no pending read nothing is touched, and PollWith17Frames then queues the bytes instead.
    if (gunInFlight == nullptr) return false;
    std::memcpy(gunTarget, bytes, size);
    gunInFlight->InternalHigh = size;
    // A zero Internal is what makes GetOverlappedResult report InternalHigh bytes instead of
    // ERROR_IO_INCOMPLETE.
    gunInFlight->Internal = 0;
    gunInFlight = nullptr;
    return true;
}

void SetGameMemory(const void* base, size_t size) {
    memoryBase = base;
    memorySize = size;
}

}  // namespace bench

using bench::seamCalls;

namespace platform {

BOOL GetClientRect(HWND, LPRECT rect) {
    ++seamCalls[bench::kGetClientRect];
    *rect = RECT{0, 0, 640, 480};
    return TRUE;
}
BOOL ScreenToClient(HWND, LPPOINT point) {
    ++seamCalls[bench::kScreenToClient];
    // Puts the client origin at screen (100, 50); for example, screen (420, 290) becomes client
    // (320, 240), the centre of the 640 x 480 area.
    point->x -= 100;
    point->y -= 50;
    return TRUE;
}
HWND GetDesktopWindow() {
    ++seamCalls[bench::kGetDesktopWindow];
    return bench::kDesktop;
}
BOOL GetWindowRect(HWND, LPRECT rect) {
    ++seamCalls[bench::kGetWindowRect];
    *rect = RECT{0, 0, 1920, 1080};
    return TRUE;
}
HANDLE GetPropA(HWND, LPCSTR) {
    ++seamCalls[bench::kGetPropA];
    // Whatever the property name, the stored previous procedure is GameProcedure, which
    // CallWindowProcA then calls for passed-on messages.
    return reinterpret_cast<HANDLE>(&bench::GameProcedure);
}
LRESULT CallWindowProcA(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++seamCalls[bench::kCallWindowProcA];
    return previous(window, message, wParam, lParam);
}
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T) {
    ++seamCalls[bench::kVirtualQuery];
    *info = MEMORY_BASIC_INFORMATION{};
    const auto at = reinterpret_cast<uintptr_t>(address);
    const auto base = reinterpret_cast<uintptr_t>(bench::memoryBase);
    // Comparing the offset rather than base + size avoids overflow; with 4096 bytes, base + 4095
    // is committed and base + 4096 is free.
    const bool inside = at >= base && at - base < bench::memorySize;
    info->BaseAddress = const_cast<void*>(bench::memoryBase);
    info->RegionSize = bench::memorySize;
    info->State = inside ? MEM_COMMIT : MEM_FREE;
    info->Protect = inside ? PAGE_READWRITE : PAGE_NOACCESS;
    return sizeof *info;
}
BOOL StoreGuarded(LPVOID target, LPCVOID bytes, SIZE_T size) {
    ++seamCalls[bench::kStoreGuarded];
    const auto at = reinterpret_cast<uintptr_t>(target);
    const auto base = reinterpret_cast<uintptr_t>(bench::memoryBase);
    // The whole store must fit; a 2-byte store at offset 4095 of 4096 bytes returns FALSE and
    // writes nothing.
    if (at < base || at - base + size > bench::memorySize) return FALSE;
    std::memcpy(target, bytes, size);
    return TRUE;
}
// A clock that moves a millisecond at each call.
DWORD GetTickCount() {
    ++seamCalls[bench::kGetTickCount];
    return static_cast<DWORD>(seamCalls[bench::kGetTickCount]);
}

BOOL ReadFile(HANDLE, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    ++seamCalls[bench::kReadFile];
    using namespace bench;
    if (gunQueued > 0) {
        // Takes the whole queue when it is smaller than the buffer, otherwise the buffer rounded
        // down to whole 16-byte records; for example, with 300 queued and a 100-byte buffer it
        // takes 96. An exact fit, such as 32 queued for 32, takes 32.
        const size_t taken = gunQueued < size ? gunQueued : size - size % 16;
        std::memcpy(buffer, gunQueue, taken);
        // The source and destination overlap, so memmove shifts the remainder to the front.
        std::memmove(gunQueue, gunQueue + taken, gunQueued - taken);
        gunQueued -= taken;
        *read = static_cast<DWORD>(taken);
        overlapped->Internal = 0;
        overlapped->InternalHigh = taken;
        return TRUE;
    }
    // An empty queue leaves the read pending, as a device with nothing to say would, until
    // CompleteGunRead supplies bytes.
    overlapped->Internal = kPending;
    gunInFlight = overlapped;
    gunTarget = static_cast<uint8_t*>(buffer);
    lastError = ERROR_IO_PENDING;
    return FALSE;
}
BOOL GetOverlappedResult(HANDLE, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL) {
    ++seamCalls[bench::kGetOverlappedResult];
    // The wait flag is ignored: a pending read answers at once with ERROR_IO_INCOMPLETE.
    if (overlapped->Internal == bench::kPending) {
        bench::lastError = ERROR_IO_INCOMPLETE;
        return FALSE;
    }
    *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    return TRUE;
}
DWORD GetLastError() {
    ++seamCalls[bench::kGetLastError];
    return bench::lastError;
}

// Each of these aborts with its own name, so a hot path that reaches one ends the run.
UINT GetSystemDirectoryA(LPSTR, UINT) { bench::Unexpected("GetSystemDirectoryA"); }
HMODULE LoadLibraryA(LPCSTR) { bench::Unexpected("LoadLibraryA"); }
FARPROC GetProcAddress(HMODULE, LPCSTR) { bench::Unexpected("GetProcAddress"); }
DWORD GetModuleFileNameA(HMODULE, LPSTR, DWORD) { bench::Unexpected("GetModuleFileNameA"); }
HMODULE GetModuleHandleA(LPCSTR) { bench::Unexpected("GetModuleHandleA"); }
BOOL GetModuleHandleExA(DWORD, LPCSTR, HMODULE*) { bench::Unexpected("GetModuleHandleExA"); }
BOOL VirtualProtect(LPVOID, SIZE_T, DWORD, PDWORD) { bench::Unexpected("VirtualProtect"); }
DWORD GetCurrentThreadId() {
    ++seamCalls[bench::kGetCurrentThreadId];
    return 0x44;
}
HANDLE OpenCurrentThread() {
    ++seamCalls[bench::kOpenCurrentThread];
    return reinterpret_cast<HANDLE>(0x4400);
}
DWORD WaitForSingleObject(HANDLE, DWORD) {
    ++seamCalls[bench::kWaitForSingleObject];
    // Every wait times out, so callers always see the object as not signalled.
    return WAIT_TIMEOUT;
}
void Sleep(DWORD) { bench::Unexpected("Sleep"); }
DWORD GetPrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR) {
    bench::Unexpected("GetPrivateProfileStringA");
}
DWORD GetFileAttributesA(LPCSTR) { bench::Unexpected("GetFileAttributesA"); }
BOOL WritePrivateProfileStringA(LPCSTR, LPCSTR, LPCSTR, LPCSTR) {
    bench::Unexpected("WritePrivateProfileStringA");
}
void OutputDebugStringA(LPCSTR) { bench::Unexpected("OutputDebugStringA"); }
HANDLE CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
    bench::Unexpected("CreateFileA");
}
BOOL GetFileInternalIndex(HANDLE, ULONGLONG*) { bench::Unexpected("GetFileInternalIndex"); }
BOOL QueryFolderEntry(HANDLE, LPCSTR, LPSTR, DWORD, ULONGLONG*) { bench::Unexpected("QueryFolderEntry"); }
BOOL CloseHandle(HANDLE) { bench::Unexpected("CloseHandle"); }
int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT) { bench::Unexpected("MessageBoxA"); }
int ShowCursor(BOOL) { bench::Unexpected("ShowCursor"); }
HWND FindWindowA(LPCSTR, LPCSTR) { bench::Unexpected("FindWindowA"); }
LONG GetWindowLongA(HWND, int) { bench::Unexpected("GetWindowLongA"); }
LONG SetWindowLongA(HWND, int, LONG) { bench::Unexpected("SetWindowLongA"); }
BOOL SetPropA(HWND, LPCSTR, HANDLE) { bench::Unexpected("SetPropA"); }
BOOL RegisterRawInputDevicesGuarded(BOOL(WINAPI*)(PCRAWINPUTDEVICE, UINT, UINT), PCRAWINPUTDEVICE,
                                    UINT, UINT, BOOL*) {
    bench::Unexpected("RegisterRawInputDevicesGuarded");
}

}  // namespace platform
