// The mice that Windows (or Wine) reports through Raw Input, found the way the shim finds each
// player's gun at start-up and named the way MorvaneConfig lists them.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device_names.h"
#include "game_profile.h"
#include "gun_devices.h"
#include "raw_input_report.h"
#include "shim_state.h"
#include "text.h"

namespace {

constexpr size_t kNameCapacity = 1000;  // the shim's room for a device name from the profile

template <typename Function>
void Bind(Function& slot, HMODULE module, const char* name) {
    slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// The shim's look-up functions, bound as its start-up binds them.
void BindRawInput() {
    HMODULE user32 = ::LoadLibraryA("user32.dll");
    if (!user32) return;
    Bind(realLibrary.GetRawInputDeviceList, user32, "GetRawInputDeviceList");
    Bind(realLibrary.GetRawInputDeviceInfoA, user32, "GetRawInputDeviceInfoA");
}

bool CollectMouse(void* mice, const RAWINPUTDEVICELIST& entry, const char* name) {
    if (entry.dwType == RIM_TYPEMOUSE)
        static_cast<std::vector<std::string>*>(mice)->push_back(name);
    return false;
}

// What MorvaneConfig's lists show for the device, or why it offers none.
std::string Shown(const std::string& name) {
    if (config::ContainsIgnoringCase(name, "RDP_MOU")) {
        return "MorvaneConfig does not offer it (the remote-desktop mouse)";
    }
    const std::optional<std::string> friendly = config::GetDeviceFriendlyName(name);
    if (!friendly) return "MorvaneConfig does not offer it (its name has no three # parts)";
    return "MorvaneConfig shows \"" + *friendly + "\"";
}

}  // namespace

void PrintRawInputMice() {
    BindRawInput();
    if (!realLibrary.GetRawInputDeviceList || !realLibrary.GetRawInputDeviceInfoA) {
        std::printf("devices: this system has no Raw Input, so raw mode finds no gun\n");
        return;
    }
    std::vector<std::string> mice;
    WalkRawInputDevices(CollectMouse, &mice);
    std::printf("devices: %u Raw Input mouse%s present\n", static_cast<unsigned>(mice.size()),
                mice.size() == 1 ? "" : "s");
    for (const std::string& name : mice) {
        std::printf("  \"%s\"\n      %s\n", name.c_str(), Shown(name).c_str());
    }
}

std::string DescribeRawInputGun(int player, const char* saved) {
    if (FindRawInputDevice(saved)) return "\"" + std::string(saved) + "\" is present (" + Shown(saved) + ")";
    char text[2 * kNameCapacity + 400];
    DescribeMissingGun(player, saved, text, sizeof text);
    return text;
}
