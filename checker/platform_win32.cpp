// The checker's platform on Windows: kernel32's own private-profile functions, the very readers
// the shim uses inside a game.
#include <windows.h>

#include "checker_platform.h"
#include "platform.h"

namespace platform {

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    return ::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}

DWORD GetFileAttributesA(LPCSTR fileName) { return ::GetFileAttributesA(fileName); }

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    return ::GetPrivateProfileSectionNamesA(buffer, size, fileName);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    return ::GetModuleFileNameA(module, fileName, size);
}

}  // namespace platform

namespace checker {

bool ProfilePath(const char* argument, char* path, size_t size) {
    DWORD length = ::GetFullPathNameA(argument, static_cast<DWORD>(size), path, nullptr);
    return length != 0 && length < size;
}

}  // namespace checker
