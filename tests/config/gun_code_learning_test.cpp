// Learning a gun's trigger and reload codes from the first press on any of its event nodes.
#include "config_test.h"
#include "fake_event_devices.h"
#include "gun_code_learning.h"

using config::LearnState;
using fake::EventRecord32;
using fake::EventRecord64;

namespace {

// Linux input event types and button codes as an event node's records carry them; LinuxKeyCodeText
// below confirms the names of 0x110 and 0x121.
constexpr uint16_t kEvSyn = 0, kEvKey = 1, kEvRel = 2, kEvAbs = 3;
constexpr uint16_t kBtnLeft = 0x110, kBtnRight = 0x111, kBtnTrigger = 0x120, kBtnThumb = 0x121;

// A sync record closes each report, so every helper below ends its records with one.
const std::string kSyn = EventRecord32(kEvSyn, 0, 0);
// A key record then a sync: value 1 is a press, 0 a release and 2 a repeat of a held key. The
// cases below show that only a value of 1 is learnt.
std::string Press(uint16_t code, int32_t value = 1) { return EventRecord32(kEvKey, code, value) + kSyn; }
// Two absolute-axis records (axis 0 at x, axis 1 at 100) and a sync: motion with no key, which
// never ends the learning.
std::string Aim(int32_t x) { return EventRecord32(kEvAbs, 0, x) + EventRecord32(kEvAbs, 1, 100) + kSyn; }

class LearnTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        // An arcade gun: its mouse (20) and joystick (21) nodes; another HID device's node (22).
        Node(20, "/sys/devices/hid/0003:D209:1601.0001");
        Node(21, "/sys/devices/hid/0003:D209:1601.0001");
        Node(22, "/sys/devices/hid/0003:D209:1601.0002");
        Install();
    }
    void Install() {
        files.Install(fakes());
        devices.Install(fakes());
    }
    // Makes /dev/input/eventN. With a non-empty hid, it also gives the node a sysfs device link to
    // that HID folder, and the nodes whose links reach the same folder are opened together as one
    // gun.
    void Node(int number, const std::string& hid) {
        const std::string node = "/dev/input/event" + std::to_string(number);
        files.AddDevice(node);
        if (!hid.empty()) {
            // The fake follows a link only as a whole path: the descriptor is at the link's path too.
            const std::string sysfs = "/sys/class/input/event" + std::to_string(number) + "/device";
            files.AddFile(hid + "/report_descriptor", "\x05\x01\x09\x02");
            files.AddFile(sysfs + "/device/report_descriptor", "\x05\x01\x09\x02");
            // This link ties nodes 20 and 21 together and keeps node 22, whose folder differs,
            // from ever being opened.
            files.AddLink(sysfs + "/device", hid);
        }
    }
    // Scripts the reads of one node: each Read gives the clock time in milliseconds at which it
    // completes, its bytes and, optionally, an error code.
    void Reads(int number, std::vector<fake::EventDevices::Read> reads) {
        devices.Add("/dev/input/event" + std::to_string(number), std::move(reads));
    }
    // Starts, then moves the clock on 50 ms at a time (the window's timer) until the learning ends.
    config::LearnResult Learn(const std::string& device) {
        // The clock restarts at 0 so that each script's times count from Start.
        devices.now = 0;
        config::LearnResult result = learning.Start(1, device);
        // The 60000 ms cap ends the loop even if the learning never leaves kWaiting, so a bad case
        // fails instead of hanging.
        while (result.state == LearnState::kWaiting && devices.now < 60000) {
            devices.now += 50;
            result = learning.Poll();
        }
        // Whatever the outcome, an ended learning holds no node, event or file handle.
        EXPECT_FALSE(learning.Active());
        EXPECT_EQ(0, devices.openNodes());
        EXPECT_EQ(0, devices.openEvents());
        EXPECT_EQ(0, files.openHandles());
        return result;
    }
    fake::LinuxFiles files;
    fake::EventDevices devices;
    config::GunCodeLearning learning;
};

