// The mice that Windows (or Wine) reports through Raw Input, found the way the shim finds each
// player's gun at start-up and named the way MorvaneConfig lists them.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device_names.h"
#include "device_report.h"
#include "game_profile.h"
#include "gun_devices.h"
#include "platform.h"
#include "shim_state.h"
#include "text.h"

namespace {

constexpr size_t kNameCapacity = 1000;  // the shim's room for a device name from the profile

// The result of GetProcAddress is cast through a plain function pointer type, so this is a cast
// between function pointer types; an export that is not found leaves the slot null.
template <typename Function>
void Bind(Function& slot, HMODULE module, const char* name) {
    slot = reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

// The shim's look-up functions, bound as its start-up binds them.
void BindRawInput() {
    // The library is never freed, so the bound pointers stay usable for the rest of the run; if it
    // fails to load, the slots are left as they were.
    HMODULE user32 = ::LoadLibraryA("user32.dll");
    if (!user32) return;
    Bind(realLibrary.GetRawInputDeviceList, user32, "GetRawInputDeviceList");
    Bind(realLibrary.GetRawInputDeviceInfoA, user32, "GetRawInputDeviceInfoA");
}

// The callback given to WalkRawInputDevices: mice is the vector passed as its context, and only
// entries of mouse type are kept.
bool CollectMouse(void* mice, const RAWINPUTDEVICELIST& entry, const char* name) {
    if (entry.dwType == RIM_TYPEMOUSE)
        static_cast<std::vector<std::string>*>(mice)->push_back(name);
    return false;
}

// What MorvaneConfig's lists show for the device, or why it offers none.
std::string Shown(const std::string& name) {
    // A case-insensitive match, so any spelling of RDP_MOU inside the name gets this answer.
    if (config::ContainsIgnoringCase(name, "RDP_MOU")) {
        return "MorvaneConfig does not offer it (the remote-desktop mouse)";
    }
    const std::optional<std::string> friendly = config::GetDeviceFriendlyName(name);
    if (!friendly) return "MorvaneConfig does not offer it (its name has no three # parts)";
    return "MorvaneConfig shows \"" + *friendly + "\"";
}

}  // namespace

// Null: this build has no reason to give for not seeing devices.
const char* WhyNoDevices() { return nullptr; }

void PrintDeviceReport(const char* iniPath) {
    BindRawInput();
    // Both functions must bind; if either is missing, the report stops before any list or player
    // line.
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
    if (!iniPath) return;

    char multiGun[256];
    platform::GetPrivateProfileStringA("General", "MultiGun", "switch", multiGun, sizeof multiGun,
                                       iniPath);
    const bool raw = std::strcmp(multiGun, "raw") == 0;
    for (int player = 1; player <= 2; ++player) {
        char key[32];
        std::snprintf(key, sizeof key, "Player%dDevice", player);
        char saved[kNameCapacity];
        platform::GetPrivateProfileStringA("General", key, "", saved, sizeof saved, iniPath);
        if (saved[0] == '\0') {
            std::printf("player %d: no device saved (%s is empty)\n", player, key);
            continue;
        }
        // Appended to each player's line whether the gun is found or not.
        const char* unused = raw ? "" : "; MultiGun is not \"raw\", so the shim does not use it";
        // When the saved name is among the present devices, it is printed with MorvaneConfig's
        // text; otherwise DescribeMissingGun writes the explanation into text.
        if (FindRawInputDevice(saved)) {
            std::printf("player %d: \"%s\" is present (%s)%s\n", player, saved,
                        Shown(saved).c_str(), unused);
            continue;
        }
        // Room for two device names of the shim's capacity plus the words around them.
        char text[2 * kNameCapacity + 400];
        DescribeMissingGun(player, saved, text, sizeof text);
        std::printf("player %d: %s%s\n", player, text, unused);
    }
}
