#include "game_profile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gun_devices.h"
#include "linux_input_names.h"
#include "platform.h"
#include "profile_refusal.h"
#include "profile_values.h"
#include "shim_state.h"

constinit ProfileRefusal profileRefusal;

namespace {

constexpr char kProfileFileName[] = "\\Morvane.ini";
constexpr DWORD kNumberTextCapacity = 1000;  // numbers, decimals and device names

const char kGeneral[] = "General";
// Room for the key names of one section, when a refusal asks which keys are there.
constexpr DWORD kKeyListCapacity = 4096;

void ReadText(const char* section, const char* key, const char* fallback, char* field) {
    platform::GetPrivateProfileStringA(section, key, fallback, field, kTextCapacity,
                                       shimState.iniPath);
}

int32_t ReadNumber(const char* section, const char* key, const char* fallback) {
    char text[kNumberTextCapacity];
    platform::GetPrivateProfileStringA(section, key, fallback, text, sizeof text, shimState.iniPath);
    return ParseProfileNumber(text);
}

// A value that does not begin with a decimal number leaves *field as it was.
void ReadDecimal(const char* section, const char* key, const char* fallback, int32_t* field) {
    char text[kNumberTextCapacity];
    platform::GetPrivateProfileStringA(section, key, fallback, text, sizeof text, shimState.iniPath);
    ScanProfileDecimal(text, field);
}

// iniPath: the executable's folder and "\Morvane.ini". False when the executable's path is not
// known whole, or when the profile's path would not fit.
bool BuildIniPath() {
    char exePath[kPathCapacity];
    DWORD length = platform::GetModuleFileNameA(nullptr, exePath, sizeof exePath);
    // A path that filled the buffer may have been cut (and, on older systems, left unterminated).
    if (length == 0 || length >= sizeof exePath) return false;
    exePath[length] = '\0';
    char* lastBackslash = std::strrchr(exePath, '\\');
    if (!lastBackslash) return false;
    size_t folderLength = static_cast<size_t>(lastBackslash - exePath);
    if (folderLength + sizeof kProfileFileName > sizeof shimState.iniPath) return false;
    std::memcpy(shimState.iniPath, exePath, folderLength);
    std::memcpy(shimState.iniPath + folderLength, kProfileFileName, sizeof kProfileFileName);
    return true;
}

// The section's key names, each ending in a zero, the list in a second zero; empty when the
// section is missing or has no keys.
void ReadKeyNames(const char* section, char* names, DWORD size) {
    names[0] = names[1] = '\0';
    platform::GetPrivateProfileStringA(section, nullptr, "", names, size, shimState.iniPath);
}

bool SectionHasKeys(const char* section) {
    char names[kKeyListCapacity];
    ReadKeyNames(section, names, sizeof names);
    return names[0] != '\0';
}

bool SectionHasKey(const char* section, const char* key) {
    char names[kKeyListCapacity];
    ReadKeyNames(section, names, sizeof names);
    for (const char* name = names; *name; name += std::strlen(name) + 1) {
        if (SameProfileName(name, key)) return true;
    }
    return false;
}

// Copies text into a field of the record, marking a value that did not fit with "...".
void CopyShown(char* field, size_t size, const char* text) {
    size_t length = std::strlen(text);
    if (length < size) {
        std::memcpy(field, text, length + 1);
        return;
    }
    std::memcpy(field, text, size - 4);
    std::memcpy(field + size - 4, "...", 4);
}

// Fills profileRefusal; returns 0, the loader's answer for a refused profile.
int32_t Refuse(RefusalReason reason, const char* section, const char* key, const char* value) {
    profileRefusal.reason = reason;
    CopyShown(profileRefusal.section, sizeof profileRefusal.section, section);
    CopyShown(profileRefusal.key, sizeof profileRefusal.key, key);
    CopyShown(profileRefusal.value, sizeof profileRefusal.value, value);
    return 0;
}

// A required key read as empty text: missing, or there with no value.
int32_t RefuseEmpty(const char* section, const char* key) {
    return Refuse(SectionHasKey(section, key) ? RefusalReason::kEmptyValue
                                              : RefusalReason::kMissingKey,
                  section, key, "");
}

// A number that must not be 0 read as 0: the text found tells a missing key, an empty value and
// one that is no number (or 0) apart. Read again only here, on the way out.
int32_t RefuseZero(const char* section, const char* key) {
    char text[kNumberTextCapacity];
    platform::GetPrivateProfileStringA(section, key, "", text, sizeof text, shimState.iniPath);
    if (text[0] == '\0') return RefuseEmpty(section, key);
    return Refuse(RefusalReason::kZero, section, key, text);
}

// Returns false when player N's slot refuses the profile.
bool LoadPlayerSlot(int player) {
    PlayerSlot& slot = playerSlots[player - 1];
    const char* section = shimState.useConfig;
    char key[64];
    auto name = [&](const char* format) {
        std::snprintf(key, sizeof key, format, player);
        return key;
    };

    slot.gunXAddress = static_cast<uint32_t>(ReadNumber(section, name("Player%dGunX"), "0"));
    slot.gunYAddress = static_cast<uint32_t>(ReadNumber(section, name("Player%dGunY"), "0"));
    slot.triggerKey = ReadNumber(section, name("Player%dTrigger"), "0");
    if (slot.triggerKey == 0) {
        RefuseZero(section, key);
        return false;
    }
    slot.reloadKey = ReadNumber(section, name("Player%dReload"), "0");
    slot.startKey = ReadNumber(section, name("Player%dStart"), "0");
    slot.remapStartKey = ReadNumber(section, name("Player%dRemapStart"), "0");
    slot.extra1Key = ReadNumber(section, name("Player%dExtra1"), "0");
    slot.extra2Key = ReadNumber(section, name("Player%dExtra2"), "0");
    slot.hideGunSight = ReadNumber(section, name("Player%dHideGunSight"), "0");
    slot.autoReload = ReadNumber(section, name("Player%dAutoReload"), "0");

    char deviceName[kNumberTextCapacity];
    platform::GetPrivateProfileStringA(kGeneral, name("Player%dDevice"), "", deviceName,
                                       sizeof deviceName, shimState.iniPath);
    if (std::strcmp(shimState.multiGun, "raw") == 0 && deviceName[0] != '\0') {
        // No Raw Input device has a Unix path for a name: a Linux input device is read by the
        // shim itself, under Wine only (StartLinuxGunReading).
        const bool rawInput = ClassifyDeviceName(deviceName).kind == DeviceNameKind::kRawInput;
        slot.rawDevice = rawInput ? FindRawInputDevice(deviceName) : nullptr;
        slot.rawX = 0;
        slot.rawY = 0;
    }
    return true;
}

bool NameIs(void* name, const RAWINPUTDEVICELIST&, const char* deviceName) {
    return std::strcmp(deviceName, static_cast<const char*>(name)) == 0;
}

}  // namespace

