// The checker and the shim give one verdict: over one table of profiles, the shim's start-up (with
// the host reader in place of the platform's) and the built morvane-check program must agree on
// accepted or refused, and on the reason, word for word.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ini_file.h"
#include "run_checker.h"
#include "shim_test.h"
#include "startup.h"

namespace {

const char kGamePath[] = "C:\\Games\\Range\\range.exe";
const char kIniPath[] = "C:\\Games\\Range\\Morvane.ini";
// The shim's own file beside it, with the calibrations made in the game: none here.
const char kCalibrationPath[] = "C:\\Games\\Range\\MorvaneCalibration.ini";
const char kRefusedPrefix[] = "Morvane: profile refused: ";

const char kProfile[] =
    "[General]\r\nUseConfig=Range\r\nMultiGun=switch\r\n"
    "[Range]\r\nWindowClass=RangeClass\r\nWindowTitle=Range\r\nScaleWidth=640\r\nScaleHeight="
    "480\r\n"
    "NumPlayers=2\r\nPlayer1Trigger=0x2C\r\nPlayer2Trigger=0x31\r\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << from;
        return text;
    }
    return text.replace(at, from.size(), to);
}

struct Profile {
    const char* name;
    std::string text;
    bool present = true;  // false: no Morvane.ini beside the game
};

std::vector<Profile> Profiles() {
    const std::string p = kProfile;
    return {
        {"complete", p},
        {"no_file", "", false},
        {"empty_file", "\r\n"},
        {"empty_UseConfig", Replace(p, "UseConfig=Range", "UseConfig=")},
        {"no_UseConfig", Replace(p, "UseConfig=Range\r\n", "")},
        {"no_General_section", Replace(p, "[General]", "[Shared]")},
        {"UseConfig_names_no_section", Replace(p, "UseConfig=Range", "UseConfig=Elsewhere")},
        {"UseConfig_names_an_empty_section",
         Replace(p, "UseConfig=Range", "UseConfig=Empty") + "[Empty]\r\n"},
        {"UseConfig_in_another_case", Replace(p, "UseConfig=Range", "UseConfig=RANGE")},
        {"no_WindowClass", Replace(p, "WindowClass=RangeClass\r\n", "")},
        {"WindowClass_without_equals", Replace(p, "WindowClass=RangeClass", "WindowClass")},
        {"empty_WindowTitle", Replace(p, "WindowTitle=Range", "WindowTitle=")},
        {"WindowTitle_of_two_quotes", Replace(p, "WindowTitle=Range", "WindowTitle=\"\"")},
        {"ScaleWidth_not_a_number", Replace(p, "ScaleWidth=640", "ScaleWidth=abc")},
        {"ScaleWidth_zero_in_hex", Replace(p, "ScaleWidth=640", "ScaleWidth=0x0")},
        {"ScaleWidth_octal", Replace(p, "ScaleWidth=640", "ScaleWidth=0640")},
        {"empty_ScaleHeight", Replace(p, "ScaleHeight=480", "ScaleHeight=")},
        {"no_ScaleHeight", Replace(p, "ScaleHeight=480\r\n", "")},
        {"long_ScaleHeight", Replace(p, "ScaleHeight=480", "ScaleHeight=" + std::string(300, 'x'))},
        {"Player1Trigger_zero", Replace(p, "Player1Trigger=0x2C", "Player1Trigger=0")},
        {"two_players_without_Player2Trigger", Replace(p, "Player2Trigger=0x31\r\n", "")},
        {"default_players_without_Player2Trigger",
         Replace(Replace(p, "NumPlayers=2\r\n", ""), "Player2Trigger=0x31\r\n", "")},
        {"one_player_without_Player2Trigger",
         Replace(Replace(p, "NumPlayers=2", "NumPlayers=1"), "Player2Trigger=0x31\r\n", "")},
        {"no_players", Replace(p, "NumPlayers=2", "NumPlayers=0")},
        {"misspelt_Player2Trigger", Replace(p, "Player2Trigger", "Player2Triger")},
        {"key_code_beyond_255", Replace(p, "Player1Trigger=0x2C", "Player1Trigger=300")},
        {"game_section_twice", p + "[Range]\r\nWindowTitle=\r\n"},
        {"General_in_lower_case", Replace(p, "[General]", "[general]")},
    };
}

