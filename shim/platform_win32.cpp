// The product's provider of the seam: each operation is the platform's own.
#include "platform.h"

#include <cstddef>
#include <cstring>

// The fault guard. GCC has no __try, so a guarded call puts an exception registration record of
// its own on the thread's fs:[0] chain, as a compiler's __try does on i686. Exceptions that the
// called code handles itself never reach it. One that nothing inside handles reaches our handler,
// which first lets the frames above ours run their unwind handlers (RtlUnwind), then resumes at the
// recovery point of the guarded call with its stack and frame pointer, unlinks the record and
// reports the fault. Windows' RtlUnwind does not keep EBX, ESI and EDI, so the handler holds
// nothing in them across it, and the recovery takes the caller's from the guarded call's frame.
extern "C" {
// Calls the stdcall function `fn` with three arguments under the guard: its result, or 0 with
// *faulted set to 1 when it faulted (*faulted is 0 otherwise).
UINT_PTR __cdecl morvane_guarded_call(const void* fn, UINT_PTR first, UINT_PTR second,
                                      UINT_PTR third, BOOL* faulted);
}

#define MORVANE_STRINGIFY2(x) #x
#define MORVANE_STRINGIFY(x) MORVANE_STRINGIFY2(x)
#define MORVANE_ASM_NAME(name) MORVANE_STRINGIFY(__USER_LABEL_PREFIX__) #name

// Registration record, at the bottom of the guarded call's frame (ebp - 24):
//   +0 previous record (fs:[0] before the call), +4 handler, +8 the call's ebp.
// Arguments: ebp+8 fn, +12 first, +16 second, +20 third, +24 faulted.
// The handler is cdecl (record, frame, context, dispatcher context); `frame` is the address of our
// record, and it is read from the handler's own arguments again after RtlUnwind.
asm(R"(
    .text
    .p2align 4
    .globl )" MORVANE_ASM_NAME(morvane_guarded_call) R"(
)" MORVANE_ASM_NAME(morvane_guarded_call) R"(:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    subl $12, %esp
    movl %fs:0, %eax
    movl %eax, 0(%esp)
    movl $.Lmorvane_guard_handler, 4(%esp)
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
.Lmorvane_guard_handler:
    movl 4(%esp), %eax
    testl $6, 4(%eax)
    jz 1f
    movl $1, %eax
    ret
1:
    movl 8(%esp), %ecx
    pushl $0
    pushl %eax
    pushl $0
    pushl %ecx
    call *)" MORVANE_STRINGIFY(__USER_LABEL_PREFIX__) "_imp__RtlUnwind@16" R"(
    movl 8(%esp), %eax
    movl 8(%eax), %ebp
    movl %eax, %esp
    jmp .Lmorvane_guard_recover
)");
// In the handler: ExceptionFlags (record + 4) bits 2 and 4 are EXCEPTION_UNWINDING and
// EXCEPTION_EXIT_UNWIND, when it continues the search (1, ExceptionContinueSearch); otherwise
// RtlUnwind(frame, 0, record, 0) and then the recovery, on the stack that the record lies on.
static_assert(EXCEPTION_UNWINDING == 2 && EXCEPTION_EXIT_UNWIND == 4 && ExceptionContinueSearch == 1);

namespace {

struct StatusBlock {
    LONG status;
    ULONG_PTR information;
};

// ntdll's UNICODE_STRING.
struct CountedString {
    USHORT length;  // in bytes
    USHORT maximumLength;
    WCHAR* buffer;
};

// ntdll's FILE_ID_BOTH_DIR_INFORMATION.
struct FolderEntryRecord {
    ULONG nextEntryOffset;
    ULONG fileIndex;
    LARGE_INTEGER creationTime;
    LARGE_INTEGER lastAccessTime;
    LARGE_INTEGER lastWriteTime;
    LARGE_INTEGER changeTime;
    LARGE_INTEGER endOfFile;
    LARGE_INTEGER allocationSize;
    ULONG fileAttributes;
    ULONG fileNameLength;  // in bytes
    ULONG eaSize;
    CCHAR shortNameLength;
    WCHAR shortName[12];
    LARGE_INTEGER fileId;
    WCHAR fileName[1];
};
static_assert(offsetof(FolderEntryRecord, fileNameLength) == 60 &&
              offsetof(FolderEntryRecord, fileId) == 96 && offsetof(FolderEntryRecord, fileName) == 104);

// An ntdll function by name, looked up when called: the shim imports nothing from ntdll.
template <typename Function>
Function NtdllFunction(const char* name) {
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, name)));
}

