// Whether the file named on the command line is there, and is text worth checking: the reader
// of profiles takes anything, so a missing, empty or binary file is told apart here first.
#pragma once

#include <string>

enum class FileState {
    kText,        // readable 8-bit text with something in it
    kMissing,     // no such file
    kUnreadable,  // there, but it cannot be read (a folder, no permission, ...)
    kEmpty,       // nothing in it but blanks and line ends
    kUtf16,       // UTF-16 text (starts with its byte order mark)
    kNotText,     // holds zero bytes: a binary file
};

// The state of the file; for kUnreadable, *why receives the system's reason.
FileState ExamineFile(const char* path, std::string* why);
