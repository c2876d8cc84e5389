// The checker's platform on Windows: kernel32's own private-profile functions, the very readers
// the shim uses inside a game. GetPrivateProfileStringA, GetPrivateProfileSectionNamesA and
// GetModuleFileNameA come from MorvaneConfig's provider (config/platform_win32.cpp), which the
// checker compiles in for the device names and whose calls are the same.
#include <windows.h>

#include "checker_platform.h"
#include "platform.h"

namespace platform {

DWORD GetFileAttributesA(LPCSTR fileName) { return ::GetFileAttributesA(fileName); }

}  // namespace platform

namespace checker {

bool ProfilePath(const char* argument, char* path, size_t size) {
    DWORD length = ::GetFullPathNameA(argument, static_cast<DWORD>(size), path, nullptr);
    return length != 0 && length < size;
}

}  // namespace checker
