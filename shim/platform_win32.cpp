// The product's provider of the seam: each operation is the platform's own.
#include "platform.h"

// The guard of RegisterRawInputDevicesGuarded. GCC has no __try, so the guarded call puts an
// exception registration record of its own on the thread's fs:[0] chain, as a compiler's __try
// does on i686. Exceptions that the called code handles itself never reach it. One that nothing
// inside handles reaches our handler, which first lets the frames above ours run their unwind
// handlers (RtlUnwind), then resumes at the recovery point of the guarded call with its stack and
// frame pointer, unlinks the record and reports the fault.
extern "C" {
BOOL __cdecl morvane_guarded_register(BOOL(WINAPI* registerFn)(PCRAWINPUTDEVICE, UINT, UINT),
                                      PCRAWINPUTDEVICE devices, UINT count, UINT size,
                                      BOOL* faulted);
[[noreturn]] void __cdecl morvane_guard_resume(void* frame);

EXCEPTION_DISPOSITION __cdecl morvane_guard_handler(EXCEPTION_RECORD* record, void* frame,
                                                    CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
        return ExceptionContinueSearch;
    }
    ::RtlUnwind(frame, nullptr, record, nullptr);
    morvane_guard_resume(frame);
}
}

#define MORVANE_STRINGIFY2(x) #x
#define MORVANE_STRINGIFY(x) MORVANE_STRINGIFY2(x)
#define MORVANE_ASM_NAME(name) MORVANE_STRINGIFY(__USER_LABEL_PREFIX__) #name

// Registration record, at the bottom of the guarded call's frame (ebp - 24):
//   +0 previous record (fs:[0] before the call), +4 handler, +8 the call's ebp.
// Arguments: ebp+8 registerFn, +12 devices, +16 count, +20 size, +24 faulted.
asm(R"(
    .text
    .p2align 4
    .globl )" MORVANE_ASM_NAME(morvane_guarded_register) R"(
)" MORVANE_ASM_NAME(morvane_guarded_register) R"(:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $12, %esp
    movl %fs:0, %eax
    movl %eax, 0(%esp)
    movl $)" MORVANE_ASM_NAME(morvane_guard_handler) R"(, 4(%esp)
    movl %ebp, 8(%esp)
    movl %esp, %fs:0
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *8(%ebp)
    leal -24(%ebp), %esp
    movl 0(%esp), %ecx
    movl %ecx, %fs:0
    movl 24(%ebp), %ecx
    movl $0, (%ecx)
    jmp .Lmorvane_guard_done
.Lmorvane_guard_recover:
    cld
    leal -24(%ebp), %esp
    movl 0(%esp), %ecx
    movl %ecx, %fs:0
    movl 24(%ebp), %ecx
    movl $1, (%ecx)
    xorl %eax, %eax
.Lmorvane_guard_done:
    addl $12, %esp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .p2align 4
    .globl )" MORVANE_ASM_NAME(morvane_guard_resume) R"(
)" MORVANE_ASM_NAME(morvane_guard_resume) R"(:
    movl 4(%esp), %eax
    movl 8(%eax), %ebp
    movl %eax, %esp
    jmp .Lmorvane_guard_recover
)");

namespace platform {

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) { return ::GetSystemDirectoryA(buffer, size); }
HMODULE LoadLibraryA(LPCSTR fileName) { return ::LoadLibraryA(fileName); }
FARPROC GetProcAddress(HMODULE module, LPCSTR name) { return ::GetProcAddress(module, name); }
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    return ::GetModuleFileNameA(module, fileName, size);
}
HMODULE GetModuleHandleA(LPCSTR moduleName) { return ::GetModuleHandleA(moduleName); }
BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module) {
    // Looked up when called: an import of it would keep the library from loading before XP.
    using Function = BOOL(WINAPI*)(DWORD, LPCSTR, HMODULE*);
    HMODULE kernel32 = ::GetModuleHandleA("kernel32.dll");
    auto function = reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(::GetProcAddress(kernel32, "GetModuleHandleExA")));
    if (function == nullptr) return FALSE;
    return function(flags, moduleName, module);
}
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
DWORD GetFileAttributesA(LPCSTR fileName) { return ::GetFileAttributesA(fileName); }
void OutputDebugStringA(LPCSTR text) { ::OutputDebugStringA(text); }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return ::MessageBoxA(owner, text, caption, type);
}
int ShowCursor(BOOL show) { return ::ShowCursor(show); }
HWND FindWindowA(LPCSTR className, LPCSTR windowName) { return ::FindWindowA(className, windowName); }
LONG GetWindowLongA(HWND window, int index) { return ::GetWindowLongA(window, index); }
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
    BOOL fault = FALSE;
    const BOOL result = morvane_guarded_register(registerFn, devices, count, size, &fault);
    if (faulted != nullptr) *faulted = fault;
    return fault ? FALSE : result;
}

}  // namespace platform
