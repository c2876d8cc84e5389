/*
 * Defines the platform seam's functions for tests. Each one forwards its arguments to the matching
 * std::function of a single file-local ConfigPlatform. When the test left that operation empty, it
 * records a test failure and returns a value-initialised result instead. configPlatform hands that
 * instance to tests and fixtures to fill in, and ResetConfigPlatform replaces it with an empty
 * one. Fakes such as EventDevices copy the operations already set and install wrappers over them,
 * so the order of installs decides which model answers first.
 */
#include "fake_config_platform.h"

#include <gtest/gtest.h>

#include "fake_call.h"

namespace fake {

namespace {
// The one instance that every platform function below reads; it lives for the whole test binary,
// so only a reset separates one test's operations from the next.
ConfigPlatform current;
}

ConfigPlatform& configPlatform() { return current; }
// Assigning a fresh value drops every std::function together with its lambda's captures, so no
// operation still bound to a finished test's objects can be called.
void ResetConfigPlatform() { current = ConfigPlatform{}; }

}  // namespace fake

// The macro's body returns from the enclosing function on both paths. An unset CreateFileA
// therefore returns a null HANDLE, not INVALID_HANDLE_VALUE, and an unset GetLastError returns 0.
#define FAKE_CALL(name, ...) FAKE_CALL_OF(fake::configPlatform(), name, __VA_ARGS__)

namespace platform {

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    FAKE_CALL(GetModuleFileNameA, module, fileName, size);
}
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    FAKE_CALL(GetPrivateProfileStringA, section, key, defaultValue, buffer, size, fileName);
}
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    FAKE_CALL(WritePrivateProfileStringA, section, key, value, fileName);
}
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    FAKE_CALL(GetPrivateProfileSectionNamesA, buffer, size, fileName);
}
// The va_list pointer is passed through untouched; only a test's own FormatMessageA decides
// whether it is read.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments) {
    FAKE_CALL(FormatMessageA, flags, source, messageId, languageId, buffer, size, arguments);
}
// GetLastError is faked like any other operation, so code that reads an error after a faked
// failure needs the test, or a model such as EventDevices, to set it.
DWORD GetLastError() { FAKE_CALL(GetLastError); }
HMODULE GetModuleHandleA(LPCSTR moduleName) { FAKE_CALL(GetModuleHandleA, moduleName); }
FARPROC GetProcAddress(HMODULE module, LPCSTR name) { FAKE_CALL(GetProcAddress, module, name); }
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) { FAKE_CALL(FindFirstFileA, pattern, found); }
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found) { FAKE_CALL(FindNextFileA, search, found); }
BOOL FindClose(HANDLE search) { FAKE_CALL(FindClose, search); }
// CreateFileA, ReadFile, CloseHandle and the overlapped, event and clock operations below are the
// ones that EventDevices wraps or replaces.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
    FAKE_CALL(CreateFileA, fileName, access, shareMode, security, disposition, flags, templateFile);
}
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    FAKE_CALL(ReadFile, file, buffer, size, read, overlapped);
}
BOOL CloseHandle(HANDLE handle) { FAKE_CALL(CloseHandle, handle); }
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name) {
    FAKE_CALL(CreateEventA, security, manualReset, initialState, name);
}
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
    FAKE_CALL(GetOverlappedResult, file, overlapped, transferred, wait);
}
BOOL CancelIo(HANDLE file) { FAKE_CALL(CancelIo, file); }
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) { FAKE_CALL(WaitForSingleObject, handle, milliseconds); }
// The clock is faked too, so time-dependent code sees time move only when a test changes it, as
// with EventDevices::now.
DWORD GetTickCount() { FAKE_CALL(GetTickCount); }
BOOL QueryFolderEntry(HANDLE folder, LPSTR name, DWORD nameSize, ULONGLONG* index) {
    FAKE_CALL(QueryFolderEntry, folder, name, nameSize, index);
}
// Callers use the two-call pattern, first asking for a count and then for the list; ToolTest's
// lambdas model both calls and the short-list failure.
UINT GetRawInputDeviceList(PRAWINPUTDEVICELIST list, PUINT count, UINT recordSize) {
    FAKE_CALL(GetRawInputDeviceList, list, count, recordSize);
}
UINT GetRawInputDeviceInfoA(HANDLE device, UINT command, LPVOID data, PUINT size) {
    FAKE_CALL(GetRawInputDeviceInfoA, device, command, data, size);
}
// An unset registry operation returns 0, which equals ERROR_SUCCESS, so the caller sees success
// while the test still fails.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    FAKE_CALL(RegOpenKeyExA, key, subKey, options, access, result);
}
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
    FAKE_CALL(RegEnumKeyA, key, index, name, nameSize);
}
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
    FAKE_CALL(RegEnumValueA, key, index, valueName, valueNameSize, reserved, type, data, dataSize);
}
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    FAKE_CALL(RegQueryValueExA, key, valueName, reserved, type, data, dataSize);
}
LONG RegCloseKey(HKEY key) { FAKE_CALL(RegCloseKey, key); }
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
    FAKE_CALL(RegCreateKeyExA, key, subKey, reserved, className, options, access, security, result, disposition);
}
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) {
    FAKE_CALL(RegSetValueExA, key, valueName, reserved, type, data, dataSize);
}
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) { FAKE_CALL(RegDeleteKeyA, key, subKey); }
LONG RegDeleteValueA(HKEY key, LPCSTR valueName) { FAKE_CALL(RegDeleteValueA, key, valueName); }

}  // namespace platform
