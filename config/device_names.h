// Readable names of Raw Input devices, from the registry's device keys.
#pragma once

#include <optional>
#include <string>

namespace config {

// The display name of a Raw Input device name such as
// "\\?\HID#VID_045E&PID_0040#6&1d2c3b4a&0&0000#{378de44c-...}": the device key's
// LocationInformation when it holds more than spaces, else its DeviceDesc ("Unknown Device" when
// missing). A HID device whose USB parent is found (its ParentIdPrefix + "&0000" is the instance
// id) is named from the parent's key. Nothing when the name has fewer than three "#" parts.
std::optional<std::string> GetDeviceFriendlyName(const std::string& strDeviceName);

}  // namespace config
