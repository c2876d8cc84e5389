// Whether the file named on the command line is there, and is text worth checking: the reader
// of profiles takes anything, so a missing, empty or binary file is told apart here first. UTF-16
// text with its byte order mark is text: the platform's reader (and so the shim) reads it.
#pragma once

#include <string>

enum class FileState {
    kText,        // readable 8-bit text with something in it
    kMissing,     // no such file
    kUnreadable,  // there, but it cannot be read (a folder, no permission, ...)
    kEmpty,       // nothing in it but blanks and line ends (after a byte order mark)
    kUtf16,       // UTF-16 text, little- or big-endian, that starts with its byte order mark
    kNotText,     // holds zero bytes: a binary file
};

// The state of the file; for kUnreadable, *why receives the system's reason.
FileState ExamineFile(const char* path, std::string* why);
