// Fake provider of the configuration tool's platform seam. Each test sets the operations it
// expects; a call of an operation that the test did not set fails the test ("unexpected call") and
// returns a zero value. Profile and Registry below install consistent in-memory models.
#pragma once

#include <functional>

#include "platform.h"

namespace fake {

struct ConfigPlatform {
    std::function<DWORD(HMODULE, LPSTR, DWORD)> GetModuleFileNameA;
    std::function<DWORD(LPCSTR, LPCSTR, LPCSTR, LPSTR, DWORD, LPCSTR)> GetPrivateProfileStringA;
    std::function<BOOL(LPCSTR, LPCSTR, LPCSTR, LPCSTR)> WritePrivateProfileStringA;
    std::function<DWORD(LPSTR, DWORD, LPCSTR)> GetPrivateProfileSectionNamesA;
    std::function<DWORD(DWORD, LPCVOID, DWORD, DWORD, LPSTR, DWORD, va_list*)> FormatMessageA;
    std::function<DWORD()> GetLastError;
    std::function<HMODULE(LPCSTR)> GetModuleHandleA;
    std::function<FARPROC(HMODULE, LPCSTR)> GetProcAddress;
    std::function<HANDLE(LPCSTR, LPWIN32_FIND_DATAA)> FindFirstFileA;
    std::function<BOOL(HANDLE, LPWIN32_FIND_DATAA)> FindNextFileA;
    std::function<BOOL(HANDLE)> FindClose;
    std::function<HANDLE(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE)> CreateFileA;
    std::function<BOOL(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED)> ReadFile;
    std::function<BOOL(HANDLE)> CloseHandle;
    std::function<HANDLE(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR)> CreateEventA;
    std::function<BOOL(HANDLE, LPOVERLAPPED, LPDWORD, BOOL)> GetOverlappedResult;
    std::function<BOOL(HANDLE)> CancelIo;
    std::function<DWORD(HANDLE, DWORD)> WaitForSingleObject;
    std::function<DWORD()> GetTickCount;
    std::function<BOOL(HANDLE, LPSTR, DWORD, ULONGLONG*)> QueryFolderEntry;
    std::function<UINT(PRAWINPUTDEVICELIST, PUINT, UINT)> GetRawInputDeviceList;
    std::function<UINT(HANDLE, UINT, LPVOID, PUINT)> GetRawInputDeviceInfoA;
    std::function<LONG(HKEY, LPCSTR, DWORD, REGSAM, PHKEY)> RegOpenKeyExA;
    std::function<LONG(HKEY, DWORD, LPSTR, DWORD)> RegEnumKeyA;
    std::function<LONG(HKEY, DWORD, LPSTR, LPDWORD, LPDWORD, LPDWORD, LPBYTE, LPDWORD)> RegEnumValueA;
    std::function<LONG(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD)> RegQueryValueExA;
    std::function<LONG(HKEY)> RegCloseKey;
    std::function<LONG(HKEY, LPCSTR, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY, LPDWORD)>
        RegCreateKeyExA;
    std::function<LONG(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD)> RegSetValueExA;
    std::function<LONG(HKEY, LPCSTR)> RegDeleteKeyA;
    std::function<LONG(HKEY, LPCSTR)> RegDeleteValueA;
};

// The current test's fakes.
ConfigPlatform& configPlatform();
// Forgets every fake operation.
void ResetConfigPlatform();

}  // namespace fake
