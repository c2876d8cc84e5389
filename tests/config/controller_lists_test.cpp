/*
 * Tests the two player controller lists of the configuration tool. The switch-mode click fills
 * each list with one fixed, disabled entry. The raw-mode click lists the devices of
 * state.DeviceNames under their registry friendly names and selects the ones saved in the profile.
 * The fixture seeds a fake registry with DeviceDesc values for four of the five device names. Each
 * test then drives the config click handlers against fake::View, whose log records every list call
 * and whose failing list makes chosen calls fail. An entry's item data is its device's index in
 * DeviceNames, which SelectedDevice uses to turn a selection back into a path.
 */
#include "config_test.h"

using config::ListId;

namespace {

// The two Wine mice differ only in their instance part, so they share one friendly name and must
// still each get an entry.
const char kWineMouse[] = "\\\\?\\HID#VID_845E&PID_0001#0&0000&0&0#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
const char kOtherWineMouse[] = "\\\\?\\HID#VID_845E&PID_0001#0&0000&0&1#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
const char kGun[] = "\\\\?\\HID#VID_0B9A&PID_016A#7&1&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
const char kRemoteDesktop[] = "\\\\?\\Root#rdp_mou#0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
// Only two '#'-separated parts: the registry has no key for it, so it must never appear in a list.
const char kTwoParts[] = "\\\\?\\HID#VID_1";
// Each device name's '#'-separated parts become the subkeys under this prefix, as the SetText
// calls below spell out.
const char kEnum[] = "SYSTEM\\CurrentControlSet\\Enum\\";

class ControllerListsTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        registry.SetText(std::string(kEnum) + "HID\\VID_845E&PID_0001\\0&0000&0&0", "DeviceDesc", "Wine HID device");
        registry.SetText(std::string(kEnum) + "HID\\VID_845E&PID_0001\\0&0000&0&1", "DeviceDesc", "Wine HID device");
        registry.SetText(std::string(kEnum) + "HID\\VID_0B9A&PID_016A\\7&1&0&0000", "DeviceDesc", "Arcade Gun");
        registry.SetText(std::string(kEnum) + "Root\\rdp_mou\\0000", "DeviceDesc", "Remote Desktop Mouse");
        state.IniFile = iniPath;
        // The order matters: indices 0 to 4 become item data, so the Data {2, 0, 4} expected below
        // stands for kGun, kWineMouse and kOtherWineMouse.
        state.DeviceNames = {kWineMouse, kRemoteDesktop, kGun, kTwoParts, kOtherWineMouse};
        Install();
    }
    void UseSaved(const std::string& player1, const std::string& player2) {
        // Replaces the whole fake profile, so saved devices from an earlier call are gone; the
        // next raw click reads Player1Device and Player2Device from this text.
        profile = fake::Profile("[General]\nPlayer1Device=" + player1 + "\nPlayer2Device=" + player2 + "\n");
    }
    // The device that the selected entry of a list leads to, or "" when none is selected.
    std::string SelectedDevice(ListId id) {
        const auto& list = view.list(id);
        // A selection of -1 means no entry is selected, as after a switch click.
        if (list.selection < 0) return std::string();
        // at() throws on a bad selection or index, so a wrong item data fails the test instead of
        // reading outside the vectors.
        return state.DeviceNames.at(static_cast<std::size_t>(list.entries.at(list.selection).data));
    }
};

TEST_F(ControllerListsTest, SwitchModeShowsOneFixedDisabledEntryPerPlayer) {
    // The switch click needs neither the registry nor the profile: its entries are fixed text.
    config::optMultiGunSwitch_Click(state, view);
    EXPECT_EQ((std::vector<std::string>{
                  "ClearList(Player1)", "AddListEntry(Player1, Mouse Buttons 0 and 1)", "SetListBackColor(Player1, 15)",
                  "EnableList(Player1, off)", "ClearList(Player2)", "AddListEntry(Player2, Mouse Buttons 2 and 3)",
                  "SetListBackColor(Player2, 15)", "EnableList(Player2, off)"}),
              view.log);
    EXPECT_EQ(-1, view.list(ListId::Player1Controllers).selection);
    EXPECT_EQ(-1, view.list(ListId::Player2Controllers).selection);
}

TEST_F(ControllerListsTest, EachStepOfTheSwitchClickStandsAlone) {
    const char* steps[] = {"ClearList(Player1)", "AddListEntry(Player1", "SetListBackColor(Player1",
                           "EnableList(Player1",  "ClearList(Player2)",  "AddListEntry(Player2",
                           "SetListBackColor(Player2", "EnableList(Player2"};
    for (const char* failing : steps) {
        // A fresh view per step, so the log holds only this click's calls and only one call fails.
        view = fake::View();
        view.failing = {failing};
        config::optMultiGunSwitch_Click(state, view);
        // Eight entries whichever call fails: every later step is still attempted after a failing
        // one.
        EXPECT_EQ(8u, view.log.size()) << failing;
    }
}

TEST_F(ControllerListsTest, RawModeListsTheMiceUnderTheirFriendlyNames) {
    UseSaved("", "");
    config::optMultiGunRaw_Click(state, view);
    for (ListId id : {ListId::Player1Controllers, ListId::Player2Controllers}) {
        // No remote-desktop mouse, no device without a friendly name; equal names both listed.
        EXPECT_EQ((std::vector<std::string>{"Arcade Gun", "Wine HID device", "Wine HID device"}), view.Texts(id));
        // Entries appear as Arcade Gun, then the two Wine devices, not in DeviceNames order; index
        // 1 (remote desktop) and index 3 (two parts) are left out.
        EXPECT_EQ((std::vector<int>{2, 0, 4}), view.Data(id));
        EXPECT_EQ(COLOR_WINDOW, view.list(id).backColor);
        EXPECT_TRUE(view.list(id).enabled);
        EXPECT_EQ(-1, view.list(id).selection);
    }
    // Only the first six log entries are compared; the entry additions that follow are checked
    // through Texts and Data above.
    EXPECT_EQ((std::vector<std::string>{"ClearList(Player1)", "SetListBackColor(Player1, 5)", "EnableList(Player1, on)",
                                        "ClearList(Player2)", "SetListBackColor(Player2, 5)", "EnableList(Player2, on)"}),
              std::vector<std::string>(view.log.begin(), view.log.begin() + 6));
}

