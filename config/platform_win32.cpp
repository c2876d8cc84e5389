// The program's provider of the seam: each operation is the platform's own.
#include "platform.h"

#include <cstddef>

namespace platform {

// Each wrapper down to GetTickCount hands its arguments unchanged to the platform function of the
// same name and returns its result; the leading :: reaches the global Win32 function and not this
// namespace's own, which would call itself.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    return ::GetModuleFileNameA(module, fileName, size);
}
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
    return ::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    return ::WritePrivateProfileStringA(section, key, value, fileName);
}
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    return ::GetPrivateProfileSectionNamesA(buffer, size, fileName);
}
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments) {
    return ::FormatMessageA(flags, source, messageId, languageId, buffer, size, arguments);
}
DWORD GetLastError() { return ::GetLastError(); }
HMODULE GetModuleHandleA(LPCSTR moduleName) { return ::GetModuleHandleA(moduleName); }
FARPROC GetProcAddress(HMODULE module, LPCSTR name) { return ::GetProcAddress(module, name); }
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA found) { return ::FindFirstFileA(pattern, found); }
BOOL FindNextFileA(HANDLE search, LPWIN32_FIND_DATAA found) { return ::FindNextFileA(search, found); }
BOOL FindClose(HANDLE search) { return ::FindClose(search); }
HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
    return ::CreateFileA(fileName, access, shareMode, security, disposition, flags, templateFile);
}
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    return ::ReadFile(file, buffer, size, read, overlapped);
}
BOOL CloseHandle(HANDLE handle) { return ::CloseHandle(handle); }
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name) {
    return ::CreateEventA(security, manualReset, initialState, name);
}
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL wait) {
    return ::GetOverlappedResult(file, overlapped, transferred, wait);
}
BOOL CancelIo(HANDLE file) { return ::CancelIo(file); }
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) { return ::WaitForSingleObject(handle, milliseconds); }
DWORD GetTickCount() { return ::GetTickCount(); }

namespace {

// ntdll's IO_STATUS_BLOCK and FILE_ID_BOTH_DIR_INFORMATION: the SDK's user-mode headers do not
// declare them.
struct StatusBlock {
    // The NTSTATUS of the query; information, the count of bytes written, is not read here.
    LONG status;
    ULONG_PTR information;
};
// Must match ntdll's record byte for byte, since the query writes into it. fileName is declared
// with one unit, and the rest of the name runs on into the union's spare bytes below.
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
    // The 64-bit file id. QueryFolderEntry returns it as the entry's index; the 32-bit fileIndex
    // above is not used.
    LARGE_INTEGER fileId;
    WCHAR fileName[1];
};
// Traced layout: 4+4 bytes, then six 8-byte times reach 56, attributes reach 60 (fileNameLength),
// eaSize 64, shortNameLength 68, shortName from 70 to 94, fileId aligned to 96, fileName at 104.
// Any change in member size moves the name.
static_assert(offsetof(FolderEntryRecord, fileNameLength) == 60 && offsetof(FolderEntryRecord, fileId) == 96 &&
              offsetof(FolderEntryRecord, fileName) == 104);

}  // namespace

