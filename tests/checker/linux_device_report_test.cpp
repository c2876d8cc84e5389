// What the checker says of a gun saved by a Unix path: the shim's refusal, or whether the device
// is there and readable, with the fix for a device that this user may not read.
#include <gtest/gtest.h>

#include "config_test.h"
#include "linux_abs_ranges.h"
#include "linux_device_paths.h"
#include "linux_device_report.h"
#include "linux_gun_nodes.h"
#include "linux_input_names.h"

// The kernel's ranges, as morvane-check asks for them: only the arcade gun's mouse node answers,
// with a Y declared reversed (as a driver may declare it).
bool ReadAbsoluteRanges(const std::string& node, AbsAxisRange& x, AbsAxisRange& y) {
    if (node != "/dev/input/event20") return false;
    x = {-32768, 32767};
    y = {32767, -32768};
    return true;
}

namespace {

class LinuxGunReportTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        files.Install(fakes());
        files.AddDevice("/dev/input/event3");
        files.AddFile("/sys/class/input/event3/device/modalias", "input:b0003v1234p5678e0111-e0,1,2,3,4,k110,r8,a0,1\n");
        files.AddLink("/dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse", "../event3");
        files.AddDevice("/dev/input/event4", ERROR_ACCESS_DENIED);
        files.AddDevice("/dev/input/event5", 31);
        files.AddDevice("/dev/input/event6");  // no pointer: not listed, still openable
    }
    // The devices opened (their Win32 paths), not the folders listed nor the sysfs files read.
    std::vector<std::string> DevicesOpened() const {
        std::vector<std::string> devices;
        for (const std::string& path : files.filesOpened()) {
            if (path.rfind("Z:\\dev\\", 0) == 0) devices.push_back(path);
        }
        return devices;
    }
    fake::LinuxFiles files;
};

TEST_F(LinuxGunReportTest, SaysWhetherTheSavedDeviceIsThereAndReadable) {
    struct Case {
        const char* saved;
        bool seesLinux;
        const char* line;
        const char* opened;  // the one device opened, if any: a refused path, and any path on Windows,
                             // is never opened, and a link is not (the node that it leads to is)
    };
    const Case cases[] = {
        {"/dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse", true,
         "\"/dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse\" is present and readable (MorvaneConfig "
         "shows \"Lumtrax Test Gun 1 (by-id)\")",
         "Z:\\dev\\input\\event3"},
        {"/dev/input/event6", true,
         "\"/dev/input/event6\" is present and readable (MorvaneConfig does not list it: no pointer with a "
         "left button)",
         "Z:\\dev\\input\\event6"},
        {"/dev/input/event4", true,
         "player 2's gun gets no input: \"/dev/input/event4\" is present but cannot be read: access denied "
         "(this user has no read permission on the device); see README: the udev rule for light guns",
         "Z:\\dev\\input\\event4"},
        {"/dev/input/by-id/usb-Lumtrax_Test_Gun_2-event-mouse", true,
         "player 2's gun gets no input: its device is not present "
         "(Player2Device=\"/dev/input/by-id/usb-Lumtrax_Test_Gun_2-event-mouse\"); plug the gun in, or "
         "choose another in MorvaneConfig.exe",
         nullptr},
        {"/dev/input/event5", true,
         "player 2's gun gets no input: \"/dev/input/event5\" cannot be opened (system error 31)",
         "Z:\\dev\\input\\event5"},
        {"/dev/input/by-id/../../../etc/passwd", true,
         "player 2's gun gets no input: Player2Device \"/dev/input/by-id/../../../etc/passwd\" is not a "
         "link directly below /dev/input/by-id or /dev/input/by-path, so the shim does not open it",
         nullptr},
        {"/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse:COM1", true,
         "player 2's gun gets no input: Player2Device "
         "\"/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse:COM1\" names a DOS device (CON, NUL, "
         "AUX, PRN, COM1-9, LPT1-9), which Wine would open in place of the file, so the shim does not open it",
         nullptr},
        {"/dev/input/mouse0", false,
         "player 2's gun gets no input: Player2Device \"/dev/input/mouse0\" is neither /dev/input/eventN "
         "nor a link below /dev/input/by-id or /dev/input/by-path, so the shim does not open it",
         nullptr},
        {"/dev/input/event6", false,
         "player 2's gun gets no input: \"/dev/input/event6\" is a Linux input device, which the shim "
         "opens only under Wine",
         nullptr},
    };
    for (const Case& c : cases) {
        files.openings.clear();
        EXPECT_EQ(c.line, DescribeLinuxGun(2, c.saved, c.seesLinux)) << c.saved;
        EXPECT_EQ(c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}, DevicesOpened())
            << c.saved;
        EXPECT_EQ(0, files.openHandles()) << c.saved;
    }
}

