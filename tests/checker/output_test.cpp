// What morvane-check prints and the status it ends with, run as a player runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_checker.h"

namespace {

// Reads the shipped sample profile byte for byte, keeping its CR LF line ends. If the file cannot
// be opened, the result is an empty string, and the exact-output test below fails on it.
std::string ReadSample() {
    std::ifstream in(MORVANE_SAMPLE_PROFILE, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A two-player profile that the shim accepts without a warning; cases edit it.
const char kProfile[] =
    "[General]\r\nUseConfig=Range\r\nMultiGun=switch\r\n"
    "[Range]\r\nWindowClass=RangeClass\r\nWindowTitle=Range\r\nScaleWidth=640\r\nScaleHeight="
    "480\r\n"
    "Player1GunX=0x1000\r\nPlayer1GunY=0x1004\r\nPlayer1Trigger=0x2C\r\nPlayer1Reload=0x2D\r\n"
    "Player2GunX=0x1008\r\nPlayer2GunY=0x100C\r\nPlayer2Trigger=0x31\r\nPlayer2Reload=0x32\r\n";

// The profile with one line replaced (or, with an empty replacement, taken out).
std::string With(const std::string& line, const std::string& replacement) {
    // Each call starts from the untouched kProfile, so an edit never carries over from one case to
    // another.
    std::string text = kProfile;
    // Searching for the line with its CR LF matches a whole line, not the front of a longer one:
    // "Player1GunX=0x1000" cannot match "Player1GunX=0x10000". The first match is the one
    // replaced.
    size_t at = text.find(line + "\r\n");
    // A line that is not in kProfile marks the test failed, and the case still runs on the
    // unchanged profile.
    if (at == std::string::npos) {
        ADD_FAILURE() << "no line " << line;
        return text;
    }
    // The "+ 2" takes the CR LF as well. With("Player2Trigger=0x31", "") removes 19 + 2 = 21 bytes
    // and leaves no blank line. A replacement of several lines joined by CR LF gets just one CR LF
    // added after its last line.
    text.replace(at, line.size() + 2, replacement.empty() ? "" : replacement + "\r\n");
    return text;
}

// The lines go after the last line of kProfile, so they fall in [Range] unless they open a section
// of their own, as the --all cases do.
std::string Plus(const std::string& lines) { return kProfile + lines; }

// One run of the checker and what it must show. The expected status is 0 when the profile in force
// is accepted (with or without warnings), 1 when it is refused, and 2 when the file cannot be
// checked or the command is wrong.
struct OutputCase {
    const char* name;
    std::string file;                    // the bytes of Morvane.ini (elsewhere.ini: kProfile)
    std::vector<std::string> arguments;  // after the program's name
    // The exit status that the run must end with, compared exactly.
    int status;
    std::vector<std::string> outLines;  // lines that standard output must hold
    std::vector<std::string> errLines;  // lines that standard error must hold
    // Both flags have defaults, so most cases leave them out of their brace lists. Only the first
    // case and the missing-file case set one of them.
    bool noFile = false;                // no Morvane.ini at all
    // The check for this looks for "warning:" anywhere in standard output, not only at the start
    // of a line.
    bool noWarning = false;             // and no "warning:" line
};

// True when some line of text equals the line exactly, leading spaces included. The order of lines
// and any other lines are not checked, so a case names only the lines it cares about.
bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream lines(text);
    // getline splits on '\n' only, so an output line that ended in '\r' would match nothing.
    for (std::string l; std::getline(lines, l);) {
        if (l == line) return true;
    }
    return false;
}

// Expected on standard error after a wrong command and on standard output for --help.
const char kUsageLine[] = "usage: morvane-check [--all] [FILE]";
// The Raw Input part of every device report on Linux (the Linux devices listed depend on the
// machine).
const char kRawInputElsewhere[] =
    "devices: Raw Input mice are Windows' (MorvaneCheck.exe --devices, run on the machine with "
    "the guns, lists them)";

// Builds the cases afresh on each call. Because With reports through ADD_FAILURE, a bad edit shows
// up while the test is running.
std::vector<OutputCase> Cases() {
    // Some cases show the rules at work. In file_named_on_the_command_line, Morvane.ini holds
    // ScaleWidth=0, which is refused elsewhere, yet the status is 0: the checker read
    // elsewhere.ini (an unedited kProfile), so the named file takes the place of Morvane.ini. The
    // byte cases give an explicit length of 8, because the zero bytes inside them would end a
    // plain C string early.
    std::vector<OutputCase> cases = {
        {"accepted_profile_shows_keys_by_name_and_code",
         kProfile,
         {},
         0,
         {"accepted: [Range]", "  WindowClass         \"RangeClass\"",
          "  DataType            \"short\": 16-bit whole numbers",
          "  Player1Trigger      DIK_Z 0x2C", "  Player2Reload       DIK_M 0x32",
          "  Player1GunY         0x00001004", "  Player1Extra1       0: none"},
         {},
         false,
         true},
        {"picture_options_are_explained",
         Plus("Player1OffscreenReload=1\r\nPlayer1Calibration=-8192, 0,57343,65535\r\n"
              "Player2Calibration=5,0,5,100\r\n"),
         {},
         0,
         {"  Player1Calibration  \"-8192, 0,57343,65535\": the picture spans the device's X values "
          "-8192 to 57343 and Y values 0 to 65535; switch mode ignores it",
          "  Player1OffscreenReload 1: on, a pull off the picture (or at the edge of the gun's "
          "range) is a reload",
          "  Player2Calibration  \"5,0,5,100\": spans no width or no height, so the gun aims over "
          "the whole desktop",
          "  Player2OffscreenReload 0: off"},
         {},
         false,
         true},
        {"refusal_names_the_key_and_the_value_found",
         With("ScaleWidth=640", "ScaleWidth=abc"),
         {},
         1,
         {"refused: [Range] ScaleWidth is \"abc\", which reads as 0 (it must be a number other "
          "than 0)"},
         {}},
        {"refusal_of_a_missing_trigger",
         With("Player2Trigger=0x31", ""),
         {},
         1,
         {"refused: [Range] has no Player2Trigger (every player up to NumPlayers needs a trigger "
          "key code other than 0)"},
         {}},
        {"a_misspelt_key_is_named_beside_the_refusal",
         With("Player2Trigger=0x31", "Player2Triger=0x31"),
         {},
         1,
         {"refused: [Range] has no Player2Trigger (every player up to NumPlayers needs a trigger "
          "key code other than 0)",
          "warning: [Range] Player2Triger is not a key of a game section (misspelt?), so the shim "
          "never reads it"},
         {}},
        {"UseConfig_naming_no_section",
         With("UseConfig=Range", "UseConfig=Ranges"),
         {},
         1,
         {"refused: [General] UseConfig is \"Ranges\", but the file has no section of that name "
          "with keys in it"},
         {}},
        {"file_named_on_the_command_line",
         With("ScaleWidth=640", "ScaleWidth=0"),
         {"elsewhere.ini"},
         0,
         {"accepted: [Range]"},
         {}},
        // Warnings: accepted, with the likely mistake named.
        {"DataType_in_another_case",
         Plus("DataType=Float\r\n"),
         {},
         0,
         {"  DataType            \"Float\": taken as short, 16-bit whole numbers",
          "warning: [Range] DataType \"Float\" is not \"float\" (case counts), so the aim is "
          "written as short"},
         {}},
        {"unknown_DataType",
         Plus("DataType=word\r\n"),
         {},
         0,
         {"warning: [Range] DataType \"word\" is none of float, int, long, double, byte and short, "
          "so the aim is written as short"},
         {}},
        {"key_code_beyond_255",
         With("Player1Reload=0x2D", "Player1Reload=300"),
         {},
         0,
         {"  Player1Reload       300: not a key code, never pressed",
          "warning: [Range] Player1Reload is 300, not a key code (1 to 255): that key is never "
          "pressed"},
         {}},
        {"aim_address_0",
         With("Player2GunY=0x100C", "Player2GunY=0"),
         {},
         0,
         {"warning: [Range] Player2GunY is 0, so player 2's aim is never written into the game"},
         {}},
        {"NumPlayers_above_2",
         Plus("NumPlayers=5\r\n"),
         {},
         0,
         {"  NumPlayers          2",
          "warning: [Range] NumPlayers is 5, and the shim loads 2 players at most"},
         {}},
        {"NumPlayers_0",
         Plus("NumPlayers=0\r\n"),
         {},
         0,
         {"  NumPlayers          0: no gun is loaded",
          "warning: [Range] NumPlayers is 0, so no gun is loaded and the shim does nothing"},
         {}},
        {"two_players_on_one_key",
         With("Player2Reload=0x32", "Player2Reload=0x2C"),
         {},
         0,
         {"warning: [Range] Player1Trigger and Player2Reload are both DIK_Z 0x2C: the two players "
          "share one key"},
         {}},
        {"a_key_no_game_section_has",
         Plus("Player1Triger=0x2C\r\n; a comment=with an equals sign\r\n"),
         {},
         0,
         {"warning: [Range] Player1Triger is not a key of a game section (misspelt?), so the shim "
          "never reads it"},
         {}},
        {"raw_mode_without_a_device",
         With("MultiGun=switch", "MultiGun=raw\r\nPlayer1Device=\\\\?\\HID#gun1"),
         {},
         0,
         {"  Player1Device       \"\\\\?\\HID#gun1\"", "  Player2Device       none",
          "warning: [Range] MultiGun is \"raw\" but [General] Player2Device is empty, so gun 2 is "
          "not "
          "recognised",
          kRawInputElsewhere,
          "player 1: \"\\\\?\\HID#gun1\" is a Raw Input device name: MorvaneCheck.exe --devices, "
          "run on the machine with the guns, says whether it is present",
          "player 2: no device saved (Player2Device is empty)"},
         {}},
        // Guns saved by Linux paths: one that no machine has, one that the shim does not open.
        {"linux_guns_missing_and_refused",
         With("MultiGun=switch",
              "MultiGun=raw\r\nPlayer1Device=/dev/input/by-id/usb-Nobody_Gun_0-event-mouse\r\n"
              "Player2Device=/dev/input/mouse0"),
         {"--devices"},
         0,
         {kRawInputElsewhere,
          "player 1: player 1's gun gets no input: its device is not present "
          "(Player1Device=\"/dev/input/by-id/usb-Nobody_Gun_0-event-mouse\"); plug the gun in, or "
          "choose another in MorvaneConfig.exe",
          "player 2: player 2's gun gets no input: Player2Device \"/dev/input/mouse0\" is neither "
          "/dev/input/eventN nor a link below /dev/input/by-id or /dev/input/by-path, so the shim "
          "does not open it"},
         {}},
        {"MultiGun_raw_in_another_case",
         With("MultiGun=switch", "MultiGun=Raw"),
         {},
         0,
         {"warning: [Range] MultiGun \"Raw\" is not \"raw\" (case counts), so the guns are told "
          "apart by their mouse buttons"},
         {}},
        // --all: every game section; the status is the section in force's.
        {"all_sections_with_the_one_in_force_accepted",
         Plus("[Broken]\r\nWindowClass=B\r\n[general]\r\nX=1\r\n[Range]\r\nWindowClass=Again\r\n"),
         {"--all"},
         0,
         {"in force: [Range], accepted", "accepted: [Range]",
          "refused: [Broken] has no WindowTitle"},
         {}},
        {"all_sections_with_the_one_in_force_refused",
         With("UseConfig=Range", "UseConfig=Broken") + "[Broken]\r\nWindowClass=B\r\n",
         {"--all"},
         1,
         {"in force: refused: [Broken] has no WindowTitle", "accepted: [Range]",
          "refused: [Broken] has no WindowTitle"},
         {}},
        // Files that cannot be checked, and wrong commands.
        {"missing_file",
         "",
         {},
         2,
         {},
         {"morvane-check: Morvane.ini: there is no such file"},
         true},
        {"empty_file",
         " \r\n\r\n",
         {},
         2,
         {},
         {"morvane-check: Morvane.ini: the file is empty, so there is nothing to check (the shim "
          "refuses it: it has no UseConfig)"}},
        {"binary_file",
         std::string("MZ\x90\0\x03\0\0\0", 8),
         {},
         2,
         {},
         {"morvane-check: Morvane.ini: not a text file (it holds zero bytes); a profile is plain "
          "text"}},
        // UTF-16 text is read (the encoding table in verdicts_test); one with nothing but blanks
        // is as empty as any.
        {"utf16_file_of_blanks",
         std::string("\xFE\xFF\0 \0\r\0\n", 8),
         {},
         2,
         {},
         {"morvane-check: Morvane.ini: the file is empty, so there is nothing to check (the shim "
          "refuses it: it has no UseConfig)"}},
        {"devices_of_a_profile_without_guns",
         kProfile,
         {"--devices"},
         0,
         {kRawInputElsewhere, "player 1: no device saved (Player1Device is empty)",
          "player 2: no device saved (Player2Device is empty)"},
         {}},
        {"folder_for_a_file", kProfile, {"."}, 2, {}, {}},
        {"unknown_option",
         kProfile,
         {"--every"},
         2,
         {},
         {"morvane-check: unknown option --every", kUsageLine}},
        {"two_files",
         kProfile,
         {"a.ini", "b.ini"},
         2,
         {},
         {"morvane-check: more than one file: a.ini and b.ini", kUsageLine}},
        {"help", kProfile, {"--help"}, 0, {kUsageLine}, {}},
    };
    // The cases are returned by value, and the test loops over this temporary list.
    return cases;
}

// Runs every case in a fresh folder holding Morvane.ini, unless noFile is set, and always
// elsewhere.ini. It then compares the status, the required lines of each stream and the extra
// rules for warnings and unreadable files.
TEST(CheckerOutput, TableOfCases) {
    for (const OutputCase& c : Cases()) {
        // Attaches the case's name to every failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no file left by one case is seen by the next. The folder
        // is removed at the end of the iteration.
        TempFolder folder;
        if (!c.noFile) folder.Write("Morvane.ini", c.file);
        // Written even when the case names no file, so that naming elsewhere.ini on the command
        // line always finds kProfile.
        folder.Write("elsewhere.ini", kProfile);
        // The checker runs inside the folder, so a bare Morvane.ini or elsewhere.ini is looked up
        // there.
        const CheckerRun run = RunChecker(folder.path(), c.arguments);
        // On a wrong status, both streams are printed to show why.
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        for (const std::string& line : c.outLines) {
            EXPECT_TRUE(HasLine(run.out, line)) << "no line: " << line << "\nin:\n" << run.out;
        }
        for (const std::string& line : c.errLines) {
            EXPECT_TRUE(HasLine(run.err, line)) << "no line: " << line << "\nin:\n" << run.err;
        }
        // Only cases that set noWarning demand a clean run. The others may carry warnings besides
        // the lines they name.
        if (c.noWarning) {
            EXPECT_EQ(run.out.find("warning:"), std::string::npos) << run.out;
        }
        // A file that cannot be checked gets no verdict.
        if (c.status == 2 && !c.noFile) {
            // For status 2 with a file present, standard output must be empty. This covers the
            // empty, binary and folder cases and the wrong commands too. The missing-file case is
            // left out by its noFile.
            EXPECT_EQ(run.out, "") << run.out;
        }
    }
}

// The sample that ships is a modder's template: it checks clean, the comments are no keys and
// no sections, and the output is what a modder reads.
TEST(CheckerOutput, SampleProfileIsAcceptedWithoutWarnings) {
    // The sample is copied in as Morvane.ini, so the checker reads it as any player's profile
    // would be read.
    TempFolder folder;
    folder.Write("Morvane.ini", ReadSample());
    // --all lists every game section. The sample's only game section is [LumtraxGallery], and it
    // is also the one in force.
    const CheckerRun run = RunChecker(folder.path(), {"--all"});
    // Status 0 with no warning line in the exact text below means the sample checks clean.
    EXPECT_EQ(run.status, 0) << run.err;
    // The whole of standard output is compared, so any change of wording, key order or padding
    // fails this test. The keys are padded so their values start at the same column. A key as long
    // as Player1OffscreenReload gets a single space instead.
    EXPECT_EQ(
        run.out,
        std::string(
            "in force: [LumtraxGallery], accepted\n"
            "\n"
            "accepted: [LumtraxGallery]\n"
            "  WindowClass         \"LumtraxGallery\"\n"
            "  WindowTitle         \"Lumtrax Gallery\"\n"
            "  MultiGun            \"switch\": the guns are told apart by their mouse buttons\n"
            "  DataType            \"short\": 16-bit whole numbers\n"
            "  ScaleWidth          320\n"
            "  ScaleHeight         240\n"
            "  ScaleOffsetX        0\n"
            "  ScaleOffsetY        0\n"
            "  CancelMouseButtons  1: the real mouse's buttons are hidden\n"
            "  CancelMouseMove     1: the real mouse's movement is hidden\n"
            "  NumPlayers          2\n"
            "  Player1GunX         0x00401000\n"
            "  Player1GunY         0x00401002\n"
            "  Player1Trigger      DIK_Z 0x2C\n"
            "  Player1Reload       DIK_X 0x2D\n"
            "  Player1Start        DIK_1 0x02\n"
            "  Player1RemapStart   DIK_RETURN 0x1C\n"
            "  Player1Extra1       DIK_C 0x2E\n"
            "  Player1Extra2       DIK_V 0x2F\n"
            "  Player1HideGunSight 0: off\n"
            "  Player1AutoReload   0: off\n"
            "  Player1OffscreenReload 0: off\n"
            "  Player2GunX         0x00401004\n"
            "  Player2GunY         0x00401006\n"
            "  Player2Trigger      DIK_N 0x31\n"
            "  Player2Reload       DIK_M 0x32\n"
            "  Player2Start        DIK_2 0x03\n"
            "  Player2RemapStart   0: none\n"
            "  Player2Extra1       DIK_COMMA 0x33\n"
            "  Player2Extra2       DIK_PERIOD 0x34\n"
            "  Player2HideGunSight 0: off\n"
            "  Player2AutoReload   0: off\n"
            "  Player2OffscreenReload 0: off\n"));
}

}  // namespace
