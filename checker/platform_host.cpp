// The checker's platform on Linux: profile files are read by the host reader, which answers as
// the platform's private-profile functions do.
#include <sys/stat.h>

#include <cstring>

#include "checker_platform.h"
#include "ini_file.h"
#include "platform.h"

namespace platform {

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName) {
    return hostini::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
}

DWORD GetFileAttributesA(LPCSTR fileName) {
    struct stat status;
    if (stat(fileName, &status) != 0) return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName) {
    return hostini::GetPrivateProfileSectionNamesA(buffer, size, fileName);
}

// The checker names its file itself; there is no game executable to start from.
DWORD GetModuleFileNameA(HMODULE, LPSTR, DWORD) { return 0; }

}  // namespace platform

namespace checker {

bool ProfilePath(const char* argument, char* path, size_t size) {
    size_t length = std::strlen(argument);
    if (length + 1 > size) return false;
    std::memcpy(path, argument, length + 1);
    return true;
}

}  // namespace checker
