// The configuration tool's registry reading over values of any type and size, with and without a
// terminating NUL, and its friendly names of any device name. Promises held: a value reads as its
// text (less one terminating NUL), as "&h" and its bytes for a number, or as the default; a device
// name without three "#" parts has no friendly name; every key opened is closed.
#include "device_names.h"
#include "fuzz_registry.h"
#include "registry.h"

namespace {

const char kDefault[] = "(default)";

// What GetRegistryValue must give for a value that the registry stores as it was written.
std::string Expected(const std::string& path, const fake::Registry::Value* value) {
    if (!config::IsValidKeyPath(path) || value == nullptr) return kDefault;
    const std::vector<BYTE>& data = value->data;
    if (data.empty() || data.size() > 1024) return kDefault;
    if (value->type == REG_SZ) {
        const size_t length = data.back() == 0 ? data.size() - 1 : data.size();
        return std::string(data.begin(), data.begin() + length);
    }
    if (value->type == REG_DWORD) {
        static const char kDigits[] = "0123456789ABCDEF";
        std::string text = "&h";
        for (size_t i = data.size(); i > 0; --i) {
            text += kDigits[data[i - 1] >> 4];
            text += kDigits[data[i - 1] & 0x0F];
        }
        return text;
    }
    return kDefault;
}

std::string DeviceName(fuzz::Input& in) {
    if (in.Below(4) == 0) return in.CText(64);
    static const char* const kClasses[] = {"\\\\?\\HID", "\\\\?\\USB", "HID", "\\\\?\\hid", ""};
    std::string name = kClasses[in.Below(5)];
    const uint32_t parts = in.Below(5);
    for (uint32_t i = 0; i < parts; ++i) name += "#" + in.CText(12);
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::CrashOnFakeFailure();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fake::ResetConfigPlatform();
    fuzz::Input in(data, size);
    const std::string deviceName = DeviceName(in);
    fake::Registry registry;
    fuzz::FillRegistry(in, registry, {deviceName});
    registry.Install(fake::configPlatform());
    const bool misbehaving = in.left() > 0 && in.Bool();
    if (misbehaving) fuzz::MisbehaveRegistry(in, fake::configPlatform());

    const std::optional<std::string> friendly = config::GetDeviceFriendlyName(deviceName);
    FUZZ_CHECK(friendly.has_value() == (config::SplitText(deviceName, '#').size() >= 3));

    std::vector<std::string> paths = fuzz::KeyPathsFor(deviceName);
    paths.push_back(in.CText(40));
    for (const std::string& path : paths) {
        config::GetRegistrySubkeys(HKEY_LOCAL_MACHINE, path);
        config::GetRegistryValueNames(HKEY_LOCAL_MACHINE, path);
        for (const char* name : {"ParentIdPrefix", "DeviceDesc", "LocationInformation"}) {
            const std::string read = config::GetRegistryValue(HKEY_LOCAL_MACHINE, path, name, kDefault);
            if (misbehaving) continue;
            const std::string expected = Expected(path, registry.FindValue(path, name));
            if (read != expected) {
                std::fprintf(stderr, "[%s] %s: read \"%s\", expected \"%s\"\n", path.c_str(), name,
                             read.c_str(), expected.c_str());
            }
            FUZZ_CHECK(read == expected);
        }
    }
    FUZZ_CHECK(config::IsValidKeyPath(""));
    FUZZ_CHECK(registry.openHandles() == 0);
    return 0;
}
