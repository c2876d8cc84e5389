// The Linux pointer devices offered under Wine: which are listed, the text each is shown by, and
// the controller lists that hold them beside the Raw Input mice.
#include "config_test.h"
#include "linux_input_devices.h"

using config::ListId;

namespace {

// Modaliases as the kernel writes them: key codes in hex after "k".
const char kGunModalias[] = "input:b0003v1234p5678e0111-e0,1,2,3,4,k110,111,112,r8,a0,1,m4,lsfw\n";
// This mouse and the gun both list k110 among their keys, so both event nodes count as pointers.
// The keyboard and the pad do not list it.
const char kMouseModalias[] = "input:b0003v046Dp C077e0111-e0,1,2,4,k110,111,112,113,114,r0,1,6,8,B,C,am4,lsfw\n";
const char kKeyboardModalias[] = "input:b0003v1A2Cp0E24e0110-e0,1,4,11,14,k71,72,73,74,ram4,l0,1,2,sfw\n";
// 0110 where the ids stand, and no left button among the keys.
const char kPadModalias[] = "input:b0003v0110p0110e0110-e0,1,3,k130,131,13A,ra0,1,mlsfw\n";

// Links in these two folders are listed ahead of the bare event nodes.
const char kById[] = "/dev/input/by-id/";
const char kByPath[] = "/dev/input/by-path/";

// Adds /dev/input/eventN with its sysfs modalias and name. A null argument leaves that file
// absent, as for a device whose sysfs entry or name cannot be read.
void AddEventNode(fake::LinuxFiles& files, int number, const char* modalias, const char* name) {
    const std::string node = "event" + std::to_string(number);
    files.AddDevice("/dev/input/" + node);
    const std::string sys = "/sys/class/input/" + node + "/device/";
    if (modalias) files.AddFile(sys + "modalias", modalias);
    if (name) files.AddFile(sys + "name", name);
}

class LinuxDevicesTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        files.Install(fakes());
    }
    fake::LinuxFiles files;
};

TEST_F(LinuxDevicesTest, ListsTheEventLinksOfPointersAndTheEventNodesWithALeftButton) {
    // Every link leads to the gun's event node: only its name keeps it out, or lets it in.
    for (const char* link : {"usb-Lumtrax_Test_Gun_2-event-mouse", "usb-Lumtrax_Test_Gun_1-event-mouse",
                             "usb-Lumtrax_Test_Gun_1-mouse",        // the mouse-protocol node
                             "usb-Some_Keyboard-event-kbd", "usb-Pad-event-joystick",
                             "usb-Odd Name-event-mouse",            // a name that the shim refuses
                             // Names that Wine would open as a serial or parallel port.
                             "usb-Gun:LPT1.x-event-mouse", "com1.Gun-event-mouse"}) {
        // All eight names lead to event10, so only the name decides. Just Gun_1 and Gun_2 pass:
        // the others end otherwise, hold a space, or hold a port name, as the comments mark.
        files.AddLink(kById + std::string(link), "../event10");
    }
    // Of these, only the first is listed. The second ends in -mouse, the third holds AUX., a port
    // name, and the fourth ends in -event-kbd.
    for (const char* link : {"pci-0000:00:14.0-usb-0:2:1.0-event-mouse", "pci-0000:00:14.0-usb-0:2:1.0-mouse",
                             "pci-0000:00:14.0-usb-0:2:1.0:AUX.-event-mouse",
                             "platform-i8042-serio-0-event-kbd"}) {
        files.AddLink(kByPath + std::string(link), "../event10");
    }
    AddEventNode(files, 10, kGunModalias, "Lumtrax Test Gun\n");
    AddEventNode(files, 2, kMouseModalias, "Mouse\n");
    AddEventNode(files, 3, kKeyboardModalias, "Keyboard\n");
    // With no modalias, event4 cannot be judged and is left out.
    AddEventNode(files, 4, nullptr, "Gone\n");  // its sysfs entry cannot be read
    // The pad's 0110 appears only in its ids and never among its keys, so it is left out: only the
    // key list decides.
    AddEventNode(files, 5, kPadModalias, "Pad\n");
    // Nodes that are not named eventN are never listed.
    for (const char* node : {"/dev/input/mouse0", "/dev/input/mice", "/dev/input/js0"}) files.AddDevice(node);

    // Order: by-id links in name order (Gun_1 before Gun_2, though they were added the other way
    // round), then by-path links, then event nodes by number. So event2 comes before event10,
    // although "event10" sorts first as text.
    EXPECT_EQ((std::vector<std::string>{
                  "/dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse",
                  "/dev/input/by-id/usb-Lumtrax_Test_Gun_2-event-mouse",
                  "/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse",
                  "/dev/input/event2",
                  "/dev/input/event10",
              }),
              config::ListLinuxPointerDevices());
    EXPECT_EQ(0, files.openHandles());
}