// A saved link is followed before anything is opened, as the shim follows it: a link that leads to
// no event node is refused with where it leads, one that leads to nothing is a gun not present, and
// only the event node that a link leads to is opened (its readability is that node's), never the
// link, which may lead to any file.
TEST_F(LinuxGunReportTest, ASavedLinkIsJudgedByTheNodeThatItLeadsTo) {
    const std::string byId = "/dev/input/by-id/";
    files.AddDevice("/dev/input/mouse3");
    files.AddDevice("/dev/ttyS0");
    files.AddLink(byId + "usb-Gun-if01-event-mouse", "../mouse3");
    files.AddLink(byId + "usb-Serial-event-mouse", "/dev/ttyS0");
    files.AddLink(byId + "usb-Gone-event-mouse", "../event9");
    files.AddLink(byId + "usb-Denied-event-mouse", "../event4");
    files.AddLink(byId + "usb-Plain-event-mouse", "../event6");
    struct Case {
        std::string saved;
        std::string line;
        const char* opened;  // the one device opened, if any
    };
    const std::string who = "player 1's gun gets no input: ";
    const Case cases[] = {
        {byId + "usb-Gun-if01-event-mouse",
         who + "its link \"" + byId + "usb-Gun-if01-event-mouse\" leads to /dev/input/mouse3, which is not an "
               "event node; the shim reads only event nodes and does not open it",
         nullptr},
        {byId + "usb-Serial-event-mouse",
         who + "its link \"" + byId + "usb-Serial-event-mouse\" leads to no node of /dev/input, so to no event "
               "node; the shim reads only event nodes and does not open it",
         nullptr},
        {byId + "usb-Gone-event-mouse",
         who + "its device is not present (Player1Device=\"" + byId +
             "usb-Gone-event-mouse\"); plug the gun in, or choose another in MorvaneConfig.exe",
         nullptr},
        {byId + "usb-Denied-event-mouse",
         who + "\"" + byId + "usb-Denied-event-mouse\" is present but cannot be read: access denied (this user has "
               "no read permission on the device); see README: the udev rule for light guns",
         "Z:\\dev\\input\\event4"},
        {byId + "usb-Plain-event-mouse",
         "\"" + byId + "usb-Plain-event-mouse\" is present and readable (MorvaneConfig does not list it: no "
         "pointer with a left button)",
         "Z:\\dev\\input\\event6"},
    };
    for (const Case& c : cases) {
        files.openings.clear();
        EXPECT_EQ(c.line, DescribeLinuxGun(1, c.saved, true)) << c.saved;
        EXPECT_EQ(c.opened ? std::vector<std::string>{c.opened} : std::vector<std::string>{}, DevicesOpened())
            << c.saved;
        EXPECT_EQ(0, files.openHandles()) << c.saved;
    }
}

// A sysfs capability bitmap: 64-bit words, the highest first.
TEST(LinuxGunNodesTest, ACapabilityBitmapGivesItsCodes) {
    const struct {
        const char* text;
        std::vector<uint16_t> codes;
    } cases[] = {
        {"3\n", {0, 1}},
        {"0", {}},
        {"1f0000 0 0 0 0\n", {0x110, 0x111, 0x112, 0x113, 0x114}},
        {"300000000 0 0 0 0", {0x120, 0x121}},
        {"8000000000000000 40000002", {1, 30, 127}},
        {"", {}},
        {"12 zz", {}},
        {"10000000000000000", {}},  // more than a word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CodesOfBitmap(c.text), c.codes);
    }
}

