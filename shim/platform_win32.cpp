// The product's provider of the seam: each operation is the platform's own.
#include "platform.h"

namespace platform {

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return ::GetSystemDirectoryA(buffer, size); }
HMODULE LoadLibraryA(LPCSTR fileName) { return ::LoadLibraryA(fileName); }
FARPROC GetProcAddress(HMODULE module, LPCSTR name) { return ::GetProcAddress(module, name); }
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    return ::GetModuleFileNameA(module, fileName, size);
}
HMODULE GetModuleHandleA(LPCSTR moduleName) { return ::GetModuleHandleA(moduleName); }
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect) {
    return ::VirtualProtect(address, size, newProtect, oldProtect);
}
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length) {
    return ::VirtualQuery(address, buffer, length);
}
DWORD GetTickCount() { return ::GetTickCount(); }
DWORD GetCurrentThreadId() { return ::GetCurrentThreadId(); }
void Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    return ::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return ::MessageBoxA(owner, text, caption, type);
}
int ShowCursor(BOOL show) { return ::ShowCursor(show); }
HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return ::FindWindowA(className, windowName); }
LONG SetWindowLongA(HWND window, int index, LONG newLong) {
    return ::SetWindowLongA(window, index, newLong);
}
BOOL SetPropA(HWND window, LPCSTR name, HANDLE data) { return ::SetPropA(window, name, data); }
HANDLE GetPropA(HWND window, LPCSTR name) { return ::GetPropA(window, name); }
LRESULT CallWindowProcA(WNDPROC previous, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::CallWindowProcA(previous, window, message, wParam, lParam);
}
HWND GetDesktopWindow() { return ::GetDesktopWindow(); }
BOOL GetWindowRect(HWND window, LPRECT rect) { return ::GetWindowRect(window, rect); }
BOOL GetClientRect(HWND window, LPRECT rect) { return ::GetClientRect(window, rect); }
BOOL ScreenToClient(HWND window, LPPOINT point) { return ::ScreenToClient(window, point); }

BOOL RegisterRawInputDevicesGuarded(BOOL(WINAPI* registerFn)(PCRAWINPUTDEVICE, UINT, UINT),
                                    PCRAWINPUTDEVICE devices, UINT count, UINT size, BOOL* faulted) {
    // Not guarded yet: the window hook brings the exception frame.
    *faulted = FALSE;
    return registerFn(devices, count, size);
}

}  // namespace platform
