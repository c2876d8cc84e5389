/*
 * Tests the start-up path that ToolTest::Start drives. It finds the profile file next to the
 * executable, reads every section name and title into state, fills the sorted game list with item
 * data that index SectionNames, and selects the game in force. It also ticks the six option boxes
 * from that game's section and collects the names of the Raw Input mice into DeviceNames, which
 * decide the MultiGun option. Looped cases reset view and state, and the profile where needed,
 * before each Start. The last test checks that frmMain_Initialize empties the three state vectors.
 */
#include "config_test.h"

using config::CheckId;
using config::ListId;
using config::OptionId;

namespace {

// The same two device paths as in the save tests.
const char kWineMouse[] = "\\\\?\\HID#VID_845E&PID_0001#0&0000&0&0#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
const char kUsbGun[] = "\\\\?\\HID#VID_0B9A&PID_016A#7&1&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";

class StartupTest : public ToolTest {
protected:
    // The section name that the selected game entry leads to, or "" when none is selected.
    std::string SelectedSection() {
        const auto& list = view.list(ListId::UseConfig);
        if (list.selection < 0) return std::string();
        return state.SectionNames.at(static_cast<std::size_t>(list.entries.at(list.selection).data));
    }
    // Option index 0 is raw and index 1 is switch.
    bool Raw() { return view.optionSelected[0]; }
    bool Switch() { return view.optionSelected[1]; }
    bool RawEnabled() { return view.optionEnabled[0]; }
};

// AppPath is the executable's folder with one trailing backslash, and the profile name is added to
// it, for drive, root and network paths alike.
TEST_F(StartupTest, TheProfileFileLiesInTheProgramsFolder) {
    struct Case {
        const char* exe;
        const char* appPath;
    };
    const Case cases[] = {
        {"C:\\Games\\Lumtrax\\MorvaneConfig.exe", "C:\\Games\\Lumtrax\\"},
        {"C:\\MorvaneConfig.exe", "C:\\"},  // a drive's root gets no second "\"
        {"\\\\server\\share\\tools\\MorvaneConfig.exe", "\\\\server\\share\\tools\\"},
    };
    for (const Case& c : cases) {
        exePath = c.exe;
        iniPath = std::string(c.appPath) + "Morvane.ini";
        view = fake::View();
        state = config::FrmMainState();
        Start();  // the profile fake checks that every call names iniPath
        EXPECT_EQ(c.appPath, state.AppPath);
        EXPECT_EQ(iniPath, state.IniFile);
        EXPECT_EQ(iniPath, view.iniFileText);
    }
}

// Only the exact name "General" is left out: "general" becomes a game. A section without
// ConfigTitle takes its own name as its title, while an empty ConfigTitle gives an empty title
// that sorts first.
TEST_F(StartupTest, EverySectionButGeneralIsAGameUnderItsTitle) {
    profile = fake::Profile(
        "[General]\nUseConfig=Zeta\n"
        "[Zeta]\nConfigTitle=Alpha Game\n"
        "[general]\n"
        "[Beta]\nConfigTitle=Twin\n"
        "[Gamma]\nConfigTitle=Twin\n"
        "[Delta]\nConfigTitle=\n");
    Start();
    EXPECT_EQ((std::vector<std::string>{"General", "Zeta", "general", "Beta", "Gamma", "Delta"}), state.SectionNames);
    EXPECT_EQ((std::vector<std::string>{"General", "Alpha Game", "general", "Twin", "Twin", ""}), state.SectionTitles);
    // Sorted by text; the item data ties each entry to its section, also for equal titles.
    EXPECT_EQ((std::vector<std::string>{"", "Alpha Game", "general", "Twin", "Twin"}), view.Texts(ListId::UseConfig));
    // The two "Twin" entries keep section order (Beta is 3, Gamma is 4), and the data still match
    // each entry to its section after sorting.
    EXPECT_EQ((std::vector<int>{5, 1, 2, 3, 4}), view.Data(ListId::UseConfig));
    // The game in force stays selected while the others are sorted in before it.
    EXPECT_EQ("Zeta", SelectedSection());
}

// UseConfig must match a game's section name exactly, with the same case and no trimming.
// Otherwise the first entry of the sorted list is chosen: "First", whose title "A" sorts first.
TEST_F(StartupTest, TheGameInForceIsSelectedElseTheFirstEntry) {
    struct Case {
        const char* useConfigLine;
        const char* selected;
    };
    const Case cases[] = {
        {"UseConfig=Mid", "Mid"},
        {"UseConfig=Last", "Last"},
        {"UseConfig=mid", "First"},      // letter case counts
        {"UseConfig=Nowhere", "First"},  // no such section
        {"UseConfig=General", "First"},  // not a game
        {"UseConfig=", "First"},
        {"", "First"},
        {"UseConfig= Mid", "First"},
    };
    for (const Case& c : cases) {
        profile = fake::Profile(std::string("[General]\n") + c.useConfigLine +
                                "\n[Mid]\nConfigTitle=M\n[Last]\nConfigTitle=Z\n[First]\nConfigTitle=A\n");
        view = fake::View();
        state = config::FrmMainState();
        Start();
        EXPECT_EQ(c.selected, SelectedSection()) << c.useConfigLine;
    }
}

TEST_F(StartupTest, AGameEntryWhoseSectionCannotBeAttachedIsNotOffered) {
    // Crypt (section 2) sorts in first; its item data cannot be set. Left in the list it would
    // carry 0, the index of General, and be selected as the game in force.
    profile = fake::Profile("[General]\nUseConfig=Crypt\n[Vortex]\n[Crypt]\n[Amber]\n");
    // Makes only the call that would attach section 2 to entry 0 fail.
    view.failing = {"SetListItemData(UseConfig, 0, 2)"};
    Start();
    // Crypt is dropped from the list. Amber (3) and Vortex (1) remain, titled by their section
    // names, and Amber is selected as the first entry because Crypt is no longer offered.
    EXPECT_EQ((std::vector<std::string>{"Amber", "Vortex"}), view.Texts(ListId::UseConfig));
    EXPECT_EQ((std::vector<int>{3, 1}), view.Data(ListId::UseConfig));
    EXPECT_EQ("Amber", SelectedSection());
}

// With no game there is nothing to select, so no box is set from any section and switch is the
// chosen option, even when the file asks for a game and for switch.
TEST_F(StartupTest, WithoutAnyGameTheListIsEmptyAndTheBoxesStayClear) {
    const char* files[] = {"", "[General]\nUseConfig=Game\nMultiGun=switch\n"};
    for (const char* file : files) {
        profile = fake::Profile(file);
        view = fake::View();
        state = config::FrmMainState();
        Start();
        EXPECT_TRUE(view.Texts(ListId::UseConfig).empty()) << file;
        EXPECT_EQ(-1, view.list(ListId::UseConfig).selection) << file;
        EXPECT_TRUE(view.CallsStartingWith("SetCheck").empty()) << file;
        EXPECT_TRUE(Switch()) << file;
    }
}

// General takes 8 characters with its NUL and each game takes 31, so 31 whole game names fit and
// the 32nd is cut off by the end of the buffer; the cut name still becomes a game.
TEST_F(StartupTest, OnlyTheSectionNamesThatFitAreOffered) {
    // 40 sections of 30 characters each: 1240 characters with their NULs, 1000 fit.
    std::string file = "[General]\n";
    for (int i = 0; i < 40; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Game%02d_abcdefghijklmnopqrstuvw", i);
        file += std::string("[") + name + "]\n";
    }
    profile = fake::Profile(file);
    Start();
    ASSERT_EQ(33u, state.SectionNames.size());  // General and 32 games, the last one cut
    EXPECT_EQ("Game30_abcdefghijklmnopqrstuvw", state.SectionNames[31]);
    EXPECT_EQ("Game31_abcdefghijklmnopqrstu", state.SectionNames[32]);
    EXPECT_EQ(32u, view.Texts(ListId::UseConfig).size());
}

// An absent key gives hide on, auto reload off and offscreen off, and key names ignore case. The
// leading number decides the value: "2", "-1", " 7x" and "+3" tick a box, while "", "yes", "0x1"
// and "00" read as 0. The values in Other must not leak into Chosen.
TEST_F(StartupTest, TheOptionBoxesComeFromTheSelectedGamesSection) {
    struct Case {
        const char* lines;
        bool hide1, hide2, auto1, auto2;
        bool offscreen1 = false, offscreen2 = false;
    };
    const Case cases[] = {
        {"", true, true, false, false},  // the defaults
        {"Player1HideGunSight=0\nPlayer2HideGunSight=1\nPlayer1AutoReload=1\nPlayer2AutoReload=0\n", false, true, true,
         false},
        {"player1hidegunsight=0\nPLAYER2AUTORELOAD=1\n", false, true, false, true},  // key names ignore case
        // A stored number other than 0 ticks the box; text that is no number is 0.
        {"Player1HideGunSight=2\nPlayer2HideGunSight=-1\nPlayer1AutoReload= 7x\nPlayer2AutoReload=+3\n", true, true,
         true, true},
        {"Player1HideGunSight=\nPlayer2HideGunSight=yes\nPlayer1AutoReload=0x1\nPlayer2AutoReload=00\n", false, false,
         false, false},
        {"Player1OffscreenReload=1\nPlayer2OffscreenReload=0\n", true, true, false, false, true, false},
        {"player2offscreenreload=-2\nPlayer1OffscreenReload=on\n", true, true, false, false, false, true},
    };
    for (const Case& c : cases) {
        view = fake::View();
        state = config::FrmMainState();
        // "Other" is not in force by name ("other" differs in case), so the first entry, "Chosen", is.
        profile = fake::Profile(std::string("[General]\nUseConfig=other\n[Other]\nConfigTitle=B\n") +
                                "Player1HideGunSight=0\nPlayer2HideGunSight=0\nPlayer2AutoReload=1\n" +
                                "Player1OffscreenReload=1\n" +
                                "[Chosen]\nConfigTitle=A\n" + c.lines);
        Start();
        ASSERT_EQ("Chosen", SelectedSection());
        auto tick = [](bool on) { return on ? std::string("on)") : std::string("off)"); };
        // Set in this order, each once.
        EXPECT_EQ((std::vector<std::string>{"SetCheck(Player1HideGunSight, " + tick(c.hide1),
                                            "SetCheck(Player2HideGunSight, " + tick(c.hide2),
                                            "SetCheck(Player1AutoReload, " + tick(c.auto1),
                                            "SetCheck(Player2AutoReload, " + tick(c.auto2),
                                            "SetCheck(Player1OffscreenReload, " + tick(c.offscreen1),
                                            "SetCheck(Player2OffscreenReload, " + tick(c.offscreen2)}),
                  view.CallsStartingWith("SetCheck"))
            << c.lines;
    }
}

// devices is what Raw Input reports, and missing makes Raw Input unavailable. multiGun is the
// stored value, or nullptr for no key. countedDevices, when set, replaces the count reported
// before the list is fetched.
struct RawInputCase {
    const char* what;
    std::vector<ToolTest::RawDevice> devices;
    bool missing;
    bool secondListFails;
    const char* multiGun;
    std::vector<std::string> deviceNames;
    bool rawSelected;
    bool rawEnabled;
    std::optional<UINT> countedDevices = std::nullopt;
};

// Only mice are kept, in the order they are reported. Only the exact value "raw" selects raw, and
// only when raw is enabled. A failed fetch leaves no names but keeps raw available. An unreadable
// name stays as an empty entry at its place and disables raw.
TEST_F(StartupTest, TheRawInputMiceAndTheTwoGunOption) {
    using D = ToolTest::RawDevice;
    // 1004 characters: 8 before the run of x, 990 x and 6 after.
    const std::string longName = "\\\\?\\HID#" + std::string(990, 'x') + "#1#{x}";
    const RawInputCase cases[] = {
        {"mice in platform order, other devices skipped",
         {D{"\\\\?\\ACPI#PNP0303#4&1#{kbd}", RIM_TYPEKEYBOARD}, D{kWineMouse}, D{"\\\\?\\HID#VID_1#2#{hid}", RIM_TYPEHID},
          D{kUsbGun}},
         false, false, "raw", {kWineMouse, kUsbGun}, true, true},
        {"\"raw\" only in lower case", {D{kWineMouse}}, false, false, "Raw", {kWineMouse}, false, true},
        {"\"RAW\"", {D{kWineMouse}}, false, false, "RAW", {kWineMouse}, false, true},
        {"no MultiGun", {D{kWineMouse}}, false, false, nullptr, {kWineMouse}, false, true},
        {"Raw Input missing", {D{kWineMouse}}, true, false, "raw", {}, false, false},
        {"second list call fails: available, nothing examined", {D{kWineMouse}}, false, true, "raw", {}, true, true},
        {"no device at all", {}, false, false, "raw", {}, true, true},
        {"a device unplugged between the count and the fetch is no mouse",
         {D{"\\\\?\\ACPI#PNP0303#4&1#{kbd}", RIM_TYPEKEYBOARD}, D{kWineMouse}}, false, false, "raw", {kWineMouse},
         true, true, 3},
        {"an unreadable name: unavailable, the rest still read",
         {D{kWineMouse, RIM_TYPEMOUSE, true}, D{kUsbGun}}, false, false, "raw", {"", kUsbGun}, false, false},
        {"a name over 999 characters is unreadable", {D{longName}}, false, false, "raw", {""}, false, false},
        {"a name of 998 characters fits", {D{longName.substr(0, 998)}}, false, false, "switch",
         {longName.substr(0, 998)}, false, true},
    };
    for (const RawInputCase& c : cases) {
        std::string file = "[General]\nUseConfig=G\n";
        if (c.multiGun) file += std::string("MultiGun=") + c.multiGun + "\n";
        profile = fake::Profile(file + "[G]\n");
        devices = c.devices;
        rawInputMissing = c.missing;
        secondListFails = c.secondListFails;
        countedDevices = c.countedDevices;
        view = fake::View();
        state = config::FrmMainState();
        Start();
        EXPECT_EQ(c.deviceNames, state.DeviceNames) << c.what;
        EXPECT_EQ(c.rawSelected, Raw()) << c.what;
        EXPECT_EQ(!c.rawSelected, Switch()) << c.what;
        EXPECT_EQ(c.rawEnabled, RawEnabled()) << c.what;
        // The Click behaviour of the chosen option ran once.
        EXPECT_EQ(c.rawSelected ? COLOR_WINDOW : COLOR_BTNFACE, view.list(ListId::Player1Controllers).backColor)
            << c.what;
        // Exactly two ClearList calls, one per player list, made by that single Click run.
        EXPECT_EQ(2u, view.CallsStartingWith("ClearList").size()) << c.what;
    }
}

// The reported count is one million, but at most 4096 records are offered to the fetch, and both
// real mice are still read.
TEST_F(StartupTest, AnAbsurdDeviceCountDoesNotSizeTheList) {
    devices = {RawDevice{kWineMouse}, RawDevice{kUsbGun}};
    countedDevices = 1000000;
    profile = fake::Profile("[General]\nMultiGun=raw\n[G]\n");
    Start();
    EXPECT_LE(offeredRecords, 4096u);
    EXPECT_EQ((std::vector<std::string>{kWineMouse, kUsbGun}), state.DeviceNames);
    EXPECT_TRUE(Raw());
}

// Initialize clears all three vectors, so names left from an earlier start cannot carry over.
TEST_F(StartupTest, InitializeForgetsEverything) {
    state.SectionNames = {"a"};
    state.SectionTitles = {"b"};
    state.DeviceNames = {"c"};
    config::frmMain_Initialize(state);
    EXPECT_TRUE(state.SectionNames.empty());
    EXPECT_TRUE(state.SectionTitles.empty());
    EXPECT_TRUE(state.DeviceNames.empty());
}

}  // namespace