BOOL QueryFolderEntry(HANDLE folder, LPSTR name, DWORD nameSize, ULONGLONG* index) {
    // The mask (a UNICODE_STRING) is left out: every entry is given.
    using Query = LONG(WINAPI*)(HANDLE, HANDLE, PVOID, PVOID, StatusBlock*, PVOID, ULONG, int, BOOLEAN, PVOID,
                                BOOLEAN);
    constexpr int kFileIdBothDirectoryInformation = 37;
    // A Unix name has at most 255 bytes, so at most 255 UTF-16 units.
    constexpr ULONG kNameUnits = 256;
    // GetModuleHandleA only finds an ntdll that is already loaded and never loads it. With no
    // query, or with nameSize 0 (no room even for the terminator), the call reports that no entry
    // is left.
    HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    const auto query = ntdll ? reinterpret_cast<Query>(reinterpret_cast<void (*)()>(
                                   ::GetProcAddress(ntdll, "NtQueryDirectoryFile")))
                             : nullptr;
    if (!query || nameSize == 0) return FALSE;
    // Room for the fixed part plus 256 name units, so the longest Unix name fits in one record.
    union {
        FolderEntryRecord entry;
        unsigned char bytes[sizeof(FolderEntryRecord) + kNameUnits * sizeof(WCHAR)];
    } record;
    StatusBlock status = {};
    // One entry a call; any status but success (no entry left is a warning, not an error) ends.
    if (query(folder, nullptr, nullptr, nullptr, &status, &record, sizeof record, kFileIdBothDirectoryInformation,
              TRUE, nullptr, FALSE) != 0) {
        return FALSE;
    }
    // fileNameLength counts bytes: a 14-byte name is 7 units.
    const ULONG units = record.entry.fileNameLength / sizeof(WCHAR);
    ULONG ascii = 0;
    // Copies unit by unit while each is ASCII and nonzero, stopping also at the caller's capacity.
    while (ascii < units && ascii < nameSize && ascii < kNameUnits && record.entry.fileName[ascii] > 0 &&
           record.entry.fileName[ascii] < 0x80) {
        name[ascii] = static_cast<char>(record.entry.fileName[ascii]);
        ++ascii;
    }
    // The terminator goes after the name only when every unit was copied and one byte is left
    // over; otherwise the name comes back empty. With nameSize 256, "event5" gives units 6, ascii
    // 6, name[6] = 0. A name with a non-ASCII unit stops early (ascii < units), and so does a name
    // of exactly nameSize units, and both end at name[0].
    name[ascii == units && units < nameSize ? units : 0] = '\0';
    *index = static_cast<ULONGLONG>(record.entry.fileId.QuadPart);
    return TRUE;
}

namespace {

using GetRawInputDeviceListFunction = UINT(WINAPI*)(PRAWINPUTDEVICELIST, PUINT, UINT);
using GetRawInputDeviceInfoAFunction = UINT(WINAPI*)(HANDLE, UINT, LPVOID, PUINT);

// Bound by name, so that the program still starts where user32 lacks them. The tool has one thread.
template <typename Function>
Function BindUser32(const char* name) {
    // Finds user32 only if it is already loaded; otherwise both Raw Input calls fail. The cast
    // goes through void* to reach the function-pointer type.
    HMODULE user32 = ::GetModuleHandleA("user32.dll");
    if (!user32) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

// (UINT)-1, the value the Raw Input functions themselves return on failure, so callers need no
// separate case for a missing function.
constexpr UINT kFailed = static_cast<UINT>(-1);

}  // namespace

UINT GetRawInputDeviceList(PRAWINPUTDEVICELIST list, PUINT count, UINT recordSize) {
    // Bound once on the first call, as a function-local static. If the lookup fails, the pointer
    // stays null and every later call returns kFailed without trying again.
    static const auto function = BindUser32<GetRawInputDeviceListFunction>("GetRawInputDeviceList");
    return function ? function(list, count, recordSize) : kFailed;
}
UINT GetRawInputDeviceInfoA(HANDLE device, UINT command, LPVOID data, PUINT size) {
    static const auto function = BindUser32<GetRawInputDeviceInfoAFunction>("GetRawInputDeviceInfoA");
    return function ? function(device, command, data, size) : kFailed;
}

// The registry wrappers return the system's error code, ERROR_SUCCESS on success, unchanged, as
// the other wrappers do.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    return ::RegOpenKeyExA(key, subKey, options, access, result);
}
LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
    return ::RegEnumKeyA(key, index, name, nameSize);
}
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
    return ::RegEnumValueA(key, index, valueName, valueNameSize, reserved, type, data, dataSize);
}
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
    return ::RegQueryValueExA(key, valueName, reserved, type, data, dataSize);
}
LONG RegCloseKey(HKEY key) { return ::RegCloseKey(key); }
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className, DWORD options, REGSAM access,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
    return ::RegCreateKeyExA(key, subKey, reserved, className, options, access, security, result, disposition);
}
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize) {
    return ::RegSetValueExA(key, valueName, reserved, type, data, dataSize);
}
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) { return ::RegDeleteKeyA(key, subKey); }
LONG RegDeleteValueA(HKEY key, LPCSTR valueName) { return ::RegDeleteValueA(key, valueName); }

}  // namespace platform
