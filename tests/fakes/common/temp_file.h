// A profile file of a test's own, for the host reader and writer (ini_file.h) or the platform's.
#pragma once

#include <string>

namespace hostini {

// A file of the test's own in the temporary folder, with a name no other test or process uses,
// holding text as given (null: no file yet). Removed when the object goes.
class TempFile {
public:
    explicit TempFile(const char* text = nullptr);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* path() const { return path_.c_str(); }
    // Replaces the content (null: removes the file).
    void Write(const char* text) const;

private:
    std::string path_;
};

}  // namespace hostini