// A link is listed by where it leads, not by its name, and found without opening it: a link named
// as an event link may lead to a mouse-protocol node, which delivers no event records, or to any
// other file.
TEST_F(LinuxDevicesTest, ALinkIsListedOnlyWhenItLeadsToTheEventNodeOfAPointer) {
    struct Case {
        const char* link;
        const char* target;
        bool listed;
    };
    const Case cases[] = {
        {"usb-Gun-event-mouse", "../event5", true},
        {"usb-Absolute-event-mouse", "/dev/input/event5", true},
        {"usb-Gun-if01-event-mouse", "../mouse3", false},
        {"usb-Serial-event-mouse", "/dev/ttyS0", false},
        {"usb-Gone-event-mouse", "../event9", false},     // leads to nothing
        {"usb-Keyboard-event-mouse", "../event3", false},  // no left button
        {"usb-Input-event-mouse", "..", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // Each case gets its own fake, installed over the fixture's, so one case's link cannot
        // show up in the next.
        fake::LinuxFiles own;
        own.Install(fakes());
        AddEventNode(own, 5, kGunModalias, "Lumtrax Test Gun\n");
        AddEventNode(own, 3, kKeyboardModalias, "Keyboard\n");
        own.AddDevice("/dev/input/mouse3");
        own.AddDevice("/dev/ttyS0");
        own.AddLink(kById + std::string(c.link), c.target);
        std::vector<std::string> expected;
        if (c.listed) expected.push_back(kById + std::string(c.link));
        // event5 is a pointer's event node, so it is listed in every case.
        expected.push_back("/dev/input/event5");
        EXPECT_EQ(expected, config::ListLinuxPointerDevices());
        // Only sysfs files are read: no device, and no link.
        for (const std::string& path : own.filesOpened()) EXPECT_EQ(0u, path.rfind("Z:\\sys\\", 0)) << path;
        EXPECT_EQ(0, own.openHandles());
    }
}

TEST_F(LinuxDevicesTest, FoldersThatAreMissingListNothing) {
    // With no files at all, the missing /dev/input folders give an empty list rather than an
    // error.
    EXPECT_TRUE(config::ListLinuxPointerDevices().empty());
    AddEventNode(files, 1, kGunModalias, "Gun\n");  // no by-id or by-path folder
    EXPECT_EQ((std::vector<std::string>{"/dev/input/event1"}), config::ListLinuxPointerDevices());
    EXPECT_EQ(0, files.openHandles());
}

TEST_F(LinuxDevicesTest, EachDeviceIsShownByAReadableNameThatKeepsItsPortOrNode) {
    AddEventNode(files, 5, kGunModalias, "Lumtrax Test Gun\n");
    AddEventNode(files, 8, kGunModalias, "Lumtrax Test Gun\n");  // a second gun of the model
    AddEventNode(files, 6, kGunModalias, " Lumtrax\tGun \xc3\xa9 \n");
    AddEventNode(files, 7, kGunModalias, nullptr);
    AddEventNode(files, 9, kGunModalias, "\n");
    struct Case {
        const char* path;
        const char* text;
    };
    // A by-id link is shown by its name without usb- and -event-mouse, with underscores turned to
    // spaces. A by-path link keeps the rest of its name. An event node shows its sysfs name, with
    // the node in brackets. event6's tab becomes a space, its outer spaces go, and each of its two
    // bytes above ASCII shows as ?. A missing or blank name gives "Input device".
    const Case cases[] = {
        {"/dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse", "Lumtrax Test Gun 1 (by-id)"},
        {"/dev/input/by-id/usb-Lumtrax_Test_Gun_1-if02-event-mouse", "Lumtrax Test Gun 1-if02 (by-id)"},
        {"/dev/input/by-id/Gun-event-mouse", "Gun (by-id)"},
        {"/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse", "pci-0000:00:14.0-usb-0:2:1.0 (by-path)"},
        {"/dev/input/event5", "Lumtrax Test Gun (event5)"},
        {"/dev/input/event8", "Lumtrax Test Gun (event8)"},
        {"/dev/input/event6", "Lumtrax Gun ?? (event6)"},
        {"/dev/input/event7", "Input device (event7)"},
        {"/dev/input/event9", "Input device (event9)"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, config::LinuxInputDeviceText(c.path)) << c.path;
    EXPECT_EQ(0, files.openHandles());
}

const char kWineMouse[] = "\\\\?\\HID#VID_845E&PID_0001#0&0000&0&0#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
const char kGunById[] = "/dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse";
const char kGunByPath[] = "/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse";

// Fixture for the controller lists: one Wine HID mouse, named through its registry DeviceDesc, and
// one Linux gun, event4, reached by both a by-id and a by-path link.
class LinuxDeviceListsTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        registry.SetText("SYSTEM\\CurrentControlSet\\Enum\\HID\\VID_845E&PID_0001\\0&0000&0&0", "DeviceDesc",
                         "Wine HID device");
        devices = {{kWineMouse}};
        // Marks the fakes as running under Wine, so the Linux devices are listed.
        linuxFiles.wine = true;
        linuxFiles.AddLink(kGunById, "../event4");
        linuxFiles.AddLink(kGunByPath, "../event4");
        AddEventNode(linuxFiles, 4, kGunModalias, "Lumtrax Test Gun\n");
    }
    void StartWith(const std::string& player1, const std::string& player2) {
        // Only Player1Device and Player2Device vary between cases; the rest of the profile stays
        // fixed.
        profile = fake::Profile("[General]\nUseConfig=Gallery\nMultiGun=raw\nPlayer1Device=" + player1 +
                                "\nPlayer2Device=" + player2 + "\n[Gallery]\n");
        Start();
    }
    // Maps the list's selection to a device name through the entry's data, an index into
    // state.DeviceNames. No selection gives an empty string.
    std::string Selected(ListId id) {
        const auto& list = view.list(id);
        if (list.selection < 0) return std::string();
        return state.DeviceNames.at(static_cast<std::size_t>(list.entries.at(list.selection).data));
    }
};