class Verdicts : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        ini = folder.path() + "/Morvane.ini";
        // Start-up with a platform library that binds, a game window not up yet, and the
        // profile read from the test's file by the host reader.
        fakes().GetSystemDirectoryA = [](LPSTR buffer, UINT) -> UINT {
            std::strcpy(buffer, "C:\\windows\\system32");
            return 19;
        };
        fakes().LoadLibraryA = [](LPCSTR) { return reinterpret_cast<HMODULE>(0x6000); };
        fakes().GetModuleHandleExA = [](DWORD, LPCSTR, HMODULE* module) -> BOOL {
            *module = reinterpret_cast<HMODULE>(0x7000);  // the shim itself, not the platform library
            return TRUE;
        };
        fakes().GetProcAddress = [](HMODULE, LPCSTR) -> FARPROC { return nullptr; };
        fakes().GetModuleFileNameA = [](HMODULE, LPSTR name, DWORD) -> DWORD {
            std::strcpy(name, kGamePath);
            return static_cast<DWORD>(std::strlen(kGamePath));
        };
        fakes().GetPrivateProfileStringA = [this](LPCSTR section, LPCSTR key, LPCSTR fallback,
                                                  LPSTR buffer, DWORD size, LPCSTR file) -> DWORD {
            if (std::strcmp(file, kCalibrationPath) == 0) {
                std::snprintf(buffer, size, "%s", fallback);
                return static_cast<DWORD>(std::strlen(buffer));
            }
            EXPECT_STREQ(file, kIniPath);
            return hostini::GetPrivateProfileStringA(section, key, fallback, buffer, size,
                                                     ini.c_str());
        };
        fakes().GetFileAttributesA = [this](LPCSTR) -> DWORD {
            std::FILE* there = std::fopen(ini.c_str(), "rb");
            if (!there) return INVALID_FILE_ATTRIBUTES;
            std::fclose(there);
            return FILE_ATTRIBUTE_NORMAL;
        };
        fakes().FindWindowA = [](LPCSTR, LPCSTR) -> HWND { return nullptr; };
        fakes().MessageBoxA = [this](HWND, LPCSTR, LPCSTR, UINT) {
            ++boxes;
            return IDOK;
        };
        fakes().OutputDebugStringA = [this](LPCSTR text) {
            // The platform library's entry points are all missing here: that line is not the
            // profile's.
            if (std::strncmp(text, kRefusedPrefix, sizeof kRefusedPrefix - 1) == 0) {
                refusalLines.push_back(text);
            }
        };
    }

    TempFolder folder;
    std::string ini;
    int boxes = 0;
    std::vector<std::string> refusalLines;
};

// The reason in the shim's line, without its prefix, the file's path and the line end.
std::string ReasonInLine(const std::string& line) {
    std::string reason = line.substr(sizeof kRefusedPrefix - 1);
    const std::string suffix = std::string(" (in ") + kIniPath + ")\n";
    if (reason.size() >= suffix.size() &&
        reason.compare(reason.size() - suffix.size(), suffix.size(), suffix) == 0) {
        reason.resize(reason.size() - suffix.size());
    } else if (!reason.empty() && reason.back() == '\n') {
        reason.pop_back();
    }
    return reason;
}

TEST_F(Verdicts, CheckerAndShimAgreeOnEveryProfile) {
    for (const Profile& profile : Profiles()) {
        SCOPED_TRACE(profile.name);
        fake::ResetShimRecords();
        boxes = 0;
        refusalLines.clear();
        std::remove(ini.c_str());
        if (profile.present) folder.Write("Morvane.ini", profile.text);

        InitializeShim();
        const CheckerRun check = RunChecker(folder.path(), {});

        if (shimState.profileActive == 1) {
            EXPECT_EQ(boxes, 0);
            EXPECT_TRUE(refusalLines.empty());
            EXPECT_EQ(check.status, 0) << check.out << check.err;
            EXPECT_EQ(check.out.rfind("accepted: [", 0), 0u) << check.out;
            continue;
        }
        EXPECT_EQ(boxes, 1);
        ASSERT_EQ(refusalLines.size(), 1u);
        const std::string reason = ReasonInLine(refusalLines[0]);
        if (check.status == 2) {
            // No file, or nothing in it: the checker says so instead of a verdict.
            EXPECT_TRUE(!profile.present || profile.text.find('=') == std::string::npos)
                << "the checker could not check a profile that the shim read: " << check.err;
            continue;
        }
        EXPECT_EQ(check.status, 1) << check.out << check.err;
        const std::string firstLine = check.out.substr(0, check.out.find('\n'));
        EXPECT_EQ(firstLine, "refused: " + reason);
    }
}

// One table of files, one per encoding that the platform's reader tells by its byte order mark,
// with the verdict that the shim gives under Wine (tests/e2e/startup.test.sh holds the shim and
// MorvaneCheck.exe to the same table): morvane-check gives it too.
TEST_F(Verdicts, EncodingTableGivesTheShimsVerdictUnderWine) {
    std::ifstream table(MORVANE_ENCODINGS_DIR "/verdicts.txt");
    ASSERT_TRUE(table) << MORVANE_ENCODINGS_DIR;
    int rows = 0;
    for (std::string row; std::getline(table, row);) {
        if (row.empty() || row[0] == '#') continue;
        const std::string file = row.substr(0, row.find(' '));
        const std::string verdict = row.substr(row.find_first_not_of(' ', file.size()));
        SCOPED_TRACE(file);
        ++rows;
        std::ifstream in(MORVANE_ENCODINGS_DIR "/" + file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        folder.Write("Morvane.ini", bytes.str());

        const CheckerRun check = RunChecker(folder.path(), {});
        EXPECT_EQ(check.out.substr(0, check.out.find('\n')), verdict) << check.out << check.err;
        EXPECT_EQ(check.status, verdict.rfind("accepted:", 0) == 0 ? 0 : 1) << check.err;
    }
    EXPECT_GT(rows, 0) << "no row read";
}

}  // namespace
