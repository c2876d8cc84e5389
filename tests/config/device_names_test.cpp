/*
 * Tests config::GetDeviceFriendlyName, which turns a device interface name such as
 * \\?\HID#hardware id#instance#{class} into a display name read under
 * SYSTEM\CurrentControlSet\Enum. Each case builds a fresh fake::Registry, installs it into the
 * platform fakes, and checks both the name returned and that no key handle is left open. The cases
 * show the lookup order. For an HID device, the first USB key of the same hardware id whose
 * ParentIdPrefix begins the HID instance supplies the name; failing that, the device's own key
 * does. LocationInformation is preferred over DeviceDesc, both trimmed, and "Unknown Device" is
 * returned when no key exists. Names of fewer than three parts give no value.
 */
#include <functional>
#include <optional>

#include "config_test.h"
#include "device_names.h"

namespace {

const char kEnum[] = "SYSTEM\\CurrentControlSet\\Enum\\";

struct FriendlyNameCase {
    const char* what;
    std::string deviceName;
    std::function<void(fake::Registry&)> setUp;
    // nullopt means the text is not taken as a device path at all. Any string, including the
    // fallback "Unknown Device", means it is.
    std::optional<std::string> expected;
};

std::string Key(const std::string& rest) { return kEnum + rest; }

// A USB gun that made HID child 7&2a3b&0&0000, beside a sibling that made another child.
void UsbGunWithHidChild(fake::Registry& r) {
    // Serial1's prefix 6&1111&0 does not begin the child's instance 7&2a3b&0&0000, so its
    // DeviceDesc "Other gun" must not be returned; Serial2's prefix does begin it.
    r.SetText(Key("USB\\VID_045E&PID_0040\\Serial1"), "ParentIdPrefix", "6&1111&0");
    r.SetText(Key("USB\\VID_045E&PID_0040\\Serial1"), "DeviceDesc", "Other gun");
    r.SetText(Key("USB\\VID_045E&PID_0040\\Serial2"), "ParentIdPrefix", "7&2a3b&0");
    r.SetText(Key("USB\\VID_045E&PID_0040\\Serial2"), "DeviceDesc", "Quenwick USB Light Gun");
    // The HID child's own description, which must be passed over when a matching USB parent
    // exists.
    r.SetText(Key("HID\\VID_045E&PID_0040\\7&2a3b&0&0000"), "DeviceDesc", "HID-compliant mouse");
}

class DeviceNamesTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        registry.Install(fakes());
    }
    fake::Registry registry;
};

