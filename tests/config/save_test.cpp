/*
 * Tests config::cmdOk_Click and cmdCancel_Click on a window that Prepare builds by hand: a profile
 * with General, Old and HouseOfGhosts sections, two game entries, and two controller entries in
 * each player list, whose item data index state.SectionNames or state.DeviceNames. Each test sets
 * the selections, the MultiGun option and the six check boxes, then clicks and inspects the
 * message boxes shown, whether the window closed, the ordered profile writes and the resulting
 * file text. The checks run in this order: game, player 1, player 2, type of support, then the
 * same-controller warning. Any stop leaves the file text unchanged and the window open.
 */
#include "config_test.h"

using config::CheckId;
using config::ListId;
using config::OptionId;
using Write = fake::Profile::Write;

namespace {

// The two device paths sit at DeviceNames indices 0 and 1, and the controller entries lead to them
// through their item data.
const char kMouse[] = "\\\\?\\HID#VID_845E&PID_0001#0&0000&0&0#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
const char kGun[] = "\\\\?\\HID#VID_0B9A&PID_016A#7&1&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
// Message texts that cmdOk_Click must show, compared verbatim.
const char kGameError[] = "Must select a game for this configuration file.";
const char kPlayer1Error[] = "Must select a controller for Player 1.";
const char kPlayer2Error[] = "Must select a controller for Player 2.";
const char kSupportError[] = "Must select a type of support for two light guns.";
const char kSameWarning[] = "Warning:  Player 1 and Player 2 are mapped to the same controller.";

// The window after start-up, set up by hand: two games, two mice.
class SaveTest : public ToolTest {
protected:
    // Prepare runs after the base setup, so every test starts from the same window.
    void SetUp() override {
        ToolTest::SetUp();
        Prepare();
    }
    // A fresh window and file.
    void Prepare() {
        // The looped test calls this again, so each case begins with no selection, option, tick,
        // answer or write left over from the previous case.
        view = fake::View();
        state = config::FrmMainState();
        profile = fake::Profile(
            "[General]\nUseConfig=Old\nMultiGun=Raw\nPlayer1Device=x\nPlayer2Device=y\nNumPlayers=2\n"
            "[Old]\nConfigTitle=Old Game\nPlayer1HideGunSight=1\n"
            "[HouseOfGhosts]\nConfigTitle=House of Ghosts\nWindowClass=Ghosts\n");
        Install();
        state.IniFile = iniPath;
        // General is index 0, Old is 1 and HouseOfGhosts is 2; the game entries carry 2 and 1 as
        // data, so the index leads to the section name and not to the title.
        state.SectionNames = {"General", "Old", "HouseOfGhosts"};
        state.DeviceNames = {kMouse, kGun};
        // The entries are added in sorted order, so position 0 is "House of Ghosts" (data 2) and
        // position 1 is "Old Game" (data 1).
        AddEntry(ListId::UseConfig, "House of Ghosts", 2);
        AddEntry(ListId::UseConfig, "Old Game", 1);
        // In both player lists, position 0 leads to DeviceNames[1] and position 1 leads to
        // DeviceNames[0], so a test can tell a list position apart from the device it names.
        for (ListId id : {ListId::Player1Controllers, ListId::Player2Controllers}) {
            AddEntry(id, "Arcade Gun", 1);
            AddEntry(id, "Wine HID device", 0);
        }
    }
    void AddEntry(ListId id, const char* text, int data) {
        view.list(id).entries.push_back({text, data});
    }
    // A position of -1 means nothing is selected.
    void Select(ListId id, int position) { view.list(id).selection = position; }
    // This only ever sets an option, so a case with neither raw nor switch has no type of support
    // chosen.
    void Mode(OptionId option) { view.optionSelected[static_cast<int>(option)] = true; }
    // The indices 0 to 5 follow the order of the last six keys written: hide, auto reload and
    // offscreen for player 1 and then player 2.
    void Ticks(bool hide1, bool hide2, bool auto1, bool auto2, bool offscreen1 = false,
               bool offscreen2 = false) {
        view.checks[0] = hide1;
        view.checks[1] = hide2;
        view.checks[2] = auto1;
        view.checks[3] = auto2;
        view.checks[4] = offscreen1;
        view.checks[5] = offscreen2;
    }
    std::vector<std::string> MessageTexts() {
        std::vector<std::string> texts;
        for (const auto& m : view.messages) texts.push_back(m.text);
        return texts;
    }
};

// game, player1 and player2 are list positions (-1 for none), and answers feed the message boxes
// in turn. saved means the window closed and all ten writes happened.
struct CheckCase {
    const char* what;
    int game, player1, player2;
    bool raw, switchMode;
    std::vector<int> answers;
    std::vector<std::string> messages;
    bool saved;
};

// The "raw, same controller, box not shown" case answers 0, which counts as no consent. In the
// last case switch mode needs no controllers, so the unselected lists pass.
TEST_F(SaveTest, TheChecksComeInTheirOrderAndAStopWritesNothing) {
    const CheckCase cases[] = {
        {"nothing chosen at all", -1, -1, -1, false, false, {}, {kGameError}, false},
        {"no game, raw", -1, -1, -1, true, false, {}, {kGameError}, false},
        {"raw without player 1", 0, -1, 1, true, false, {}, {kPlayer1Error}, false},
        {"raw without either player", 0, -1, -1, true, false, {}, {kPlayer1Error}, false},
        {"raw without player 2", 0, 0, -1, true, false, {}, {kPlayer2Error}, false},
        {"raw, same controller, Cancel", 0, 1, 1, true, false, {IDCANCEL}, {kSameWarning}, false},
        {"raw, same controller, OK", 0, 1, 1, true, false, {IDOK}, {kSameWarning}, true},
        {"raw, same controller, box not shown", 0, 1, 1, true, false, {0}, {kSameWarning}, false},
        {"raw, two controllers", 0, 0, 1, true, false, {}, {}, true},
        {"no option", 0, -1, -1, false, false, {}, {kSupportError}, false},
        {"switch, fixed entries never selected", 0, -1, -1, false, true, {}, {}, true},
    };
    for (const CheckCase& c : cases) {
        Prepare();
        view.answers.assign(c.answers.begin(), c.answers.end());
        Select(ListId::UseConfig, c.game);
        Select(ListId::Player1Controllers, c.player1);
        Select(ListId::Player2Controllers, c.player2);
        if (c.raw) Mode(OptionId::MultiGunRaw);
        if (c.switchMode) Mode(OptionId::MultiGunSwitch);
        // Kept so that a stopped save can be shown to leave the file text unchanged to the byte.
        const std::string before = profile.Text();

        config::cmdOk_Click(state, view);

        EXPECT_EQ(c.messages, MessageTexts()) << c.what;
        for (const auto& m : view.messages) {
            EXPECT_EQ("Lumtrax", m.caption) << c.what;
            // Only the same-controller warning asks OK/Cancel with a warning icon; every error is
            // a plain OK box with an error icon.
            const UINT style = m.text == kSameWarning ? (MB_ICONWARNING | MB_OKCANCEL) : (MB_OK | MB_ICONERROR);
            EXPECT_EQ(style, m.style) << c.what;
        }
        EXPECT_EQ(c.saved, view.closed) << c.what;
        // A save is all or nothing: ten writes when it goes through, none when any check stops it.
        EXPECT_EQ(c.saved ? 10u : 0u, profile.writes.size()) << c.what;
        if (!c.saved) {
            EXPECT_EQ(before, profile.Text()) << c.what;
        }
    }
}

// Position 0 of Player1Controllers has data 1, giving kGun, and position 1 of Player2Controllers
// has data 0, giving kMouse. MultiGun is written as lower-case "raw" even though the file held
// "Raw".
TEST_F(SaveTest, RawModeWritesTheTenValuesInOrder) {
    Select(ListId::UseConfig, 0);  // "House of Ghosts", section HouseOfGhosts
    Select(ListId::Player1Controllers, 0);
    Select(ListId::Player2Controllers, 1);
    Mode(OptionId::MultiGunRaw);
    // A ticked box is written as "1" and a clear one as "0".
    Ticks(true, false, false, true, true, false);
    config::cmdOk_Click(state, view);
    EXPECT_EQ((std::vector<Write>{
                  {"General", "UseConfig", "HouseOfGhosts"},
                  {"General", "MultiGun", "raw"},
                  {"General", "Player1Device", kGun},
                  {"General", "Player2Device", kMouse},
                  {"HouseOfGhosts", "Player1HideGunSight", "1"},
                  {"HouseOfGhosts", "Player2HideGunSight", "0"},
                  {"HouseOfGhosts", "Player1AutoReload", "0"},
                  {"HouseOfGhosts", "Player2AutoReload", "1"},
                  {"HouseOfGhosts", "Player1OffscreenReload", "1"},
                  {"HouseOfGhosts", "Player2OffscreenReload", "0"},
              }),
              profile.writes);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(view.closed);
    // Every other line stays; the keys are replaced where they stand.
    EXPECT_EQ(
        "[General]\nUseConfig=HouseOfGhosts\nMultiGun=raw\nPlayer1Device=" + std::string(kGun) +
            "\nPlayer2Device=" + kMouse +
            "\nNumPlayers=2\n"
            "[Old]\nConfigTitle=Old Game\nPlayer1HideGunSight=1\n"
            "[HouseOfGhosts]\nConfigTitle=House of Ghosts\nWindowClass=Ghosts\nPlayer1HideGunSight=1\n"
            "Player2HideGunSight=0\nPlayer1AutoReload=0\nPlayer2AutoReload=1\n"
            "Player1OffscreenReload=1\nPlayer2OffscreenReload=0\n",
        profile.Text());
}

// In switch mode both device values are written as empty strings, and the six option values go to
// the Old section because the game entry's data is 1.
TEST_F(SaveTest, SwitchModeWritesEmptyDevicesAndTheBoxesIntoTheChosenGame) {
    Select(ListId::UseConfig, 1);  // "Old Game", section Old
    Mode(OptionId::MultiGunSwitch);
    Ticks(false, true, true, false, false, true);
    config::cmdOk_Click(state, view);
    EXPECT_EQ((std::vector<Write>{
                  {"General", "UseConfig", "Old"},
                  {"General", "MultiGun", "switch"},
                  {"General", "Player1Device", ""},
                  {"General", "Player2Device", ""},
                  {"Old", "Player1HideGunSight", "0"},
                  {"Old", "Player2HideGunSight", "1"},
                  {"Old", "Player1AutoReload", "1"},
                  {"Old", "Player2AutoReload", "0"},
                  {"Old", "Player1OffscreenReload", "0"},
                  {"Old", "Player2OffscreenReload", "1"},
              }),
              profile.writes);
    // The device keys stay, with empty values.
    EXPECT_NE(std::string::npos, profile.Text().find("Player1Device=\nPlayer2Device=\n"));
}

// Both lists at position 1 lead to DeviceNames[0]; once the warning is answered with OK, writes 2
// and 3 both carry kMouse.
TEST_F(SaveTest, TheSameControllerConfirmedGivesBothPlayersThatDevice) {
    Select(ListId::UseConfig, 0);
    Select(ListId::Player1Controllers, 1);
    Select(ListId::Player2Controllers, 1);
    Mode(OptionId::MultiGunRaw);
    view.answers = {IDOK};
    config::cmdOk_Click(state, view);
    ASSERT_EQ(10u, profile.writes.size());
    EXPECT_EQ(kMouse, profile.writes[2].value);
    EXPECT_EQ(kMouse, profile.writes[3].value);
}

// All ten writes are still attempted; the read-only profile records them but keeps its text. No
// error is shown, and the window closes as it would after a good save.
TEST_F(SaveTest, AReadOnlyFileClosesTheWindowWithoutAMessageOrAChange) {
    profile.readOnly = true;
    const std::string before = profile.Text();
    Select(ListId::UseConfig, 0);
    Mode(OptionId::MultiGunSwitch);
    config::cmdOk_Click(state, view);
    EXPECT_EQ(10u, profile.writes.size());
    EXPECT_EQ(before, profile.Text());
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(view.closed);
}

// Data 7 lies past the three section names, so the game counts as unchosen and gives the game
// error.
TEST_F(SaveTest, AnEntryThatLeadsNowhereIsNoChoice) {
    // Item data that names no section or no device (a list operation that failed on the way).
    view.list(ListId::UseConfig).entries[0].data = 7;
    Select(ListId::UseConfig, 0);
    Mode(OptionId::MultiGunSwitch);
    config::cmdOk_Click(state, view);
    EXPECT_EQ((std::vector<std::string>{kGameError}), MessageTexts());

    Prepare();
    // Data -1 names no device, so player 2 counts as unchosen even though an entry is selected;
    // nothing is written and the window stays open.
    view.list(ListId::Player2Controllers).entries[1].data = -1;
    Select(ListId::UseConfig, 0);
    Select(ListId::Player1Controllers, 0);
    Select(ListId::Player2Controllers, 1);
    Mode(OptionId::MultiGunRaw);
    config::cmdOk_Click(state, view);
    EXPECT_EQ((std::vector<std::string>{kPlayer2Error}), MessageTexts());
    EXPECT_TRUE(profile.writes.empty());
    EXPECT_FALSE(view.closed);
}

// Cancel closes the window even though the choices shown would pass every check.
TEST_F(SaveTest, CancelClosesWithoutWriting) {
    Select(ListId::UseConfig, 0);
    Mode(OptionId::MultiGunSwitch);
    config::cmdCancel_Click(state, view);
    EXPECT_TRUE(view.closed);
    EXPECT_TRUE(profile.writes.empty());
    EXPECT_TRUE(view.messages.empty());
}

}  // namespace
