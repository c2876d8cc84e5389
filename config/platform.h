// The configuration tool's seam: every platform operation that its logic uses, under the platform's
// own name. The program links platform_win32.cpp (thin calls into kernel32, user32 and advapi32);
// host and Wine unit tests link fakes instead. The choice is made at link time.
#pragma once

#include <cstdarg>

#include "config_types.h"

namespace platform {

// kernel32
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* arguments);
DWORD GetLastError();
HMODULE GetModuleHandleA(LPCSTR moduleName);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found);
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found);
BOOL FindClose(HANDLE search);
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
BOOL CloseHandle(HANDLE handle);
// Overlapped reads of a gun's event nodes while MorvaneConfig learns its codes: each read has its
// own event, and the window's timer looks at it without waiting.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
BOOL CancelIo(HANDLE file);
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD GetTickCount();
// The next entry of a folder opened by CreateFileA with FILE_FLAG_BACKUP_SEMANTICS, from ntdll's
// NtQueryDirectoryFile (FileIdBothDirectoryInformation): its name and its file index, which Wine
// gives as the inode of the file that the entry leads to (for a link, the file it leads to; a
// link that leads to nothing is not listed). A name that does not fit into nameSize characters
// with the terminator, or that is not ASCII, comes back empty. FALSE when no entry is left or the
// folder cannot be read (ntdll is bound by name).
BOOL QueryFolderEntry(HANDLE folder, LPSTR name, DWORD nameSize, ULONGLONG* index);

// user32, Raw Input. Windows before XP lacks both functions, so the provider binds them by name
// when first asked; while a function is missing, the call fails with (UINT)-1, the platform's own
// failure result, which the logic already handles.
UINT GetRawInputDeviceList(PRAWINPUTDEVICELIST list, PUINT count, UINT recordSize);
UINT GetRawInputDeviceInfoA(HANDLE device, UINT command, LPVOID data, PUINT size);

// advapi32 registry
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved,
                   LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize);
LONG RegCloseKey(HKEY key);
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition);
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                    DWORD dataSize);
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);
LONG RegDeleteValueA(HKEY key, LPCSTR valueName);

}  // namespace platform