// A gun's nodes as the shim finds them: those of the named node's HID device, never another
// device's or a node without a HID device; each with its codes, and the profile's codes found on
// them, or said to be missing.
class LinuxGunNodesReportTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        files.Install(fakes());
        // An arcade gun: its mouse (20) and joystick (21) nodes; another HID device's node (22);
        // a uinput node (23).
        Node(20, "/sys/devices/hid/0003:D209:1601.0001", "Arcade Gun Mouse", "3", "70000 0 0 0 0");
        Node(21, "/sys/devices/hid/0003:D209:1601.0001", "Arcade Gun Joystick", "0", "300000000 0 0 0 0");
        Node(22, "/sys/devices/hid/0003:D209:1601.0002", "Arcade Gun Mouse", "3", "70000 0 0 0 0");
        Node(23, "", "Uinput Gun", "3", "300000000 0 0 0 0");
    }
    void Node(int number, const std::string& hid, const std::string& name, const char* abs, const char* keys) {
        const std::string sysfs = "/sys/class/input/event" + std::to_string(number) + "/device";
        files.AddDevice("/dev/input/event" + std::to_string(number));
        files.AddFile(sysfs + "/name", name + "\n");
        files.AddFile(sysfs + "/capabilities/abs", std::string(abs) + "\n");
        files.AddFile(sysfs + "/capabilities/key", std::string(keys) + "\n");
        if (hid.empty()) return;
        // The fake follows a link only as a whole path: the descriptor is put at the link's path as
        // well as in the device that the link leads to.
        files.AddFile(hid + "/report_descriptor", "\x05\x01\x09\x02");
        files.AddFile(sysfs + "/device/report_descriptor", "\x05\x01\x09\x02");
        files.AddLink(sysfs + "/device", hid);
    }
    fake::LinuxFiles files;
};

