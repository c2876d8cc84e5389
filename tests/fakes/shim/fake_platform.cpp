/*
 * Test build's definitions of the shim's platform functions: each one forwards its arguments, in
 * order, to the like-named std::function of a single Platform object, which tests fill through
 * platform(). ResetPlatform empties those functions, and ResetShimRecords puts the shim's global
 * records back to default values. ShimTest calls both in SetUp and in TearDown, so no fake or
 * record carries over from one test into the next.
 */
#include "fake_platform.h"

#include <gtest/gtest.h>

#include "fake_call.h"

#include "game_profile.h"
#include "gun_calibration.h"
#include "gun_picture.h"
#include "linux_gun.h"
#include "linux_gun_reader.h"

namespace fake {

namespace {
// One Platform for the whole test binary; every forwarding function below reads it at call time,
// so a fake assigned in the middle of a test takes effect on the next call.
Platform current;
}

Platform& platform() { return current; }
// Assigning a default Platform empties every member at once and destroys the lambdas a test
// installed, along with anything they captured.
void ResetPlatform() { current = Platform{}; }

// Each record is replaced by a default-constructed value; the two-element arrays are reset entry
// by entry, index 0 and 1, one per player, and the two counters go back to 0.
void ResetShimRecords() {
    shimState = ShimState{};
    playerSlots[0] = PlayerSlot{};
    playerSlots[1] = PlayerSlot{};
    realLibrary = RealLibrary{};
    profileRefusal = ProfileRefusal{};
    linuxGunSlots[0] = LinuxGunSlot{};
    linuxGunSlots[1] = LinuxGunSlot{};
    linuxGunReaders[0] = LinuxGunReader{};
    linuxGunReaders[1] = LinuxGunReader{};
    linuxGunsRead = 0;
    gunPictures[0] = GunPicture{};
    gunPictures[1] = GunPicture{};
    calibrationShots[0] = CalibrationShots{};
    calibrationShots[1] = CalibrationShots{};
    calibrationKeyWasDown = 0;
}

}  // namespace fake

// Binds the generic forwarding of fake_call.h to the current Platform; the expansion supplies the
// return statement, which is why the non-void bodies below have none of their own.
#define FAKE_CALL(name, ...) FAKE_CALL_OF(fake::platform(), name, __VA_ARGS__)
#define FAKE_VOID_CALL(name, ...) FAKE_VOID_CALL_OF(fake::platform(), name, __VA_ARGS__)

namespace platform {

// Members are looked up by the same name as the function, so a test sets
// fakes().GetSystemDirectoryA to answer this call.
UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { FAKE_CALL(GetSystemDirectoryA, buffer, size); }
HMODULE LoadLibraryA(LPCSTR fileName) { FAKE_CALL(LoadLibraryA, fileName); }
FARPROC GetProcAddress(HMODULE module, LPCSTR name) { FAKE_CALL(GetProcAddress, module, name); }
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    FAKE_CALL(GetModuleFileNameA, module, fileName, size);
}
HMODULE GetModuleHandleA(LPCSTR moduleName) { FAKE_CALL(GetModuleHandleA, moduleName); }
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module) {
    FAKE_CALL(GetModuleHandleExA, flags, moduleName, module);
}
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect) {
    FAKE_CALL(VirtualProtect, address, size, newProtect, oldProtect);
}
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length) {
    FAKE_CALL(VirtualQuery, address, buffer, length);
}
DWORD GetTickCount() { FAKE_CALL(GetTickCount); }
DWORD GetCurrentThreadId() { FAKE_CALL(GetCurrentThreadId); }
HANDLE OpenCurrentThread() { FAKE_CALL(OpenCurrentThread); }
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    FAKE_CALL(WaitForSingleObject, object, milliseconds);
}
// Sleep and OutputDebugStringA return nothing, so they go through the void form of the forwarding.
void Sleep(DWORD milliseconds) { FAKE_VOID_CALL(Sleep, milliseconds); }
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    FAKE_CALL(GetPrivateProfileStringA, section, key, defaultValue, buffer, size, fileName);
}
DWORD GetFileAttributesA(LPCSTR fileName) { FAKE_CALL(GetFileAttributesA, fileName); }
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    FAKE_CALL(WritePrivateProfileStringA, section, key, value, fileName);
}
void OutputDebugStringA(LPCSTR text) { FAKE_VOID_CALL(OutputDebugStringA, text); }
DWORD GetLastError() { FAKE_CALL(GetLastError); }
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile) {
    FAKE_CALL(CreateFileA, fileName, access, shareMode, security, creation, flags, templateFile);
}
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    FAKE_CALL(ReadFile, file, buffer, size, read, overlapped);
}
// A test's fake can answer from the OVERLAPPED through fake::OverlappedResult, which reads its
// Internal status and InternalHigh byte count.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
    FAKE_CALL(GetOverlappedResult, file, overlapped, transferred, wait);
}
BOOL GetFileInternalIndex(HANDLE file, ULONGLONG* index) { FAKE_CALL(GetFileInternalIndex, file, index); }
BOOL QueryFolderEntry(HANDLE folder, LPCSTR mask, LPSTR name, DWORD nameSize, ULONGLONG* index) {
    FAKE_CALL(QueryFolderEntry, folder, mask, name, nameSize, index);
}
BOOL CloseHandle(HANDLE object) { FAKE_CALL(CloseHandle, object); }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    FAKE_CALL(MessageBoxA, owner, text, caption, type);
}
int ShowCursor(BOOL show) { FAKE_CALL(ShowCursor, show); }
HWND FindWindowA(LPCSTR className, LPCSTR windowName) { FAKE_CALL(FindWindowA, className, windowName); }
LONG GetWindowLongA(HWND window, int index) { FAKE_CALL(GetWindowLongA, window, index); }
LONG SetWindowLongA(HWND window, int index, LONG newLong) {
    FAKE_CALL(SetWindowLongA, window, index, newLong);
}
BOOL SetPropA(HWND window, LPCSTR name, HANDLE data) { FAKE_CALL(SetPropA, window, name, data); }
HANDLE GetPropA(HWND window, LPCSTR name) { FAKE_CALL(GetPropA, window, name); }
LRESULT CallWindowProcA(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FAKE_CALL(CallWindowProcA, previous, window, message, wParam, lParam);
}
HWND GetDesktopWindow() { FAKE_CALL(GetDesktopWindow); }
BOOL GetWindowRect(HWND window, LPRECT rect) { FAKE_CALL(GetWindowRect, window, rect); }
BOOL GetClientRect(HWND window, LPRECT rect) { FAKE_CALL(GetClientRect, window, rect); }
BOOL ScreenToClient(HWND window, LPPOINT point) { FAKE_CALL(ScreenToClient, window, point); }
// The registration function and the faulted out-pointer are passed through untouched; whether the
// function is called and what faulted becomes is left to the test's fake.
BOOL RegisterRawInputDevicesGuarded(BOOL(WINAPI* registerFn)(PCRAWINPUTDEVICE, UINT, UINT),
                                    PCRAWINPUTDEVICE devices, UINT count, UINT size, BOOL* faulted) {
    FAKE_CALL(RegisterRawInputDevicesGuarded, registerFn, devices, count, size, faulted);
}
BOOL StoreGuarded(LPVOID target, LPCVOID bytes, SIZE_T size) {
    FAKE_CALL(StoreGuarded, target, bytes, size);
}

}  // namespace platform
