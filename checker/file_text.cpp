/*
 * Reads the whole file into memory and classifies it. Failures to open or read give missing or
 * unreadable, judged by errno. Otherwise a leading byte order mark means UTF-16, any zero byte
 * means binary, and blanks and line ends alone mean empty; anything else is text.
 */
#include "file_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

FileState ExamineFile(const char* path, std::string* why) {
    // Cleared so that the errno tested after fopen and fread comes from those calls.
    errno = 0;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        if (errno == ENOENT) return FileState::kMissing;
        *why = std::strerror(errno);
        return FileState::kUnreadable;
    }
    std::string bytes;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may change errno.
    const int error = errno;
    std::fclose(file);
    if (failed) {
        *why = std::strerror(error);
        return FileState::kUnreadable;
    }
    const bool littleEndian = bytes.compare(0, 2, "\xFF\xFE") == 0;
    if (littleEndian || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        // Empty when every character after the mark is a blank.
        for (size_t at = 2; at + 1 < bytes.size(); at += 2) {
            const char low = bytes[littleEndian ? at : at + 1];
            const char high = bytes[littleEndian ? at + 1 : at];
            if (high != '\0' || std::strchr(" \t\r\n", low) == nullptr || low == '\0') {
                return FileState::kUtf16;
            }
        }
        return FileState::kEmpty;
    }
    if (bytes.find('\0') != std::string::npos) return FileState::kNotText;
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos) return FileState::kEmpty;
    return FileState::kText;
}
