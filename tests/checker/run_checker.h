// Runs the built morvane-check program, as a player would from a shell, and collects what it
// printed and its exit status.
#pragma once

#include <string>
#include <vector>

struct CheckerRun {
    int status = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs the checker in folder with the given arguments (each passed as one word).
CheckerRun RunChecker(const std::string& folder, const std::vector<std::string>& arguments);

// A fresh, empty folder of the test's own under the temporary folder; removed with its files.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // Writes bytes into a file of the folder; returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};