int32_t LoadGameProfile() {
    profileRefusal = ProfileRefusal{};
    if (!BuildIniPath()) return Refuse(RefusalReason::kNoPath, "", "", "");
    return LoadActiveSection();
}

int32_t LoadActiveSection() {
    profileRefusal = ProfileRefusal{};
    ReadText(kGeneral, "UseConfig", "", shimState.useConfig);
    if (shimState.useConfig[0] == '\0') {
        if (platform::GetFileAttributesA(shimState.iniPath) == INVALID_FILE_ATTRIBUTES) {
            return Refuse(RefusalReason::kNoFile, "", "", "");
        }
        return RefuseEmpty(kGeneral, "UseConfig");
    }
    return LoadGameSection();
}

int32_t LoadGameSection() {
    profileRefusal = ProfileRefusal{};
    const char* section = shimState.useConfig;
    ReadText(section, "WindowClass", "", shimState.windowClass);
    if (shimState.windowClass[0] == '\0') {
        if (!SectionHasKeys(section)) {
            return Refuse(RefusalReason::kNoSection, kGeneral, "UseConfig", section);
        }
        return RefuseEmpty(section, "WindowClass");
    }
    ReadText(section, "WindowTitle", "", shimState.windowTitle);
    if (shimState.windowTitle[0] == '\0') return RefuseEmpty(section, "WindowTitle");
    ReadText(kGeneral, "MultiGun", "switch", shimState.multiGun);

    shimState.scaleWidth = ReadNumber(section, "ScaleWidth", "0");
    if (shimState.scaleWidth == 0) return RefuseZero(section, "ScaleWidth");
    shimState.scaleHeight = ReadNumber(section, "ScaleHeight", "0");
    if (shimState.scaleHeight == 0) return RefuseZero(section, "ScaleHeight");
    shimState.scaleOffsetX = ReadNumber(section, "ScaleOffsetX", "0");
    shimState.scaleOffsetY = ReadNumber(section, "ScaleOffsetY", "0");
    ReadText(section, "DataType", "short", shimState.dataType);
    ReadDecimal(section, "CancelMouseButtons", "1", &shimState.cancelMouseButtons);
    ReadDecimal(section, "CancelMouseMove", "1", &shimState.cancelMouseMove);

    shimState.numPlayers = ReadNumber(section, "NumPlayers", "2");
    if (shimState.numPlayers > 2) shimState.numPlayers = 2;
    for (int player = 1; player <= shimState.numPlayers; ++player) {
        if (!LoadPlayerSlot(player)) return 0;
    }
    return 1;
}

HANDLE FindRawInputDevice(const char* name) {
    // Every device, whatever its type; the first whose name is exactly name (case counts) wins.
    return WalkRawInputDevices(NameIs, const_cast<char*>(name));
}