TEST_F(LearnTest, TheFirstPressOnAnyNodeOfTheGunIsTheCode) {
    struct Case {
        const char* what;
        std::vector<fake::EventDevices::Read> named, sibling;
        uint16_t code;
        bool onNamedNode;
    };
    // Trace of the earlier of two presses: the sibling's thumb press completes at 200 ms and the
    // named node's left press at 700 ms, so the thumb code wins and onNamedNode is false. Motion,
    // relative moves, releases and repeats never count.
    const Case cases[] = {
        {"a press on the named node", {{300, Aim(5) + Press(kBtnRight)}}, {}, kBtnRight, true},
        {"a press on the joystick node", {{100, Aim(5)}, {900, Aim(6)}}, {{400, Press(kBtnThumb)}}, kBtnThumb, false},
        {"a release before the press",
         {{100, Press(kBtnLeft, 0)}, {200, EventRecord32(kEvRel, 0, 3) + Press(kBtnTrigger)}}, {}, kBtnTrigger, true},
        {"the repeats of a key held since before",
         {{100, Press(kBtnLeft, 2) + Press(kBtnLeft, 2)}, {150, Press(kBtnLeft, 0) + Press(kBtnRight)}}, {},
         kBtnRight, true},
        {"a press and its release in one read", {{100, Press(kBtnThumb) + Press(kBtnThumb, 0)}}, {}, kBtnThumb, true},
        {"the earlier of two nodes' presses", {{700, Press(kBtnLeft)}}, {{200, Press(kBtnTrigger)}}, kBtnTrigger,
         false},
        {"records of a 64-bit reader (WoW64)",
         {{100, EventRecord64(kEvKey, kBtnThumb, 1) + EventRecord64(kEvSyn, 0, 0)}}, {}, kBtnThumb, true},
        {"a code that the table does not name", {{100, Press(0x2C0)}}, {}, 0x2C0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case scripts both gun nodes afresh. Node 22 gets no script because it must stay
        // unopened.
        Reads(20, c.named);
        Reads(21, c.sibling);
        const config::LearnResult result = Learn("/dev/input/event20");
        EXPECT_EQ(LearnState::kLearnt, result.state) << result.message;
        EXPECT_EQ(c.code, result.code);
        EXPECT_EQ(c.onNamedNode, result.onNamedNode);
        // The gun's nodes, never another device's.
        EXPECT_EQ((std::vector<std::string>{"/dev/input/event20", "/dev/input/event21"}), devices.opened);
        // Cleared so that the next case's check sees only its own openings.
        devices.opened.clear();
    }
}

TEST_F(LearnTest, ACodeIsWrittenByItsKernelNameOrElseItsNumber) {
    EXPECT_EQ("BTN_THUMB", config::LinuxKeyCodeText(kBtnThumb));
    EXPECT_EQ("BTN_LEFT", config::LinuxKeyCodeText(kBtnLeft));
    // 0x2C0 has no name in the table, so its decimal value, 704, is written.
    EXPECT_EQ("704", config::LinuxKeyCodeText(0x2C0));
}

TEST_F(LearnTest, ALinkIsFollowedToItsEventNode) {
    // The relative target is resolved against /dev/input/by-id and reaches /dev/input/event20,
    // whose sibling event21 then holds the press.
    files.AddLink("/dev/input/by-id/usb-Arcade_Gun-event-mouse", "../event20");
    Reads(20, {});
    Reads(21, {{100, Press(kBtnThumb)}});
    const config::LearnResult result = Learn("/dev/input/by-id/usb-Arcade_Gun-event-mouse");
    EXPECT_EQ(LearnState::kLearnt, result.state) << result.message;
    EXPECT_EQ(kBtnThumb, result.code);
    EXPECT_EQ((std::vector<std::string>{"/dev/input/event20", "/dev/input/event21"}), devices.opened);
}

TEST_F(LearnTest, NothingPressedWithinTheLimitEndsTheLearning) {
    // The only press completes 100 ms after the limit, so polling ends first. The earlier release
    // and motion do not count.
    Reads(20, {{100, Aim(5) + Press(kBtnLeft, 0)}, {config::kLearnMilliseconds + 100, Press(kBtnLeft)}});
    Reads(21, {});
    const config::LearnResult result = Learn("/dev/input/event20");
    EXPECT_EQ(LearnState::kTimedOut, result.state);
    EXPECT_EQ("Nothing was pressed on player 1's gun within 10 seconds; its codes stay as they were.", result.message);
    // Polling steps 50 ms at a time, so the clock stops on the first step at or past the limit,
    // within 100 ms of it.
    EXPECT_GE(devices.now, config::kLearnMilliseconds);
    EXPECT_LT(devices.now, config::kLearnMilliseconds + 100);
}

TEST_F(LearnTest, AGunThatCannotBeReadSaysWhy) {
    struct Case {
        const char* what;
        std::string device;
        DWORD openError;        // of event20
        DWORD readError;        // of event21's first read
        std::string message;
    };
    const Case cases[] = {
        {"a read that fails", "/dev/input/event20", 0, ERROR_DEVICE_NOT_CONNECTED,
         "Player 1's gun (/dev/input/event20) can no longer be read (system error 1167): is it still plugged in?"},
        {"no access", "/dev/input/event20", ERROR_ACCESS_DENIED, 0,
         "Player 1's gun (/dev/input/event20) cannot be read: access denied (this user has no read permission on "
         "the device); see README: the udev rule for light guns."},
        {"another error", "/dev/input/event20", ERROR_GEN_FAILURE, 0,
         "Player 1's gun (/dev/input/event20) cannot be opened (system error 31)."},
        {"a node that is not there", "/dev/input/event30", 0, 0,
         "Player 1's gun (/dev/input/event30) is not plugged in."},
        {"a link that leads nowhere", "/dev/input/by-id/usb-Away-event-mouse", 0, 0,
         "Player 1's gun (/dev/input/by-id/usb-Away-event-mouse) is not plugged in."},
        {"a path that the shim does not open", "/dev/input/mouse0", 0, 0,
         "Player 1's gun is not read from a Linux input device."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every fake is rebuilt so that one case's open or read error cannot reach the next.
        fake::ResetConfigPlatform();
        files = fake::LinuxFiles();
        devices = fake::EventDevices();
        Node(20, "/sys/devices/hid/0003:D209:1601.0001");
        Node(21, "/sys/devices/hid/0003:D209:1601.0001");
        // Registers event20 again, this time with an error for its open.
        if (c.openError != 0) files.AddDevice("/dev/input/event20", c.openError);
        Install();
        Reads(20, {});
        // When readError is set, event21's read at 100 ms fails with it. The first case's message
        // shows that such a failure on the sibling is still reported under the name the caller
        // gave, event20.
        Reads(21, {{100, "", c.readError}});
        const config::LearnResult result = Learn(c.device);
        EXPECT_EQ(LearnState::kFailed, result.state);
        EXPECT_EQ(c.message, result.message);
    }
}

// Another node that cannot be opened is left out, as the shim leaves it out; and no more of the
// others are read than the shim reads.
TEST_F(LearnTest, TheOtherNodesReadAreThoseThatTheShimReads) {
    const std::string hid = "/sys/devices/hid/0003:D209:1601.0001";
    // Nodes 23 to 26 join the gun by sharing its HID folder.
    for (int number : {23, 24, 25, 26}) Node(number, hid);
    // event21's open is denied, so that node is skipped rather than failing the learning.
    files.AddDevice("/dev/input/event21", ERROR_ACCESS_DENIED);
    for (int number : {20, 21, 23, 24, 25, 26}) Reads(number, {});
    // event26 holds the only press, but only event20, 23, 24 and 25 are opened here, so the press
    // is never read and the learning times out.
    Reads(26, {{100, Press(kBtnThumb)}});
    const config::LearnResult result = Learn("/dev/input/event20");
    EXPECT_EQ(LearnState::kTimedOut, result.state);
    EXPECT_EQ((std::vector<std::string>{"/dev/input/event20", "/dev/input/event23", "/dev/input/event24",
                                        "/dev/input/event25"}),
              devices.opened);
}

// A read that does not end when cancelled is neither waited for without end nor closed under it:
// its node is kept, and the learning ends.
TEST_F(LearnTest, AReadThatDoesNotEndIsLeftAlone) {
    // The true flag gives event20 a read that does not end when cancelled.
    devices.Add("/dev/input/event20", {}, true);
    Reads(21, {});
    EXPECT_EQ(LearnState::kWaiting, learning.Start(1, "/dev/input/event20").state);
    learning.Cancel();
    EXPECT_FALSE(learning.Active());
    // Cancel returns without waiting, and one node stays open: the one under the unending read.
    EXPECT_EQ(1, devices.openNodes());
}

TEST_F(LearnTest, ACancelledLearningLetsGoOfItsReads) {
    Reads(20, {});
    Reads(21, {});
    EXPECT_EQ(LearnState::kWaiting, learning.Start(1, "/dev/input/event20").state);
    EXPECT_TRUE(learning.Active());
    // Both gun nodes are open while the learning waits.
    EXPECT_EQ(2, devices.openNodes());
    learning.Cancel();
    EXPECT_FALSE(learning.Active());
    EXPECT_EQ(0, devices.openNodes());
    EXPECT_EQ(0, devices.openEvents());
    // Once cancelled, Poll has nothing to wait for and reports kIdle.
    EXPECT_EQ(LearnState::kIdle, learning.Poll().state);
}

}  // namespace
