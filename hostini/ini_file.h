// A private-profile (INI) reader and writer for host builds (the unit tests and the native profile
// checker), with the platform functions' names and signatures, working on real files. It follows
// what Wine's kernel32 does (ini_table_test holds it to that): names match without regard to
// case, a missing key, section or file gives the default, an empty value gives an empty text, a
// value is cut to the buffer less one, and a write that changes something rewrites the whole file
// in the platform's form ("[section]", "key=value", CRLF; blank lines dropped, blanks around names
// and values dropped, comments kept). A file that starts with a byte order mark is read and
// written in its encoding (UTF-8, UTF-16 little- or big-endian), its text handed over as UTF-8.
// The file name is taken as a host path as it stands.
#pragma once

#include <windows.h>

namespace hostini {

// section null: the section names, as GetPrivateProfileSectionNamesA gives them.
// key null: the section's key names, each ending in a zero, the list ending in a second zero.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
// value null deletes the key; key null deletes the section; section null does nothing and fails.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);

}  // namespace hostini
