/*
 * Builds a readable name for a Raw Input device from its key under the registry's Enum tree. The
 * "#" parts of the name give the class, hardware id and instance id. A HID instance made by a USB
 * device is read from that parent's key.
 */
#include "device_names.h"

#include <vector>

#include "registry.h"
#include "text.h"

namespace config {

namespace {
const char kEnumPath[] = "SYSTEM\\CurrentControlSet\\Enum\\";
}

std::optional<std::string> GetDeviceFriendlyName(const std::string& strDeviceName) {
    const std::vector<std::string> parts = SplitText(strDeviceName, '#');
    if (parts.size() < 3) return std::nullopt;

    // The class is the text after the last backslash: "\\?\HID" gives "HID".
    const auto lastBackslash = parts[0].rfind('\\');
    std::string deviceClass =
        lastBackslash == std::string::npos ? parts[0] : parts[0].substr(lastBackslash + 1);
    const std::string& hardwareId = parts[1];
    std::string instanceId = parts[2];

    // A HID device made by a USB device carries the parent's name; the parent's key says which
    // child instance it made through its ParentIdPrefix.
    if (deviceClass == "HID") {
        const std::string usbPath = std::string(kEnumPath) + "USB\\" + hardwareId;
        for (const std::string& subkey : GetRegistrySubkeys(HKEY_LOCAL_MACHINE, usbPath)) {
            const std::string prefix =
                GetRegistryValue(HKEY_LOCAL_MACHINE, usbPath + "\\" + subkey, "ParentIdPrefix");
            // Only an exact match counts, and the first matching subkey wins; without one, the HID
            // key itself is read.
            if (prefix + "&0000" == instanceId) {
                deviceClass = "USB";
                instanceId = subkey;
                break;
            }
        }
    }

    const std::string devicePath =
        std::string(kEnumPath) + deviceClass + "\\" + hardwareId + "\\" + instanceId;
    const std::string description =
        TrimSpaces(GetRegistryValue(HKEY_LOCAL_MACHINE, devicePath, "DeviceDesc", "Unknown Device"));
    const std::string location =
        TrimSpaces(GetRegistryValue(HKEY_LOCAL_MACHINE, devicePath, "LocationInformation"));
    // TrimSpaces makes a LocationInformation of only spaces empty, so DeviceDesc is returned then.
    return location.empty() ? description : location;
}

}  // namespace config
