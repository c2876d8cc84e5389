// What the checker asks of the platform besides the operations of the shim's seam that the
// profile loader uses (GetPrivateProfileStringA, GetFileAttributesA, GetModuleFileNameA). One
// provider gives both: on Windows the kernel32 functions themselves, on Linux the host reader of
// profile files.
#pragma once

#include <cstddef>

#include "platform_types.h"

namespace platform {

DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

}  // namespace platform

namespace checker {

// The name under which the reader finds the file given on the command line. On Windows a full
// path, since the platform looks for a bare file name in the Windows folder. False when it does
// not fit into size characters with the terminator.
bool ProfilePath(const char* argument, char* path, size_t size);

}  // namespace checker
