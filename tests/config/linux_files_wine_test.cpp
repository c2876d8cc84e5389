// Linux's files through Wine's Z: drive: a gun is opened as the shim opens it, and the answer
// tells a missing device from one that this user may not read.
#include "config_test.h"
#include "linux_files.h"

namespace {

class WineFilesTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        files.Install(fakes());
    }
    fake::LinuxFiles files;
};

TEST_F(WineFilesTest, OpeningAGunTellsReadableMissingAndDeniedApart) {
    using config::DeviceAccess;
    files.AddDevice("/dev/input/event3");
    files.AddDevice("/dev/input/event4", ERROR_ACCESS_DENIED);
    files.AddDevice("/dev/input/by-id/usb-Gun-event-mouse", ERROR_FILE_NOT_FOUND);  // a link to nothing
    files.AddDevice("/dev/input/event5", 31);  // ERROR_GEN_FAILURE
    struct Case {
        const char* path;
        const char* winePath;
        DeviceAccess access;
        unsigned long error;
    };
    const Case cases[] = {
        {"/dev/input/event3", "Z:\\dev\\input\\event3", DeviceAccess::kReadable, 0},
        {"/dev/input/event4", "Z:\\dev\\input\\event4", DeviceAccess::kDenied, ERROR_ACCESS_DENIED},
        {"/dev/input/by-id/usb-Gun-event-mouse", "Z:\\dev\\input\\by-id\\usb-Gun-event-mouse",
         DeviceAccess::kMissing, ERROR_FILE_NOT_FOUND},
        {"/dev/input/event9", "Z:\\dev\\input\\event9", DeviceAccess::kMissing, ERROR_FILE_NOT_FOUND},
        {"/dev/input/by-path/pci-0-event-mouse", "Z:\\dev\\input\\by-path\\pci-0-event-mouse",
         DeviceAccess::kMissing, ERROR_PATH_NOT_FOUND},  // no by-path folder at all
        {"/dev/input/event5", "Z:\\dev\\input\\event5", DeviceAccess::kFailed, 31},
    };
    for (const Case& c : cases) {
        files.openings.clear();
        const config::DeviceOpening opening = config::OpenLinuxInputDevice(c.path);
        EXPECT_EQ(c.access, opening.access) << c.path;
        EXPECT_EQ(c.error, opening.error) << c.path;
        ASSERT_EQ(1u, files.openings.size()) << c.path;
        const fake::LinuxFiles::Opening& o = files.openings[0];
        EXPECT_EQ(c.winePath, o.path);
        EXPECT_EQ(static_cast<DWORD>(GENERIC_READ), o.access);
        EXPECT_EQ(static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE), o.share);
        EXPECT_EQ(static_cast<DWORD>(OPEN_EXISTING), o.disposition);
        EXPECT_EQ(static_cast<DWORD>(FILE_FLAG_OVERLAPPED), o.flags);
        EXPECT_EQ(0, files.openHandles()) << c.path;  // an opened gun is closed again
    }
}

// A link is followed by listing folders only: Wine lists a link with the index of the file that it
// leads to. Nothing that a link leads to is opened, whatever it is.
TEST_F(WineFilesTest, ALinkIsFollowedToTheNodeOfDevInputThatItLeadsToWithoutOpeningIt) {
    using config::LinkEnd;
    files.AddDevice("/dev/input/event5");
    files.AddDevice("/dev/input/mouse3");
    files.AddDevice("/dev/ttyS0");
    const std::string byId = "/dev/input/by-id/";
    files.AddLink(byId + "usb-Gun-event-mouse", "../event5");
    files.AddLink(byId + "usb-Gun-if01-event-mouse", "../mouse3");
    files.AddLink(byId + "usb-Absolute-event-mouse", "/dev/input/event5");
    files.AddLink(byId + "usb-Chain-event-mouse", "usb-Gun-event-mouse");
    files.AddLink(byId + "usb-Serial-event-mouse", "/dev/ttyS0");
    files.AddLink(byId + "usb-Folder-event-mouse", "..");
    files.AddLink(byId + "usb-Gone-event-mouse", "../event9");  // the gun is unplugged
    files.AddDevice(byId + "usb-Node-event-mouse");             // a node in the folder, no link
    struct Case {
        std::string path;
        LinkEnd end;
        const char* node;
    };
    const Case cases[] = {
        {byId + "usb-Gun-event-mouse", LinkEnd::kInputNode, "/dev/input/event5"},
        {byId + "usb-Absolute-event-mouse", LinkEnd::kInputNode, "/dev/input/event5"},
        {byId + "usb-Chain-event-mouse", LinkEnd::kInputNode, "/dev/input/event5"},
        {byId + "usb-Gun-if01-event-mouse", LinkEnd::kInputNode, "/dev/input/mouse3"},
        {byId + "usb-Serial-event-mouse", LinkEnd::kElsewhere, ""},
        {byId + "usb-Folder-event-mouse", LinkEnd::kElsewhere, ""},
        {byId + "usb-Node-event-mouse", LinkEnd::kElsewhere, ""},
        {byId + "usb-Gone-event-mouse", LinkEnd::kMissing, ""},
        {byId + "usb-None-event-mouse", LinkEnd::kMissing, ""},
        {"/dev/input/by-path/pci-0-event-mouse", LinkEnd::kMissing, ""},  // no by-path folder at all
        // Not links that the shim opens: nothing is looked at.
        {"/dev/input/event5", LinkEnd::kElsewhere, ""},
        {byId + "COM1.x-event-mouse", LinkEnd::kElsewhere, ""},
    };
    for (const Case& c : cases) {
        files.openings.clear();
        const config::LinkTarget target = config::FollowInputLink(c.path);
        EXPECT_EQ(c.end, target.end) << c.path;
        EXPECT_EQ(c.node, target.node) << c.path;
        EXPECT_EQ(std::vector<std::string>{}, files.filesOpened()) << c.path;
        EXPECT_EQ(0, files.openHandles()) << c.path;
    }
}

TEST_F(WineFilesTest, AFileIsReadWholeAcrossShortReadsAndUpTo4KiB) {
    files.AddFile("/sys/class/input/event3/device/name", "Lumtrax Test Gun\n");
    files.AddFile("/sys/class/input/event3/device/big", std::string(5000, 'x'));
    EXPECT_EQ("Lumtrax Test Gun\n", config::ReadLinuxFile("/sys/class/input/event3/device/name"));
    EXPECT_EQ(std::string(4096, 'x'), config::ReadLinuxFile("/sys/class/input/event3/device/big"));
    EXPECT_EQ(std::nullopt, config::ReadLinuxFile("/sys/class/input/event3/device/none"));
    EXPECT_EQ(0, files.openHandles());
}

TEST_F(WineFilesTest, WineIsKnownByNtdllsExport) {
    EXPECT_TRUE(config::SeesLinuxFiles());
    files.wine = false;
    EXPECT_FALSE(config::SeesLinuxFiles());
}

}  // namespace