TEST_F(LinuxGunNodesReportTest, TheGunsNodesAndWhereItsCodesAre) {
    const std::vector<std::string> arcade = {
        "player 1's gun has 2 event nodes:",
        "  /dev/input/event20 (named) \"Arcade Gun Mouse\": absolute X and Y; BTN_LEFT BTN_RIGHT BTN_MIDDLE",
        "    its ranges: X -32768..32767, Y 32767..-32768; to map them onto the game's picture (left, top, right, "
        "bottom): Player1Calibration=-32768,32767,32767,-32768",
        "  /dev/input/event21 \"Arcade Gun Joystick\": BTN_TRIGGER BTN_THUMB",
    };
    const std::vector<std::string> uinput = {
        "player 1's gun has 1 event node (no other node of a HID device):",
        "  /dev/input/event23 (named) \"Uinput Gun\": absolute X and Y; BTN_TRIGGER BTN_THUMB",
    };
    const struct {
        const char* name;
        const char* saved;
        const char* trigger;
        const char* reload;
        std::vector<std::string> nodes;
        std::vector<std::string> codes;
    } cases[] = {
        {"no codes given", "/dev/input/event20", "", "", arcade,
         {"player 1's trigger BTN_LEFT (the default): on /dev/input/event20",
          "player 1's reload BTN_RIGHT (the default): on /dev/input/event20"}},
        {"the reload on the joystick", "/dev/input/event20", "", "BTN_THUMB", arcade,
         {"player 1's trigger BTN_LEFT (the default): on /dev/input/event20",
          "player 1's reload BTN_THUMB (Player1ReloadCode): on /dev/input/event21"}},
        {"a code on no node", "/dev/input/event20", "btn_side", "0x121", arcade,
         {"player 1's trigger BTN_SIDE (Player1TriggerCode): on no node of the gun, so the gun never presses "
          "it: give Player1TriggerCode the code of the gun's trigger button",
          "player 1's reload BTN_THUMB (Player1ReloadCode): on /dev/input/event21"}},
        {"an unknown code", "/dev/input/event20", "BTN_FIRE", "", arcade,
         {"player 1's trigger BTN_LEFT: Player1TriggerCode=BTN_FIRE is no Linux key or button code (a kernel "
          "name such as BTN_TRIGGER, or a number), so the shim takes BTN_LEFT",
          "player 1's reload BTN_RIGHT (the default): on /dev/input/event20"}},
        {"a gun without a HID device", "/dev/input/event23", "BTN_TRIGGER", "BTN_THUMB", uinput,
         {"player 1's trigger BTN_TRIGGER (Player1TriggerCode): on /dev/input/event23",
          "player 1's reload BTN_THUMB (Player1ReloadCode): on /dev/input/event23"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> expected = c.nodes;
        expected.insert(expected.end(), c.codes.begin(), c.codes.end());
        EXPECT_EQ(DescribeLinuxGunNodesOf(1, c.saved, c.trigger, c.reload), expected);
        EXPECT_EQ(0, files.openHandles());
    }
}

// The trigger's code on another node only, with no code given: the shim would not read that node.
TEST_F(LinuxGunNodesReportTest, ACodeOnAnotherNodeThatTheShimWouldNotRead) {
    files.AddFile("/sys/class/input/event20/device/capabilities/key", "20000 0 0 0 0\n");  // BTN_RIGHT only
    files.AddFile("/sys/class/input/event21/device/capabilities/key", "300010000 0 0 0 0\n");  // + BTN_LEFT
    const std::vector<std::string> lines = DescribeLinuxGunNodesOf(1, "/dev/input/event20", "", "");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.end()[-2],
              "player 1's trigger BTN_LEFT (the default): on /dev/input/event21 only, another node of the gun, "
              "which the shim reads only when the profile gives Player1TriggerCode or Player1ReloadCode: add "
              "Player1TriggerCode=BTN_LEFT");
}

// Nothing is said of a gun that is refused, away or not readable: its one line says why.
TEST_F(LinuxGunNodesReportTest, NothingForAGunThatCannotBeRead) {
    files.AddDevice("/dev/input/event24", ERROR_ACCESS_DENIED);
    for (const char* saved : {"/dev/input/event24", "/dev/input/event30", "/dev/input/mouse0", "\\\\?\\HID#x"}) {
        SCOPED_TRACE(saved);
        EXPECT_TRUE(DescribeLinuxGunNodesOf(1, saved, "", "BTN_THUMB").empty());
    }
}

// MorvaneConfig keeps its own copy of the shim's rules for Linux device names: both must answer
// alike, or the tool would offer a gun that the shim refuses.
TEST(LinuxDeviceNamesTest, TheToolAndTheShimAcceptTheSameNames) {
    const char* const names[] = {
        "/dev/input/event0", "/dev/input/event12345", "/dev/input/event123456", "/dev/input/event",
        "/dev/input/event3x", "/dev/input/mouse0", "/dev/input/", "/dev/input/by-id/",
        "/dev/input/by-id/..", "/dev/input/by-id/../../etc/passwd", "/dev/input/by-uuid/x-event-mouse",
        "/dev/input/by-id/usb-Gun-event-mouse", "/dev/input/by-id/usb-Gun-mouse",
        "/dev/input/by-id/usb Gun-event-mouse", "/dev/input/by-id/usb-Gun*-event-mouse",
        "/dev/input/by-id/usb-Gun\\-event-mouse", "/dev/input/by-id/usb-Gun\xc3\xa9-event-mouse",
        "/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse",
        "/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse.",
        "/dev/input/by-id/COM1.x-event-mouse", "/dev/input/by-id/x-event-mouse:lpt9",
        "/dev/input/by-id/x-event-mouse:Nul.y", "/dev/input/by-id/COM0.x-event-mouse",
        "/dev/input/by-id/telecom1-event-mouse", "/dev/input/by-id/x:y.COM1-event-mouse", "Z:\\dev\\input\\event3",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const bool opened = ClassifyDeviceName(name).kind == DeviceNameKind::kLinuxInput;
        EXPECT_EQ(opened, config::IsOpenedInputDevice(name));
        EXPECT_EQ(ClassifyDeviceName(name).kind != DeviceNameKind::kRawInput, config::IsUnixPath(name));
        EXPECT_EQ(EventNumberOfInputDevice(name), config::EventNodeNumber(name));
        char winePath[260];
        WinePathOfInputDevice(name, winePath, sizeof winePath);
        EXPECT_EQ(winePath, config::WinePathOfDevice(name));
    }
}

}  // namespace
