// The learn buttons: the codes shown and saved, a learning from the click to the code, and what
// ends one.
#include "config_test.h"
#include "fake_event_devices.h"

using config::GunButton;
using config::ListId;
using Write = fake::Profile::Write;

namespace {

// Modalias texts for the fake sysfs: the first is used for mouse nodes 20 and 22, the second for
// joystick node 21.
const char kGunModalias[] = "input:b0003vD209p1601e0111-e0,1,3,4,k110,111,112,ra0,1,m4,lsfw\n";
const char kJoystickModalias[] = "input:b0003vD209p1601e0111-e0,1,4,k120,121,ra0,1,m4,lsfw\n";
// The text shown when a player has no code in the file and none learnt.
const char kDefaults[] = "trigger BTN_LEFT, reload BTN_RIGHT";

// A key event with value 1 for the code, followed by an all-zero record, each built by
// fake::EventRecord32.
std::string Press(uint16_t code) { return fake::EventRecord32(1, code, 1) + fake::EventRecord32(0, 0, 0); }

// Under Wine: an arcade gun (its mouse node 20 and joystick node 21) and a second gun (22).
class GunCodeButtonsTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        linuxFiles.wine = true;
        Node(20, "/sys/devices/hid/0003:D209:1601.0001", kGunModalias, "Arcade Gun Mouse");
        Node(21, "/sys/devices/hid/0003:D209:1601.0001", kJoystickModalias, "Arcade Gun Joystick");
        Node(22, "/sys/devices/hid/0003:D209:1601.0002", kGunModalias, "Second Gun");
        // Each node starts with no records, so opening it succeeds and nothing is pressed until a
        // test adds records.
        for (int number : {20, 21, 22}) events.Add("/dev/input/event" + std::to_string(number), {});
    }
    // Builds one input node in the fake sysfs: the device file, its modalias and name, and a link
    // from its device directory to the HID directory. The same report descriptor bytes are placed
    // both in the HID directory and under the link.
    void Node(int number, const std::string& hid, const char* modalias, const char* name) {
        const std::string sysfs = "/sys/class/input/event" + std::to_string(number) + "/device";
        linuxFiles.AddDevice("/dev/input/event" + std::to_string(number));
        linuxFiles.AddFile(sysfs + "/modalias", modalias);
        linuxFiles.AddFile(sysfs + "/name", std::string(name) + "\n");
        linuxFiles.AddFile(hid + "/report_descriptor", "\x05\x01\x09\x02");
        linuxFiles.AddFile(sysfs + "/device/report_descriptor", "\x05\x01\x09\x02");
        linuxFiles.AddLink(sysfs + "/device", hid);
    }
    // Start-up over a profile whose [General] holds `general` besides the game in force.
    void Open(const std::string& general) {
        // The general lines are placed before [Vortex] so they stay in [General]; Vortex is the
        // game in force.
        profile = fake::Profile("[General]\nUseConfig=Vortex\n" + general + "[Vortex]\nConfigTitle=Vortex Patrol\n");
        Install();
        events.Install(fakes());
        config::frmMain_Initialize(state);
        config::frmMain_Load(state, view);
    }
    // Clicks a learn button, then lets the timer tick until the learning ends.
    void Learn(int player, GunButton button) {
        config::cmdLearn_Click(state, view, player, button);
        Tick();
    }
    void Tick() {
        // Advances the fake clock by the interval the view holds and fires the timer until a
        // learning clears learnTimer. From a clock at 0 with the 50 ms interval, a press stamped
        // 400 can first be read on the eighth tick. The 60000 cap stops a learning that never ends
        // from hanging the test.
        while (view.learnTimer != 0 && events.now < 60000) {
            events.now += view.learnTimer;
            config::tmrLearn_Timer(state, view);
        }
    }
    // Only the keys holding "Code", so other keys a save writes do not affect the comparisons.
    std::vector<Write> CodeWrites() {
        std::vector<Write> writes;
        for (const Write& w : profile.writes) {
            if (w.key.find("Code") != std::string::npos) writes.push_back(w);
        }
        return writes;
    }
    fake::EventDevices events;
};

