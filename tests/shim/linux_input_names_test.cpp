// Which device names the shim opens as Linux input devices, and the Win32 paths it opens them by.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "linux_input_names.h"

namespace {

struct NameRow {
    const char* name;
    DeviceNameKind kind;
    const char* winePath;  // for kLinuxInput
    int32_t eventNumber;
};

constexpr auto kRaw = DeviceNameKind::kRawInput;
constexpr auto kLinux = DeviceNameKind::kLinuxInput;
constexpr auto kRefused = DeviceNameKind::kRefusedPath;

const NameRow kNames[] = {
    // Raw Input names and other values that are not Unix paths keep their old meaning.
    {R"(\\?\HID#VID_845E&PID_0001#0&0000&0&0#{378de44c-56ef-11d1-bc8c-00a0c91405dd})", kRaw,
     nullptr, -1},
    {"", kRaw, nullptr, -1},
    {"dev/input/event3", kRaw, nullptr, -1},
    {"Z:\\dev\\input\\event3", kRaw, nullptr, -1},
    // The three forms.
    {"/dev/input/event0", kLinux, "Z:\\dev\\input\\event0", 0},
    {"/dev/input/event17", kLinux, "Z:\\dev\\input\\event17", 17},
    {"/dev/input/by-id/usb-Ultimarc_AimTrak_Lightgun-if02-event-mouse", kLinux,
     "Z:\\dev\\input\\by-id\\usb-Ultimarc_AimTrak_Lightgun-if02-event-mouse", -1},
    {"/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse", kLinux,
     "Z:\\dev\\input\\by-path\\pci-0000:00:14.0-usb-0:2:1.0-event-mouse", -1},
    // Anything else under a slash is refused: the profile picks no file to open.
    {"/dev/input/event", kRefused, nullptr, -1},
    {"/dev/input/event3x", kRefused, nullptr, -1},
    {"/dev/input/event-1", kRefused, nullptr, -1},
    {"/dev/input/event123456", kRefused, nullptr, -1},
    {"/dev/input/event3/", kRefused, nullptr, -1},
    {"/dev/input/mice", kRefused, nullptr, -1},
    {"/dev/input/mouse0", kRefused, nullptr, -1},
    {"/dev/input/js0", kRefused, nullptr, -1},
    {"/dev/input/", kRefused, nullptr, -1},
    {"/dev/input/by-id/", kRefused, nullptr, -1},
    {"/dev/input/by-id/..", kRefused, nullptr, -1},
    {"/dev/input/by-path/.", kRefused, nullptr, -1},
    {"/dev/input/by-id/../../../etc/passwd", kRefused, nullptr, -1},
    {"/dev/input/by-id/x-event-mouse/../../../../etc/shadow", kRefused, nullptr, -1},
    {"/dev/input/by-path/../by-id/usb-Gun-event-mouse", kRefused, nullptr, -1},
    {"/dev/input/../sda", kRefused, nullptr, -1},
    {"/dev/input/by-id/usb-Gun-event-mouse\\..\\..\\x", kRefused, nullptr, -1},
    {"/dev/input/by-id/usb Gun-event-mouse", kRefused, nullptr, -1},
    {"/dev/input/by-id/usb-Gun-event-mouse?", kRefused, nullptr, -1},
    {"/dev/input/by-id/usb-Gun-event-mouse*", kRefused, nullptr, -1},
    {"/dev/input/by-id/usb-Gun\x7f-event-mouse", kRefused, nullptr, -1},
    {"/dev/input/by-id/usb-Gun\xc3\xa9-event-mouse", kRefused, nullptr, -1},
    // udev's link to the mouse-protocol node, which delivers no event records.
    {"/dev/input/by-id/usb-Ultimarc_AimTrak_Lightgun-if02-mouse", kRefused, nullptr, -1},
    {"/dev/input/by-uuid/usb-Gun-event-mouse", kRefused, nullptr, -1},
    {"/dev/input//by-id/usb-Gun-event-mouse", kRefused, nullptr, -1},
    {"/dev/hidraw0", kRefused, nullptr, -1},
    {"/dev/mem", kRefused, nullptr, -1},
    {"/home/player/.ssh/id_rsa", kRefused, nullptr, -1},
    {"/DEV/INPUT/event3", kRefused, nullptr, -1},
};

TEST(LinuxInputNamesTest, ClassifiesDeviceNamesAndMapsThemOntoWinesDrive) {
    for (const NameRow& row : kNames) {
        SCOPED_TRACE(row.name);
        const DeviceNameClass named = ClassifyDeviceName(row.name);
        EXPECT_EQ(named.kind, row.kind);
        // A refusal says why; nothing else does.
        EXPECT_EQ(named.refusal != nullptr, row.kind == kRefused);
        char path[260];
        std::memset(path, 'x', sizeof path);
        EXPECT_EQ(WinePathOfInputDevice(row.name, path, sizeof path), row.winePath != nullptr);
        EXPECT_STREQ(path, row.winePath != nullptr ? row.winePath : "");
        EXPECT_EQ(EventNumberOfInputDevice(row.name), row.eventNumber);
    }
}

// Wine opens a last component that is a DOS device name as the device (COM1 is the serial port),
// whether it stands alone, before a '.' or after a ':', in any case; and it drops trailing dots.
// by-path names hold ':' and '.' of their own, and "com1" inside a word is no device.
struct LinkRow {
    const char* link;  // below /dev/input/by-id/
    bool accepted;
};

const LinkRow kLinks[] = {
    {"CON.x-event-mouse", false},
    {"NUL.x-event-mouse", false},
    {"AUX.x-event-mouse", false},
    {"PRN.x-event-mouse", false},
    {"COM1.x-event-mouse", false},
    {"COM9.x-event-mouse", false},
    {"LPT1.x-event-mouse", false},
    {"LPT9.x-event-mouse", false},
    {"x-event-mouse:CON", false},
    {"x-event-mouse:NUL", false},
    {"x-event-mouse:AUX", false},
    {"x-event-mouse:PRN", false},
    {"x-event-mouse:COM1", false},
    {"x-event-mouse:COM9", false},
    {"x-event-mouse:LPT1", false},
    {"x-event-mouse:LPT9", false},
    {"x-event-mouse:com1.y", false},
    {"a.b-event-mouse:Lpt9", false},
    {"x:COM1.y-event-mouse", false},
    {"x-event-mouse:nul:", false},
    {"x-event-mouse:nUl.", false},
    {"cOm1.x-event-mouse", false},
    {"Con.x-event-mouse", false},
    {"x-event-mouse.", false},
    {"x-event-mouse..", false},
    {"pci-0000:00:14.0-usb-0:2:1.0-event-mouse.", false},
    // No device: the name is a part of a word, an extension, or no device number.
    {"telecom1-event-mouse", true},
    {"usb-COM1_Gun-event-mouse", true},
    {"x-event-mouse.COM1", true},
    {"x-event-mouse:COM1x", true},
    {"x-event-mouse:XCOM1", true},
    {"x:y.COM1-event-mouse", true},
    {"COM0.x-event-mouse", true},
    {"x-event-mouse:LPT0", true},
    {"x-event-mouse:COM10", true},
    {"CONSOLE.x-event-mouse", true},
    {"pci-0000:00:14.0-usb-0:2:1.0-event-mouse", true},
    {"platform-i8042-serio-1-event-mouse", true},
    {"pci-0000:00:1d.0-usb-0:1.2:1.1-event-mouse", true},
};

TEST(LinuxInputNamesTest, RefusesLinksThatWineWouldOpenAsADosDeviceOrAnotherName) {
    for (const char* folder : {"/dev/input/by-id/", "/dev/input/by-path/"}) {
        for (const LinkRow& row : kLinks) {
            const std::string name = std::string(folder) + row.link;
            SCOPED_TRACE(name);
            const DeviceNameClass named = ClassifyDeviceName(name.c_str());
            EXPECT_EQ(named.kind, row.accepted ? kLinux : kRefused);
            char path[260];
            EXPECT_EQ(WinePathOfInputDevice(name.c_str(), path, sizeof path), row.accepted);
        }
    }
    // Each refusal says which rule the name breaks.
    EXPECT_NE(std::strstr(ClassifyDeviceName("/dev/input/by-id/x-event-mouse:COM1").refusal,
                          "DOS device"),
              nullptr);
    EXPECT_NE(std::strstr(ClassifyDeviceName("/dev/input/by-id/x-event-mouse.").refusal, "\".\""),
              nullptr);
}

TEST(LinuxInputNamesTest, NullIsNoPath) {
    EXPECT_EQ(ClassifyDeviceName(nullptr).kind, kRaw);
}

TEST(LinuxInputNamesTest, PathsThatDoNotFitTheBufferAreNotWrittenInPart) {
    const char* device = "/dev/input/event12";  // Z:\dev\input\event12: 20 characters
    char path[21];
    std::memset(path, 'x', sizeof path);
    EXPECT_FALSE(WinePathOfInputDevice(device, path, 20));
    EXPECT_STREQ(path, "");
    EXPECT_TRUE(WinePathOfInputDevice(device, path, 21));
    EXPECT_STREQ(path, "Z:\\dev\\input\\event12");
    EXPECT_FALSE(WinePathOfInputDevice(device, path, 0));

    char descriptor[64];
    EXPECT_TRUE(WinePathOfReportDescriptor(12, descriptor, sizeof descriptor));
    EXPECT_STREQ(descriptor, "Z:\\sys\\class\\input\\event12\\device\\device\\report_descriptor");
    char tooSmall[40];
    EXPECT_FALSE(WinePathOfReportDescriptor(12, tooSmall, sizeof tooSmall));
    EXPECT_STREQ(tooSmall, "");
}

}  // namespace
