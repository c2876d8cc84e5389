// Which device names the shim opens as Linux input devices, and the Win32 paths it opens them by.
#include <gtest/gtest.h>

#include <cstring>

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
