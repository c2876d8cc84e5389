#include "profile_check.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checker_platform.h"
#include "command_line.h"
#include "device_report.h"
#include "game_profile.h"
#include "profile_values.h"
#include "section_report.h"
#include "shim_state.h"

namespace {

// The records as the shim has them when a game starts, with the file to read.
void StartRecords(const char* iniPath) {
    shimState = ShimState{};
    playerSlots[0] = PlayerSlot{};
    playerSlots[1] = PlayerSlot{};
    realLibrary = RealLibrary{};  // no Raw Input here: device names are shown, not looked up
    std::snprintf(shimState.iniPath, sizeof shimState.iniPath, "%s", iniPath);
}

std::string RefusalText() {
    char text[kRefusalTextCapacity];
    DescribeProfileRefusal(profileRefusal, shimState.iniPath, text, sizeof text);
    return text;
}

// Prints one section's verdict from the loader's result; returns it.
bool PrintVerdict(int32_t accepted) {
    if (accepted) {
        PrintAcceptedSection();
        PrintValueWarnings();
    } else {
        std::printf("refused: %s\n", RefusalText().c_str());
    }
    return accepted != 0;
}

// Every section but "General", once each: the platform reads the first of two that share a
// name (in any case), and "General" in any case is the shared settings to the shim.
std::vector<std::string> GameSections(const char* iniPath) {
    std::vector<char> buffer(1 << 16);
    DWORD length = platform::GetPrivateProfileSectionNamesA(
        buffer.data(), static_cast<DWORD>(buffer.size()), iniPath);
    std::vector<std::string> sections;
    for (DWORD at = 0; at < length && buffer[at];
         at += static_cast<DWORD>(std::strlen(&buffer[at])) + 1) {
        std::string name = &buffer[at];
        bool seen = SameProfileName(name.c_str(), "General");
        for (const std::string& known : sections)
            seen = seen || SameProfileName(known.c_str(), name.c_str());
        if (!seen) sections.push_back(name);
    }
    return sections;
}

}  // namespace

int CheckProfile(const char* iniPath, bool all) {
    StartRecords(iniPath);
    const int32_t inForce = LoadActiveSection();
    const std::string inForceSection = shimState.useConfig;
    const bool sectionRead = profileRefusal.reason != RefusalReason::kNoFile &&
                             profileRefusal.reason != RefusalReason::kNoSection &&
                             !inForceSection.empty();
    if (!all) {
        PrintVerdict(inForce);
        if (sectionRead) PrintKeyNameWarnings(inForceSection.c_str());
        // In raw mode a gun whose device is not plugged in gets no input, the profile accepted all
        // the same.
        if (inForce && std::strcmp(shimState.multiGun, "raw") == 0) PrintDeviceReport(iniPath);
        return inForce ? 0 : 1;
    }

    if (inForce) {
        std::printf("in force: [%s], accepted\n", inForceSection.c_str());
    } else {
        std::printf("in force: refused: %s\n", RefusalText().c_str());
    }
    for (const std::string& section : GameSections(iniPath)) {
        std::printf("\n");
        StartRecords(iniPath);
        std::snprintf(shimState.useConfig, sizeof shimState.useConfig, "%s", section.c_str());
        PrintVerdict(LoadGameSection());
        PrintKeyNameWarnings(section.c_str());
    }
    return inForce ? 0 : 1;
}
