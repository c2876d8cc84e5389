// The device report: the devices present, then each player's saved gun, told by the kind of name
// that PlayerNDevice holds.
#include "device_report.h"

#include <cstdio>
#include <cstring>

#include "linux_device_report.h"
#include "linux_files.h"
#include "linux_input_names.h"
#include "platform.h"
#include "raw_input_report.h"

namespace {
constexpr size_t kNameCapacity = 1000;  // the shim's room for a device name from the profile
}

// Prints the Raw Input mice first, then the Linux pointer devices only where Linux files can be
// seen; with a null iniPath it stops after these lists.
void PrintDeviceReport(const char* iniPath) {
    PrintRawInputMice();
    const bool seesLinux = config::SeesLinuxFiles();
    if (seesLinux) PrintLinuxPointerDevices();
    if (!iniPath) return;

    char multiGun[256];
    platform::GetPrivateProfileStringA("General", "MultiGun", "switch", multiGun, sizeof multiGun,
                                       iniPath);
    // MultiGun defaults to "switch" when absent, so only an explicit "raw" counts; the players'
    // lines are still printed otherwise, each with a note appended.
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
        // A name classified as a Raw Input name gets the Raw Input description; every other kind,
        // refused paths included, goes to the Linux description, which also explains refusals.
        const std::string line = ClassifyDeviceName(saved).kind == DeviceNameKind::kRawInput
                                     ? DescribeRawInputGun(player, saved)
                                     : DescribeLinuxGun(player, saved, seesLinux);
        std::printf("player %d: %s%s\n", player, line.c_str(),
                    raw ? "" : "; MultiGun is not \"raw\", so the shim does not use it");
        // The node and code lines need Linux files, so without them each player gets only the one
        // line above.
        if (!seesLinux) continue;
        char codes[2][kNameCapacity];
        // Formats that take the player's number below: codes[0] receives the trigger value and
        // codes[1] the reload value, each empty when its key is absent.
        const char* const keys[2] = {"Player%dTriggerCode", "Player%dReloadCode"};
        for (int which = 0; which < 2; ++which) {
            std::snprintf(key, sizeof key, keys[which], player);
            platform::GetPrivateProfileStringA("General", key, "", codes[which], sizeof codes[which],
                                               iniPath);
        }
        for (const std::string& nodeLine : DescribeLinuxGunNodesOf(player, saved, codes[0], codes[1])) {
            std::printf("  %s\n", nodeLine.c_str());
        }
    }
}
