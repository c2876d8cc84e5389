// morvane-check on Linux follows a gun's link with the system's own calls: where it leads, over a
// folder of the test's own that stands for /dev/input, with nothing opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "linux_link_posix.h"
#include "run_checker.h"

namespace {

TEST(LinuxLinkPosixTest, ALinkLeadsToANodeOfTheInputFolderOrElsewhereOrToNothing) {
    using config::LinkEnd;
    const TempFolder temp;
    const std::string input = temp.path() + "/input";
    const std::string byId = input + "/by-id/";
    ASSERT_EQ(0, mkdir(input.c_str(), 0700));
    ASSERT_EQ(0, mkdir((input + "/by-id").c_str(), 0700));
    // Plain files stand for the nodes: nothing is opened, so what they are does not count.
    for (const std::string& node : {input + "/event5", input + "/mouse3", temp.path() + "/ttyS0"}) {
        std::ofstream(node).put('x');
    }
    const struct {
        const char* name;
        std::string target;
    } links[] = {
        {"usb-Gun-event-mouse", "../event5"},
        {"usb-Absolute-event-mouse", input + "/event5"},
        {"usb-Chain-event-mouse", "usb-Gun-event-mouse"},
        {"usb-Gun-if01-event-mouse", "../mouse3"},
        {"usb-Serial-event-mouse", temp.path() + "/ttyS0"},
        {"usb-Folder-event-mouse", ".."},
        {"usb-Gone-event-mouse", "../event9"},
        {"usb-Loop-event-mouse", "usb-Loop-event-mouse"},
    };
    for (const auto& link : links) ASSERT_EQ(0, symlink(link.target.c_str(), (byId + link.name).c_str()));
    std::ofstream(byId + "usb-Node-event-mouse").put('x');  // in the folder, but no link
    struct Case {
        const char* name;
        LinkEnd end;
        std::string node;
    };
    const Case cases[] = {
        {"usb-Gun-event-mouse", LinkEnd::kInputNode, input + "/event5"},
        {"usb-Absolute-event-mouse", LinkEnd::kInputNode, input + "/event5"},
        {"usb-Chain-event-mouse", LinkEnd::kInputNode, input + "/event5"},
        {"usb-Gun-if01-event-mouse", LinkEnd::kInputNode, input + "/mouse3"},
        {"usb-Serial-event-mouse", LinkEnd::kElsewhere, ""},
        {"usb-Folder-event-mouse", LinkEnd::kElsewhere, ""},
        {"usb-Node-event-mouse", LinkEnd::kElsewhere, ""},
        {"usb-Loop-event-mouse", LinkEnd::kElsewhere, ""},
        {"usb-Gone-event-mouse", LinkEnd::kMissing, ""},
        {"usb-None-event-mouse", LinkEnd::kMissing, ""},
    };
    for (const Case& c : cases) {
        const config::LinkTarget target = checker::FollowLinkInto(input, byId + c.name);
        EXPECT_EQ(c.end, target.end) << c.name;
        EXPECT_EQ(c.node, target.node) << c.name;
    }
}

}  // namespace
