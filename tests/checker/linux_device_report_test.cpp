// What the checker says of a gun saved by a Unix path: the shim's refusal, or whether the device
// is there and readable, with the fix for a device that this user may not read.
#include <gtest/gtest.h>

#include "config_test.h"
#include "linux_device_paths.h"
#include "linux_device_report.h"
#include "linux_input_names.h"

namespace {

class LinuxGunReportTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        files.Install(fakes());
        files.AddDevice("/dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse");
        files.AddDevice("/dev/input/event4", ERROR_ACCESS_DENIED);
        files.AddDevice("/dev/input/event5", 31);
        files.AddDevice("/dev/input/event6");  // no pointer: not listed, still openable
    }
    fake::LinuxFiles files;
};

TEST_F(LinuxGunReportTest, SaysWhetherTheSavedDeviceIsThereAndReadable) {
    struct Case {
        const char* saved;
        bool seesLinux;
        const char* line;
    };
    const Case cases[] = {
        {"/dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse", true,
         "\"/dev/input/by-id/usb-Lumtrax_Test_Gun_1-event-mouse\" is present and readable (MorvaneConfig "
         "shows \"Lumtrax Test Gun 1 (by-id)\")"},
        {"/dev/input/event6", true,
         "\"/dev/input/event6\" is present and readable (MorvaneConfig does not list it: no pointer with a "
         "left button)"},
        {"/dev/input/event4", true,
         "player 2's gun gets no input: \"/dev/input/event4\" is present but cannot be read: access denied "
         "(this user has no read permission on the device); see README: the udev rule for light guns"},
        {"/dev/input/by-id/usb-Lumtrax_Test_Gun_2-event-mouse", true,
         "player 2's gun gets no input: its device is not present "
         "(Player2Device=\"/dev/input/by-id/usb-Lumtrax_Test_Gun_2-event-mouse\"); plug the gun in, or "
         "choose another in MorvaneConfig.exe"},
        {"/dev/input/event5", true,
         "player 2's gun gets no input: \"/dev/input/event5\" cannot be opened (system error 31)"},
        {"/dev/input/by-id/../../../etc/passwd", true,
         "player 2's gun gets no input: Player2Device \"/dev/input/by-id/../../../etc/passwd\" is not a "
         "link directly below /dev/input/by-id or /dev/input/by-path, so the shim does not open it"},
        {"/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse:COM1", true,
         "player 2's gun gets no input: Player2Device "
         "\"/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse:COM1\" names a DOS device (CON, NUL, "
         "AUX, PRN, COM1-9, LPT1-9), which Wine would open in place of the file, so the shim does not open it"},
        {"/dev/input/mouse0", false,
         "player 2's gun gets no input: Player2Device \"/dev/input/mouse0\" is neither /dev/input/eventN "
         "nor a link below /dev/input/by-id or /dev/input/by-path, so the shim does not open it"},
        {"/dev/input/event6", false,
         "player 2's gun gets no input: \"/dev/input/event6\" is a Linux input device, which the shim "
         "opens only under Wine"},
    };
    for (const Case& c : cases) {
        files.openings.clear();
        EXPECT_EQ(c.line, DescribeLinuxGun(2, c.saved, c.seesLinux)) << c.saved;
        // A refused path, and any path on Windows, is never opened.
        const bool opens = c.seesLinux && ClassifyDeviceName(c.saved).kind == DeviceNameKind::kLinuxInput;
        EXPECT_EQ(opens, !files.openings.empty()) << c.saved;
        EXPECT_EQ(0, files.openHandles()) << c.saved;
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
