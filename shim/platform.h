// The seam: every platform operation that the shim's logic uses, under the platform's own name.
// The product links platform_win32.cpp (thin calls into kernel32 and user32); host and Wine unit
// tests link fakes instead. The choice is made at link time, so hot paths pay a direct call only.
#pragma once

#include "platform_types.h"

namespace platform {

// kernel32
UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
HMODULE LoadLibraryA(LPCSTR fileName);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
HMODULE GetModuleHandleA(LPCSTR moduleName);
// FALSE where the platform lacks it (before Windows XP).
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module);
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect);
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length);
DWORD GetTickCount();
DWORD GetCurrentThreadId();
// A handle to the calling thread that can be waited on, which stays valid after the thread ends
// (DuplicateHandle of GetCurrentThread, SYNCHRONIZE access); null when none can be had.
HANDLE OpenCurrentThread();
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
void Sleep(DWORD milliseconds);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
DWORD GetFileAttributesA(LPCSTR fileName);
// Writes a key of a profile file (null value: removes the key). Only the shim's own file, the
// calibration made in the game, is written: never Morvane.ini.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
void OutputDebugStringA(LPCSTR text);
DWORD GetLastError();
// Reading a gun's Linux input device under Wine.
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped);
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait);
// The file's index on its volume (a Unix file's inode under Wine), from ntdll's
// NtQueryInformationFile (FileInternalInformation): Wine answers GetFileInformationByHandle only
// for files and folders, not for devices. FALSE when it cannot be had.
BOOL GetFileInternalIndex(HANDLE file, ULONGLONG* index);
// The next entry of a folder opened by CreateFileA with FILE_FLAG_BACKUP_SEMANTICS, from ntdll's
// NtQueryDirectoryFile (FileIdBothDirectoryInformation): its name and its file index, which Wine
// gives as the inode of the file that the entry leads to (for a link, the file it leads to: Win32
// cannot read a link). Only entries named `mask` are given (null: every entry); the mask of the
// first call on a handle holds for the rest. A name that does not fit into nameSize characters
// with the terminator, or that is not ASCII, comes back empty. FALSE when no entry is left or the
// folder cannot be read.
BOOL QueryFolderEntry(HANDLE folder, LPCSTR mask, LPSTR name, DWORD nameSize, ULONGLONG* index);
BOOL CloseHandle(HANDLE object);

// user32
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
int ShowCursor(BOOL show);
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG newLong);
BOOL SetPropA(HWND window, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND window, LPCSTR name);
LRESULT CallWindowProcA(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetDesktopWindow();
BOOL GetWindowRect(HWND window, LPRECT rect);
BOOL GetClientRect(HWND window, LPRECT rect);
BOOL ScreenToClient(HWND window, LPPOINT point);

// Calls RegisterRawInputDevices through the bound pointer and survives any exception that the call
// raises: a fault is reported as FALSE, like a failed registration. `faulted` may be null; when it
// is not, it tells a fault from a failure (for the guard's own tests). (The platform may raise from
// inside user32.)
BOOL RegisterRawInputDevicesGuarded(BOOL(WINAPI* registerFn)(PCRAWINPUTDEVICE, UINT, UINT),
                                    PCRAWINPUTDEVICE devices, UINT count, UINT size, BOOL* faulted);

// Stores the `size` bytes (1, 2, 4 or 8) at `bytes` to `target`, each size with its own moves, and
// survives a fault of the store: FALSE then. Costs no system call when the store succeeds. A value
// that crosses into memory that does not take it may be written in part before the fault.
BOOL StoreGuarded(LPVOID target, LPCVOID bytes, SIZE_T size);

}  // namespace platform