// One move per size, so an aligned value of up to 4 bytes is never seen half stored.
BOOL WINAPI StoreBytes(void* target, const void* bytes, SIZE_T size) {
    switch (size) {
        case 1: std::memcpy(target, bytes, 1); break;
        case 2: std::memcpy(target, bytes, 2); break;
        case 4: std::memcpy(target, bytes, 4); break;
        case 8: std::memcpy(target, bytes, 8); break;
        default: return FALSE;
    }
    return TRUE;
}

}  // namespace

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
HANDLE OpenCurrentThread() {
    HANDLE thread = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentThread(), ::GetCurrentProcess(),
                           &thread, SYNCHRONIZE, FALSE, 0)) {
        return nullptr;
    }
    return thread;
}
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) {
    return ::WaitForSingleObject(object, milliseconds);
}
void Sleep(DWORD milliseconds) { ::Sleep(milliseconds); }
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    return ::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}
DWORD GetFileAttributesA(LPCSTR fileName) { return ::GetFileAttributesA(fileName); }
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    return ::WritePrivateProfileStringA(section, key, value, fileName);
}
void OutputDebugStringA(LPCSTR text) { ::OutputDebugStringA(text); }
DWORD GetLastError() { return ::GetLastError(); }
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                   DWORD creation, DWORD flags, HANDLE templateFile) {
    return ::CreateFileA(fileName, access, shareMode, security, creation, flags, templateFile);
}
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    return ::ReadFile(file, buffer, size, read, overlapped);
}
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
    return ::GetOverlappedResult(file, overlapped, transferred, wait);
}
BOOL GetFileInternalIndex(HANDLE file, ULONGLONG* index) {
    using Query = LONG(WINAPI*)(HANDLE, StatusBlock*, PVOID, ULONG, int);
    constexpr int kFileInternalInformation = 6;
    const auto query = NtdllFunction<Query>("NtQueryInformationFile");
    if (query == nullptr) return FALSE;
    StatusBlock status = {};
    LARGE_INTEGER internal = {};
    if (query(file, &status, &internal, sizeof internal, kFileInternalInformation) < 0) return FALSE;
    *index = static_cast<ULONGLONG>(internal.QuadPart);
    return TRUE;
}
BOOL QueryFolderEntry(HANDLE folder, LPCSTR mask, LPSTR name, DWORD nameSize, ULONGLONG* index) {
    using Query = LONG(WINAPI*)(HANDLE, HANDLE, PVOID, PVOID, StatusBlock*, PVOID, ULONG, int,
                                BOOLEAN, CountedString*, BOOLEAN);
    constexpr int kFileIdBothDirectoryInformation = 37;
    // A Unix name has at most 255 bytes, so at most 255 UTF-16 units.
    constexpr size_t kNameUnits = 256;
    const auto query = NtdllFunction<Query>("NtQueryDirectoryFile");
    if (query == nullptr || nameSize == 0) return FALSE;
    WCHAR wideMask[kNameUnits];
    CountedString maskString = {0, 0, wideMask};
    if (mask != nullptr) {
        const size_t length = std::strlen(mask);
        if (length >= kNameUnits) return FALSE;
        for (size_t i = 0; i < length; ++i) wideMask[i] = static_cast<unsigned char>(mask[i]);
        maskString.length = maskString.maximumLength = static_cast<USHORT>(length * sizeof(WCHAR));
    }
    union {
        FolderEntryRecord entry;
        unsigned char bytes[sizeof(FolderEntryRecord) + kNameUnits * sizeof(WCHAR)];
    } record;
    StatusBlock status = {};
    // One entry a call; any status but success (no entry left is a warning, not an error) ends.
    if (query(folder, nullptr, nullptr, nullptr, &status, &record, sizeof record,
              kFileIdBothDirectoryInformation, TRUE, mask != nullptr ? &maskString : nullptr,
              FALSE) != 0) {
        return FALSE;
    }
    const ULONG units = record.entry.fileNameLength / sizeof(WCHAR);
    name[0] = '\0';
    if (units < nameSize && units < kNameUnits) {
        ULONG i = 0;
        while (i < units && record.entry.fileName[i] > 0 && record.entry.fileName[i] < 0x80) {
            name[i] = static_cast<char>(record.entry.fileName[i]);
            ++i;
        }
        name[i == units ? i : 0] = '\0';
    }
    *index = static_cast<ULONGLONG>(record.entry.fileId.QuadPart);
    return TRUE;
}
BOOL CloseHandle(HANDLE object) { return ::CloseHandle(object); }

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
    const BOOL result = static_cast<BOOL>(morvane_guarded_call(
        reinterpret_cast<const void*>(registerFn), reinterpret_cast<UINT_PTR>(devices), count, size,
        &fault));
    if (faulted != nullptr) *faulted = fault;
    return fault ? FALSE : result;
}

BOOL StoreGuarded(LPVOID target, LPCVOID bytes, SIZE_T size) {
    BOOL fault = FALSE;
    const BOOL stored = static_cast<BOOL>(morvane_guarded_call(
        reinterpret_cast<const void*>(&StoreBytes), reinterpret_cast<UINT_PTR>(target),
        reinterpret_cast<UINT_PTR>(bytes), size, &fault));
    return fault ? FALSE : stored;
}

}  // namespace platform