TEST_F(GunCodeButtonsTest, TheCodesInForceAndTheButtonsForALinuxGunInRawMode) {
    struct Case {
        const char* what;
        std::string general;
        std::string shown1, shown2;
        bool enabled1, enabled2;
    };
    // Codes from the file are shown as written, in lower case too; an empty code shows the
    // default. The learn buttons are enabled only in raw mode with a listed device: switch mode, a
    // missing Player2Device and joystick node 21 all leave them off.
    const Case cases[] = {
        {"the defaults", "MultiGun=raw\nPlayer1Device=/dev/input/event20\nPlayer2Device=/dev/input/event22\n",
         kDefaults, kDefaults, true, true},
        {"the file's codes, as written there",
         "MultiGun=raw\nPlayer1Device=/dev/input/event20\nPlayer1TriggerCode=BTN_TRIGGER\nPlayer1ReloadCode=btn_thumb\n"
         "Player2ReloadCode=\n",
         "trigger BTN_TRIGGER, reload btn_thumb", kDefaults, true, false},
        {"switch mode", "MultiGun=switch\nPlayer1Device=/dev/input/event20\n", kDefaults, kDefaults, false, false},
        {"a Linux device that is not listed", "MultiGun=raw\nPlayer1Device=/dev/input/event21\n", kDefaults, kDefaults,
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = fake::View();
        // A fresh state and view for each case, so nothing learnt or shown carries over.
        state = config::FrmMainState();
        Open(c.general);
        EXPECT_EQ(c.shown1, view.gunCodesText[0]);
        EXPECT_EQ(c.shown2, view.gunCodesText[1]);
        EXPECT_EQ(c.enabled1, view.learnEnabled[0]);
        EXPECT_EQ(c.enabled2, view.learnEnabled[1]);
    }
}

// A reload on the joystick node: asked for, shown once pressed, saved as its kernel name; the
// trigger, not learnt, is not written.
TEST_F(GunCodeButtonsTest, ALearntReloadIsShownAndSaved) {
    // The profile names node 20 for player 1, but the press comes on node 21 of the same HID
    // device; 0x121 is expected to show as BTN_THUMB.
    events.Add("/dev/input/event21", {{400, Press(0x121)}});
    Open("MultiGun=raw\nPlayer1Device=/dev/input/event20\nPlayer2Device=/dev/input/event22\n");
    config::cmdLearn_Click(state, view, 1, GunButton::Reload);
    EXPECT_EQ("Press the reload of player 1's gun...", view.gunCodesText[0]);
    EXPECT_EQ(50u, view.learnTimer);
    Tick();
    EXPECT_EQ(0u, view.learnTimer);
    EXPECT_EQ("trigger BTN_LEFT, reload BTN_THUMB", view.gunCodesText[0]);
    // Once the learning ends, every node it opened must be closed again.
    EXPECT_EQ(0, events.openNodes());
    EXPECT_TRUE(view.messages.empty());
    config::cmdOk_Click(state, view);
    // Only the reload is written, because the trigger was never learnt.
    EXPECT_EQ((std::vector<Write>{{"General", "Player1ReloadCode", "BTN_THUMB"}}), CodeWrites());
}

// A gun whose buttons are the other way round: the reload learnt as the trigger's default is taken
// with a word to learn the trigger too, which then takes the reload's default.
TEST_F(GunCodeButtonsTest, ButtonsTheOtherWayRound) {
    // On node 20, 0x110 (BTN_LEFT) comes at 100 and 0x111 (BTN_RIGHT) at 300: the first learning
    // takes BTN_LEFT as the reload, the second BTN_RIGHT as the trigger.
    events.Add("/dev/input/event20", {{100, Press(0x110)}, {300, Press(0x111)}});
    Open("MultiGun=raw\nPlayer1Device=/dev/input/event20\nPlayer2Device=/dev/input/event22\n");
    Learn(1, GunButton::Reload);
    Learn(1, GunButton::Trigger);
    EXPECT_EQ("trigger BTN_RIGHT, reload BTN_LEFT", view.gunCodesText[0]);
    // A single message, from the reload learning: once the trigger is learnt as well, no second
    // warning follows.
    ASSERT_EQ(1u, view.messages.size());
    EXPECT_EQ("BTN_LEFT is player 1's trigger by default: learn the trigger too, or its presses stay the trigger's.",
              view.messages[0].text);
    config::cmdOk_Click(state, view);
    EXPECT_EQ((std::vector<Write>{{"General", "Player1TriggerCode", "BTN_RIGHT"},
                                  {"General", "Player1ReloadCode", "BTN_LEFT"}}),
              CodeWrites());
}

TEST_F(GunCodeButtonsTest, WhatTheSaveWritesOfTheCodes) {
    struct Case {
        const char* what;
        config::GunCode trigger;
        bool written;
    };
    // Going by the case names, the first two values mark and hold a code from the file, the third
    // is the learnt code (written as c.trigger.Learnt), and the last marks a learning on a node
    // other than the named one.
    const Case cases[] = {
        {"nothing learnt, none in the file", {}, false},
        {"nothing learnt, one in the file (it stays as it is)", {true, "BTN_TRIGGER", "", false}, false},
        {"the default learnt on the named node", {false, "", "BTN_LEFT", false}, false},
        {"the default learnt on another node, which the shim reads only with a code given",
         {false, "", "BTN_LEFT", true}, true},
        {"another code learnt", {false, "", "BTN_TRIGGER", false}, true},
        {"the default learnt over the file's code", {true, "BTN_TRIGGER", "BTN_LEFT", false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        profile = fake::Profile("[General]\n");
        Install();
        state.IniFile = iniPath;
        // Index 1 is player 2, whose trigger code is the only one the save may write here.
        state.GunCodes[1].Trigger = c.trigger;
        config::SaveGunCodes(state);
        const std::vector<Write> expected = {{"General", "Player2TriggerCode", c.trigger.Learnt}};
        EXPECT_EQ(c.written ? expected : std::vector<Write>{}, CodeWrites());
    }
}

// Nothing pressed, a gun away, or the other button's code pressed (the shim would take it as that
// button): told, and nothing changes.
TEST_F(GunCodeButtonsTest, WhatIsNotLearntIsTold) {
    // Node 20 fails with ERROR_DEVICE_NOT_CONNECTED, shown as system error 1167. Node 22's press
    // is stamped after the learning time, so player 2's first learning ends with nothing pressed,
    // and the third learning reads it.
    events.Add("/dev/input/event20", {{300, "", ERROR_DEVICE_NOT_CONNECTED}});
    events.Add("/dev/input/event22", {{config::kLearnMilliseconds + 500, Press(0x120)}});
    Open("MultiGun=raw\nPlayer1Device=/dev/input/event20\nPlayer2Device=/dev/input/event22\n"
         "Player2TriggerCode=BTN_TRIGGER\n");
    // The order matters: the reload learning comes last, so it meets the press that the trigger
    // learning missed, and 0x120 is BTN_TRIGGER, already player 2's trigger from the file.
    Learn(2, GunButton::Trigger);
    Learn(1, GunButton::Trigger);
    Learn(2, GunButton::Reload);
    ASSERT_EQ(3u, view.messages.size());
    EXPECT_EQ("Nothing was pressed on player 2's gun within 10 seconds; its codes stay as they were.",
              view.messages[0].text);
    EXPECT_EQ("Player 1's gun (/dev/input/event20) can no longer be read (system error 1167): is it still plugged "
              "in?",
              view.messages[1].text);
    EXPECT_EQ("BTN_TRIGGER is player 2's trigger already; press another button for its reload.", view.messages[2].text);
    // Only the message about the unreadable gun is checked for the warning style.
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONWARNING), view.messages[1].style);
    EXPECT_EQ("trigger BTN_TRIGGER, reload BTN_RIGHT", view.gunCodesText[1]);
    EXPECT_EQ(kDefaults, view.gunCodesText[0]);
    EXPECT_EQ(0u, view.learnTimer);
    EXPECT_EQ(0, events.openNodes());
}

// A second click, another device chosen, Save and Cancel each end a learning under way, its reads
// let go of; a device chosen anew forgets what was learnt for the player.
TEST_F(GunCodeButtonsTest, WhatEndsALearning) {
    const std::string general = "MultiGun=raw\nPlayer1Device=/dev/input/event20\nPlayer2Device=/dev/input/event22\n"
                                "Player1ReloadCode=BTN_THUMB\n";
    Open(general);
    // Two nodes open, 20 and 21: both event nodes that share player 1's HID device.
    config::cmdLearn_Click(state, view, 1, GunButton::Trigger);
    EXPECT_EQ(2, events.openNodes());
    // A click on another learn button ends the learning under way without starting a new one, so
    // the old text comes back.
    config::cmdLearn_Click(state, view, 2, GunButton::Trigger);
    EXPECT_EQ(0, events.openNodes());
    EXPECT_EQ(0u, view.learnTimer);
    EXPECT_EQ("trigger BTN_LEFT, reload BTN_THUMB", view.gunCodesText[0]);

    // The press is added after Open, so it is read only by the learning that follows.
    events.Add("/dev/input/event20", {{100, Press(0x120)}});
    Learn(1, GunButton::Trigger);
    EXPECT_EQ("trigger BTN_TRIGGER, reload BTN_THUMB", view.gunCodesText[0]);
    view.list(ListId::Player1Controllers).selection = -1;
    // Deselecting the device forgets the learnt trigger, shows the file's codes again and disables
    // the learn buttons.
    config::lstPlayerControllers_Click(state, view, 1);
    EXPECT_EQ("trigger BTN_LEFT, reload BTN_THUMB", view.gunCodesText[0]);
    EXPECT_FALSE(view.learnEnabled[0]);

    // Both Save and Cancel must close the open node, stop the timer, close the form and write no
    // code, since nothing was learnt.
    for (auto end : {&config::cmdOk_Click, &config::cmdCancel_Click}) {
        view = fake::View();
        state = config::FrmMainState();
        Open(general);
        config::cmdLearn_Click(state, view, 2, GunButton::Reload);
        // Player 2's gun has a single event node, 22.
        EXPECT_EQ(1, events.openNodes());
        end(state, view);
        EXPECT_EQ(0, events.openNodes());
        EXPECT_EQ(0u, view.learnTimer);
        EXPECT_TRUE(view.closed);
        EXPECT_TRUE(CodeWrites().empty());
    }
}

}  // namespace
