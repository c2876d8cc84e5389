// morvane-check (MorvaneCheck.exe on Windows): checks a profile file with the shim's own loader
// and tells a player or a modder what the shim will do with it.
#include <cstdio>
#include <string>

#include "checker_platform.h"
#include "command_line.h"
#include "file_text.h"
#include "profile_check.h"
#include "shim_state.h"

namespace {

constexpr int kAccepted = 0;
constexpr int kCannotCheck = 2;

int CannotCheck(const std::string& file, const std::string& why) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, file.c_str(), why.c_str());
    return kCannotCheck;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line;
    std::string error;
    if (!ParseCommandLine(argc, argv, &line, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", kProgramName, error.c_str(), UsageText());
        return kCannotCheck;
    }
    if (line.help) {
        std::fputs(UsageText(), stdout);
        return kAccepted;
    }

    std::string why;
    switch (ExamineFile(line.file.c_str(), &why)) {
        case FileState::kText:
            break;
        case FileState::kMissing:
            return CannotCheck(line.file, "there is no such file");
        case FileState::kUnreadable:
            return CannotCheck(line.file, "cannot be read: " + why);
        case FileState::kEmpty:
            return CannotCheck(line.file,
                               "the file is empty, so there is nothing to check (the "
                               "shim refuses it: it has no UseConfig)");
        case FileState::kUtf16:
            return CannotCheck(line.file,
                               "the file is UTF-16 text; save it as plain text (ANSI or "
                               "UTF-8 without a byte order mark)");
        case FileState::kNotText:
            return CannotCheck(line.file,
                               "not a text file (it holds zero bytes); a profile is "
                               "plain text");
    }

    char path[kPathCapacity];
    if (!checker::ProfilePath(line.file.c_str(), path, sizeof path)) {
        return CannotCheck(line.file, "the path is too long (the shim's limit is 259 characters)");
    }
    return CheckProfile(path, line.all);
}
