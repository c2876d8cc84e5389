// morvane-check (MorvaneCheck.exe on Windows): checks a profile file with the shim's own loader
// and tells a player or a modder what the shim will do with it.
#include <cstdio>
#include <string>

#include "checker_platform.h"
#include "command_line.h"
#include "device_report.h"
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

// --devices: the devices present and, where the profile can be read, each player's saved gun.
int ReportDevices(const std::string& file) {
    std::string why;
    const FileState state = ExamineFile(file.c_str(), &why);
    char path[kPathCapacity];
    const bool readable = state == FileState::kText || state == FileState::kUtf16;
    if (readable && !checker::ProfilePath(file.c_str(), path, sizeof path)) {
        return CannotCheck(file, "the path is too long (the shim's limit is 259 characters)");
    }
    PrintDeviceReport(readable ? path : nullptr);
    if (!readable)
        std::printf("(no profile read from %s, so no saved gun is looked for)\n", file.c_str());
    return kAccepted;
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

    if (line.devices) return ReportDevices(line.file);

    std::string why;
    switch (ExamineFile(line.file.c_str(), &why)) {
        case FileState::kText:
        case FileState::kUtf16:  // the platform's reader takes it by its byte order mark
            break;
        case FileState::kMissing:
            return CannotCheck(line.file, "there is no such file");
        case FileState::kUnreadable:
            return CannotCheck(line.file, "cannot be read: " + why);
        case FileState::kEmpty:
            return CannotCheck(line.file,
                               "the file is empty, so there is nothing to check (the "
                               "shim refuses it: it has no UseConfig)");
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