TEST_F(ControllerListsTest, TheRemoteDesktopMouseIsKnownInAnyLetterCase) {
    // The Root class and rdp_mou written in upper and mixed case must both be skipped, which
    // leaves only the gun.
    state.DeviceNames = {"\\\\?\\Root#RDP_MOU#0000#{x}", "\\\\?\\Root#Rdp_Mou#0001#{x}", kGun};
    UseSaved("", "");
    config::optMultiGunRaw_Click(state, view);
    EXPECT_EQ((std::vector<std::string>{"Arcade Gun"}), view.Texts(ListId::Player1Controllers));
}

TEST_F(ControllerListsTest, TheSavedDevicesAreSelected) {
    struct Case {
        std::string player1, player2;
        std::string selected1, selected2;
    };
    // An empty selected path means no entry is selected. The fourth case rewrites "HID" after the
    // leading "\\?\" as "hid", so the saved path differs from kGun only in letter case.
    const Case cases[] = {
        {kGun, kWineMouse, kGun, kWineMouse},
        {kOtherWineMouse, kOtherWineMouse, kOtherWineMouse, kOtherWineMouse},  // one device for both
        {"\\\\?\\HID#VID_DEAD#1#{gone}", kGun, "", kGun},                         // no longer present
        {std::string(kGun).replace(4, 3, "hid"), "", "", ""},                     // letter case counts
        {kRemoteDesktop, kTwoParts, "", ""},                                      // not listed
    };
    for (const Case& c : cases) {
        UseSaved(c.player1, c.player2);
        // A fresh view for each case, so no list or selection from the previous case remains.
        view = fake::View();
        config::optMultiGunRaw_Click(state, view);
        EXPECT_EQ(c.selected1, SelectedDevice(ListId::Player1Controllers)) << c.player1;
        EXPECT_EQ(c.selected2, SelectedDevice(ListId::Player2Controllers)) << c.player2;
    }
}

TEST_F(ControllerListsTest, EveryRawClickSelectsWhatTheFileHoldsNow) {
    UseSaved(kGun, kGun);
    config::optMultiGunRaw_Click(state, view);
    // A pick that was never saved: the raw click after the switch click must select kGun from the
    // file again, not keep this pick.
    view.list(ListId::Player1Controllers).selection = 1;  // the user picks another
    config::optMultiGunSwitch_Click(state, view);
    config::optMultiGunRaw_Click(state, view);
    EXPECT_EQ(kGun, SelectedDevice(ListId::Player1Controllers));

    // The profile changes between two raw clicks, and the second click must follow it.
    UseSaved(kWineMouse, kOtherWineMouse);
    config::optMultiGunRaw_Click(state, view);
    EXPECT_EQ(kWineMouse, SelectedDevice(ListId::Player1Controllers));
    EXPECT_EQ(kOtherWineMouse, SelectedDevice(ListId::Player2Controllers));
}

// A device that cannot be added, or whose entry cannot be tied to it (its item data would stay 0,
// another device's index), is missing from that list only.
TEST_F(ControllerListsTest, ADeviceThatCannotBeListedLeavesTheOtherListWhole) {
    // The gun's entry fails either to be added or to get its item data (entry 0, device index 2).
    const char* failures[] = {"AddListEntry(Player1, Arcade Gun)", "SetListItemData(Player1, 0, 2)"};
    for (const char* failing : failures) {
        UseSaved(kGun, kGun);
        view = fake::View();
        view.failing = {failing};
        config::optMultiGunRaw_Click(state, view);
        EXPECT_EQ((std::vector<std::string>{"Wine HID device", "Wine HID device"}),
                  view.Texts(ListId::Player1Controllers))
            << failing;
        // When the data call fails the entry is dropped as well: left in place, its data 0 would
        // point at kWineMouse.
        EXPECT_EQ((std::vector<int>{0, 4}), view.Data(ListId::Player1Controllers)) << failing;
        // Player 2's list is filled separately and keeps all three devices, with the saved gun
        // selected.
        EXPECT_EQ(3u, view.Texts(ListId::Player2Controllers).size()) << failing;
        EXPECT_EQ("", SelectedDevice(ListId::Player1Controllers)) << failing;
        EXPECT_EQ(kGun, SelectedDevice(ListId::Player2Controllers)) << failing;
    }
}

TEST_F(ControllerListsTest, WithoutMiceBothListsAreEmptyAndEnabled) {
    // No device at all, and only the remote-desktop mouse, which is filtered out: both leave
    // nothing to list.
    for (auto names : {std::vector<std::string>{}, std::vector<std::string>{kRemoteDesktop}}) {
        state.DeviceNames = names;
        UseSaved(kGun, kGun);
        view = fake::View();
        config::optMultiGunRaw_Click(state, view);
        for (ListId id : {ListId::Player1Controllers, ListId::Player2Controllers}) {
            EXPECT_TRUE(view.Texts(id).empty());
            EXPECT_TRUE(view.list(id).enabled);
            // The saved kGun is not listed, so nothing is selected, and the lists stay enabled all
            // the same.
            EXPECT_EQ(-1, view.list(id).selection);
        }
    }
}

}  // namespace
