/*
 * Runs the morvane-check program through the shell inside a given folder and collects its standard
 * output, standard error and exit status. TempFolder makes a unique folder under the test temp
 * directory, writes files into it and deletes it with everything inside when it goes out of scope.
 */
#include "run_checker.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    // Each quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

CheckerRun RunChecker(const std::string& folder, const std::vector<std::string>& arguments) {
    const std::string errFile = folder + "/.checker-stderr";
    // The cd makes the folder the checker's working directory, and any quoted argument reaches it
    // as a single word.
    std::string command = "cd " + Quoted(folder) + " && " + Quoted(MORVANE_CHECK_PROGRAM);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    // Standard error goes to a file in the folder, while standard output comes back through the
    // pipe.
    command += " 2>" + Quoted(errFile);

    CheckerRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) run.out.append(chunk, got);
    const int status = pclose(pipe);
    // A run ended by a signal reports -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = ReadAll(errFile);
    std::remove(errFile.c_str());
    return run;
}

TempFolder::TempFolder() {
    std::string pattern = ::testing::TempDir();
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += "lumtrax_check_XXXXXX";
    // mkdtemp fills in the six X's in place. If it fails, the test is marked failed.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make " << pattern;
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing in the destructor.
    std::filesystem::remove_all(path_, error);
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
    const std::string file = path_ + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out << bytes;
    // Returns the full path whether or not the write succeeded.
    if (!out) ADD_FAILURE() << "cannot write " << file;
    return file;
}