TEST_F(LinuxDeviceListsTest, UnderWineTheListsOfferTheLinuxPointersBesideWinesMouse) {
    StartWith("", "");
    for (ListId id : {ListId::Player1Controllers, ListId::Player2Controllers}) {
        // The shown order differs from DeviceNames' order (the Wine mouse comes first there and
        // event4 last), so entries find their device through their data index, not their position.
        EXPECT_EQ((std::vector<std::string>{"Lumtrax Test Gun (event4)", "Lumtrax Test Gun 1 (by-id)",
                                            "pci-0000:00:14.0-usb-0:2:1.0 (by-path)", "Wine HID device"}),
                  view.Texts(id));
    }
    EXPECT_EQ((std::vector<std::string>{kWineMouse, kGunById, kGunByPath, "/dev/input/event4"}), state.DeviceNames);
    EXPECT_EQ(0, linuxFiles.openHandles());
}

TEST_F(LinuxDeviceListsTest, ASavedPathIsSelectedAndAnAbsentOneIsNot) {
    struct Case {
        std::string player1, player2;
        std::string selected1, selected2;
    };
    // A saved path is selected only when it is among the listed devices. An unplugged Gun_2 link,
    // a mouse-protocol node and an absent event9 leave nothing selected.
    const Case cases[] = {
        {kGunById, kGunByPath, kGunById, kGunByPath},
        {"/dev/input/event4", kWineMouse, "/dev/input/event4", kWineMouse},
        {"/dev/input/by-id/usb-Lumtrax_Test_Gun_2-event-mouse", kGunById, "", kGunById},  // unplugged
        {"/dev/input/mouse0", "/dev/input/event9", "", ""},  // refused by the shim; no such node
    };
    for (const Case& c : cases) {
        // View and state are rebuilt for each case so that a selection cannot carry over.
        view = fake::View();
        state = config::FrmMainState();
        StartWith(c.player1, c.player2);
        EXPECT_EQ(c.selected1, Selected(ListId::Player1Controllers)) << c.player1;
        EXPECT_EQ(c.selected2, Selected(ListId::Player2Controllers)) << c.player2;
    }
}

TEST_F(LinuxDeviceListsTest, ChoosingALinuxDeviceSavesItsPath) {
    StartWith("", "");
    // These indices count the shown entries, not the entries of DeviceNames.
    view.list(ListId::Player1Controllers).selection = 1;  // "Lumtrax Test Gun 1 (by-id)"
    view.list(ListId::Player2Controllers).selection = 0;  // "Lumtrax Test Gun (event4)"
    config::cmdOk_Click(state, view);
    // The two device paths are the third and fourth profile writes of the OK click, for players 1
    // and 2.
    EXPECT_EQ(fake::Profile::Write({"General", "Player1Device", kGunById}), profile.writes.at(2));
    EXPECT_EQ(fake::Profile::Write({"General", "Player2Device", "/dev/input/event4"}), profile.writes.at(3));
}

TEST_F(LinuxDeviceListsTest, OnWindowsNoLinuxFileIsLookedAt) {
    // Off Wine, the Linux folders are neither searched nor opened, and player 1's saved Linux path
    // is not among the choices.
    linuxFiles.wine = false;
    StartWith(kGunById, kWineMouse);
    EXPECT_EQ((std::vector<std::string>{"Wine HID device"}), view.Texts(ListId::Player1Controllers));
    EXPECT_EQ((std::vector<std::string>{kWineMouse}), state.DeviceNames);
    EXPECT_TRUE(linuxFiles.searches.empty());
    EXPECT_TRUE(linuxFiles.openings.empty());
}

}  // namespace
