#include "linux_sibling_nodes.h"

#include <algorithm>
#include <optional>
#include <string>

#include "linux_device_paths.h"
#include "linux_files.h"

namespace config {

namespace {

// The HID device that event node N hangs from, as an identity; nothing for a node that is not HID
// (no report descriptor).
std::optional<std::string> HidDeviceOf(int number) {
    const std::string device = "/sys/class/input/event" + std::to_string(number) + "/device/device";
    const auto descriptor = ReadLinuxFile(device + "/report_descriptor");
    if (!descriptor || descriptor->empty()) return std::nullopt;
    return LinkedFileIdentity(device);
}

}  // namespace

std::vector<int> SiblingEventNodes(int named) {
    if (named < 0) return {};
    const auto device = HidDeviceOf(named);
    if (!device) return {};
    std::vector<int> others;
    for (const std::string& entry : ListLinuxFolder("/dev/input")) {
        const int number = EventNodeNumber("/dev/input/" + entry);
        if (number < 0 || number == named) continue;
        if (HidDeviceOf(number) == device) others.push_back(number);
    }
    std::sort(others.begin(), others.end());
    return others;
}

}  // namespace config