TEST_F(DeviceNamesTest, NamesComeFromTheDeviceKeyOrItsUsbParent) {
    const std::string hidGun = "\\\\?\\HID#VID_045E&PID_0040#7&2a3b&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
    const FriendlyNameCase cases[] = {
        {"HID device named by its USB parent", hidGun, UsbGunWithHidChild, "Quenwick USB Light Gun"},
        {"no parent has the prefix: the HID key itself",
         "\\\\?\\HID#VID_045E&PID_0040#8&9999&0&0000#{x}",
         [](fake::Registry& r) {
             UsbGunWithHidChild(r);
             // The instance 8&9999&0&0000 begins with no ParentIdPrefix, so the HID key's own
             // DeviceDesc is returned.
             r.SetText(Key("HID\\VID_045E&PID_0040\\8&9999&0&0000"), "DeviceDesc", "HID-compliant mouse");
         },
         "HID-compliant mouse"},
        {"the prefix must match in letter case too", "\\\\?\\HID#VID_045E&PID_0040#7&2A3B&0&0000#{x}",
         [](fake::Registry& r) {
             UsbGunWithHidChild(r);
             // Upper-case 2A3B does not match the parent's 2a3b, so the prefix search finds
             // nothing and the HID key is read.
             r.SetText(Key("HID\\VID_045E&PID_0040\\7&2A3B&0&0000"), "DeviceDesc", "HID key");
         },
         "HID key"},
        {"class \"hid\" in lower case reads its own key", "\\\\?\\hid#VID_045E&PID_0040#7&2a3b&0&0000#{x}",
         UsbGunWithHidChild, "HID-compliant mouse"},
        {"the Wine mouse", "\\\\?\\HID#VID_845E&PID_0001#0&0000&0&0#{378de44c-56ef-11d1-bc8c-00a0c91405dd}",
         [](fake::Registry& r) { r.SetText(Key("HID\\VID_845E&PID_0001\\0&0000&0&0"), "DeviceDesc", "Wine HID device"); },
         "Wine HID device"},
        {"location wins over description, both trimmed", "\\\\?\\ACPI#PNP0F13#4&1&0#{x}",
         [](fake::Registry& r) {
             r.SetText(Key("ACPI\\PNP0F13\\4&1&0"), "DeviceDesc", "PS/2 mouse");
             // The location is returned over the description, with its surrounding spaces trimmed.
             r.SetText(Key("ACPI\\PNP0F13\\4&1&0"), "LocationInformation", "  Player 1 gun  ");
         },
         "Player 1 gun"},
        {"location of spaces only: the description", "\\\\?\\ACPI#PNP0F13#4&1&0#{x}",
         [](fake::Registry& r) {
             r.SetText(Key("ACPI\\PNP0F13\\4&1&0"), "DeviceDesc", "  PS/2 mouse ");
             // A location of spaces only is empty once trimmed, so the trimmed description is
             // returned instead.
             r.SetText(Key("ACPI\\PNP0F13\\4&1&0"), "LocationInformation", "   ");
         },
         "PS/2 mouse"},
        {"no key at all", "\\\\?\\ACPI#PNP0F13#4&1&0#{x}", [](fake::Registry&) {}, "Unknown Device"},
        {"a class part without a backslash is the class", "ACPI#PNP0F13#4&1&0",
         [](fake::Registry& r) { r.SetText(Key("ACPI\\PNP0F13\\4&1&0"), "DeviceDesc", "PS/2 mouse"); },
         "PS/2 mouse"},
        {"three parts are enough", "\\\\?\\ACPI#PNP0F13#4&1&0",
         [](fake::Registry& r) { r.SetText(Key("ACPI\\PNP0F13\\4&1&0"), "DeviceDesc", "PS/2 mouse"); },
         "PS/2 mouse"},
        {"two parts", "\\\\?\\HID#VID_845E&PID_0001", [](fake::Registry&) {}, std::nullopt},
        {"one part", "mouse", [](fake::Registry&) {}, std::nullopt},
        {"empty name", "", [](fake::Registry&) {}, std::nullopt},
    };
    for (const FriendlyNameCase& c : cases) {
        // A fresh registry per case, installed again, so keys from one case's setUp are not seen
        // by the next.
        registry = fake::Registry();
        registry.Install(fakes());
        c.setUp(registry);
        EXPECT_EQ(c.expected, config::GetDeviceFriendlyName(c.deviceName)) << c.what;
        // Every key opened must be closed again, including on the paths that return early or give
        // the fallback.
        EXPECT_EQ(0, registry.openHandles()) << c.what;
    }
}

TEST_F(DeviceNamesTest, AnEmptyHardwareIdReadsNoKeyAndGivesTheDefaultDescription) {
    // Keys that a doubled backslash would reach on a lenient registry must not be read.
    registry.SetText(Key("USB"), "ParentIdPrefix", "0");
    registry.SetText(Key("HID"), "DeviceDesc", "Must not be read");
    EXPECT_EQ(std::optional<std::string>("Unknown Device"),
              config::GetDeviceFriendlyName("\\\\?\\HID##0&0000&0&0#{x}"));
    // No key at all is opened, yet the result is still the fallback name rather than nullopt.
    EXPECT_TRUE(registry.opened.empty());
}

TEST_F(DeviceNamesTest, TheUsbParentsAreSearchedInRegistryOrderAndTheSearchStopsAtTheFirstMatch) {
    UsbGunWithHidChild(registry);
    registry.SetText(Key("USB\\VID_045E&PID_0040\\Serial3"), "ParentIdPrefix", "7&2a3b&0");
    registry.SetText(Key("USB\\VID_045E&PID_0040\\Serial3"), "DeviceDesc", "Later twin");
    EXPECT_EQ(std::optional<std::string>("Quenwick USB Light Gun"),
              config::GetDeviceFriendlyName("\\\\?\\HID#VID_045E&PID_0040#7&2a3b&0&0000#{x}"));
    // The hardware-id key is opened to walk its subkeys, then Serial1 (no match) and Serial2
    // (match), with Serial2 opened twice more for its two values. Serial3 matches too but is never
    // opened.
    EXPECT_EQ((std::vector<std::string>{
                  Key("USB\\VID_045E&PID_0040"),
                  Key("USB\\VID_045E&PID_0040\\Serial1"),
                  Key("USB\\VID_045E&PID_0040\\Serial2"),
                  Key("USB\\VID_045E&PID_0040\\Serial2"),  // DeviceDesc
                  Key("USB\\VID_045E&PID_0040\\Serial2"),  // LocationInformation
              }),
              registry.opened);
}

}  // namespace
