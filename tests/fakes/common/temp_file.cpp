/*
 * Gives each TempFile a path of its own under the test framework's temporary folder, built from
 * the process id and a per-process counter. Write replaces or removes the file at that path, and
 * the destructor removes it.
 */
#include "temp_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
static unsigned long ProcessId() { return GetCurrentProcessId(); }
#else
#include <unistd.h>
static unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
#endif

namespace hostini {

TempFile::TempFile(const char* text) {
    static int made = 0;
    std::string folder = ::testing::TempDir();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
    // The process id keeps parallel test processes apart, and the counter keeps one process's
    // files apart: the third file made gives a name ending "_3.ini".
    path_ = folder + "lumtrax_" + std::to_string(ProcessId()) + "_" + std::to_string(++made) + ".ini";
    Write(text);
}

TempFile::~TempFile() { std::remove(path_.c_str()); }

void TempFile::Write(const char* text) const {
    // Removing first means that a null text leaves no file, and a failed fopen leaves no stale
    // content behind.
    std::remove(path_.c_str());
    if (!text) return;
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) {
        ADD_FAILURE() << "cannot write " << path_;
        return;
    }
    std::fputs(text, file);
    std::fclose(file);
}

}  // namespace hostini
