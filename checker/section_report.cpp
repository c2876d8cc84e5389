/*
 * Reports what the shim will take from a game section after its loader has run, reading the
 * loader's results from shimState and playerSlots. A few keys the loader's records do not hold
 * (PlayerNOffscreenReload, PlayerNCalibration, [General] PlayerNDevice) are read straight from the
 * profile with shimState.iniPath and shimState.useConfig. PrintAcceptedSection and
 * PrintValueWarnings expect those records to be freshly filled by an accepted load of the section.
 * PrintKeyNameWarnings needs only iniPath and takes the section name as an argument. Each warning
 * line starts with the section in brackets.
 */
#include "section_report.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "aim_representation.h"
#include "key_names.h"
#include "platform.h"
#include "profile_values.h"
#include "shim_state.h"

namespace {

// The section of shared settings; here it is read only for PlayerNDevice in raw mode.
constexpr char kGeneral[] = "General";
// The one section whose player 1 aim addresses the shim finds in the game's DxCtrl.dll.
constexpr char kDxCtrlSection[] = "DieHardTrilogy2";

// The player keys, in the order of a game section; the format makes "Player1Trigger".
const char* const kPlayerKeys[] = {"GunX",       "GunY",   "Trigger", "Reload",       "Start",
                                   "RemapStart", "Extra1", "Extra2",  "HideGunSight", "AutoReload",
                                   "OffscreenReload", "Calibration"};
// Together with kPlayerKeys for players 1 and 2, every name PrintKeyNameWarnings accepts, compared
// with SameProfileName.
const char* const kSectionKeys[] = {"ConfigTitle",     "WindowClass", "WindowTitle",
                                    "ScaleWidth",      "ScaleHeight", "ScaleOffsetX",
                                    "ScaleOffsetY",    "DataType",    "CancelMouseButtons",
                                    "CancelMouseMove", "NumPlayers"};
// Used only to find which type a wrongly cased DataType meant, so the warning can name it.
const char* const kTypeNames[] = {"float", "int", "long", "double", "byte", "short"};

// For example, player 2 and "Trigger" give "Player2Trigger".
std::string PlayerKey(int player, const char* key) {
    return "Player" + std::to_string(player) + key;
}

// A pointer to member lets one loop over kSlotKeys read or compare all six key codes of a
// PlayerSlot.
struct SlotKey {
    const char* name;
    int32_t PlayerSlot::*field;
};
const SlotKey kSlotKeys[] = {
    {"Trigger", &PlayerSlot::triggerKey}, {"Reload", &PlayerSlot::reloadKey},
    {"Start", &PlayerSlot::startKey},     {"RemapStart", &PlayerSlot::remapStartKey},
    {"Extra1", &PlayerSlot::extra1Key},   {"Extra2", &PlayerSlot::extra2Key}};

// 0 passes as a key code here; DescribeKey shows it as none, and the shared-key check skips it.
bool IsKeyCode(int32_t code) { return code >= 0 && code <= 255; }

// For example, 300 gives "300: not a key code, never pressed", while 0 gives "0: none" before any
// range test.
std::string DescribeKey(int32_t code) {
    char text[80];
    if (code == 0) return "0: none";
    if (!IsKeyCode(code)) {
        std::snprintf(text, sizeof text, "%ld: not a key code, never pressed",
                      static_cast<long>(code));
    } else if (const char* name = DirectInputKeyName(code)) {
        std::snprintf(text, sizeof text, "%s 0x%02X", name, static_cast<unsigned>(code));
    } else {
        std::snprintf(text, sizeof text, "0x%02X: no DirectInput name",
                      static_cast<unsigned>(code));
    }
    return text;
}

const char* DescribeRepresentation(Representation representation) {
    switch (representation) {
        case Representation::Float:
            return "32-bit floating-point numbers";
        case Representation::Int32:
            return "32-bit whole numbers";
        case Representation::Double:
            return "64-bit floating-point numbers";
        case Representation::Byte:
            return "8-bit whole numbers";
        case Representation::Short:
            return "16-bit whole numbers";
    }
    return "";
}

// An exact, case-sensitive match, so "Raw" is switch mode; PrintValueWarnings warns about such a
// value.
bool IsRawMode() { return std::strcmp(shimState.multiGun, "raw") == 0; }

// The empty default makes a missing key read as "", which both the "none" line and the raw-mode
// warning rely on.
std::string ReadGeneral(const std::string& key) {
    char text[1000];
    platform::GetPrivateProfileStringA(kGeneral, key.c_str(), "", text, sizeof text,
                                       shimState.iniPath);
    return text;
}

// A key of the game's section that the shim reads beside the loader's (gun_picture.cpp).
std::string ReadSection(const std::string& key, const char* fallback) {
    // fallback is returned when the key is absent from the section that useConfig names.
    char text[1000];
    platform::GetPrivateProfileStringA(shimState.useConfig, key.c_str(), fallback, text,
                                       sizeof text, shimState.iniPath);
    return text;
}

// PlayerNCalibration as the shim takes it (gun_picture.cpp).
std::string DescribeCalibration(const std::string& text) {
    // The edges come in the order left, top, right, bottom. For example, "10,20,1000,700" gives X
    // 10 to 1000 and Y 20 to 700.
    int32_t edges[4];
    const std::string shown = "\"" + text + "\": ";
    if (!ParseProfileCalibration(text.c_str(), edges)) {
        return shown + "not <left>,<top>,<right>,<bottom> (four whole numbers), so the gun aims "
                       "over the whole desktop";
    }
    if (!CalibrationHasArea(edges)) {
        return shown + "spans no width or no height, so the gun aims over the whole desktop";
    }
    return shown + "the picture spans the device's X values " + std::to_string(edges[0]) + " to " +
           std::to_string(edges[2]) + " and Y values " + std::to_string(edges[1]) + " to " +
           std::to_string(edges[3]) +
           (IsRawMode() ? " (for an absolute gun; a relative one ignores it)"
                        : "; switch mode ignores it");
}

// Only player 1, and only on an exact, case-sensitive match of the section name.
bool AimFromDxCtrl(int player) {
    return player == 1 && std::strcmp(shimState.useConfig, kDxCtrlSection) == 0;
}

// A key longer than the column still gets a blank before its value.
void Line(const std::string& key, const std::string& value) {
    std::printf("  %-19s %s\n", key.c_str(), value.c_str());
}

void Warn(const std::string& text) {
    std::printf("warning: [%s] %s\n", shimState.useConfig, text.c_str());
}

std::string Number(int32_t value) { return std::to_string(value); }

// A nonzero address prints as eight hex digits, so 0x1234 shows as "0x00001234".
std::string Address(int player, uint32_t address) {
    char text[96];
    if (address == 0) {
        std::snprintf(text, sizeof text, "0: none");
    } else {
        std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(address));
    }
    std::string shown = text;
    if (AimFromDxCtrl(player)) shown += " (while the game runs, the address found in DxCtrl.dll)";
    return shown;
}

}  // namespace

void PrintAcceptedSection() {
    std::printf("accepted: [%s]\n", shimState.useConfig);
    Line("WindowClass", std::string("\"") + shimState.windowClass + "\"");
    Line("WindowTitle", std::string("\"") + shimState.windowTitle + "\"");
    Line("MultiGun", std::string("\"") + shimState.multiGun + "\": " +
                         (IsRawMode() ? "each gun is a device of its own (PlayerNDevice: a Raw "
                                        "Input mouse, or under Wine a Linux input device)"
                                      : "the guns are told apart by their mouse buttons"));
    // A DataType that is not exactly "short" but still maps to Short gets "taken as short," so the
    // line shows that the text was not understood as written.
    const Representation representation = RepresentationOf(shimState.dataType);
    std::string dataType = std::string("\"") + shimState.dataType + "\": ";
    if (representation == Representation::Short && std::strcmp(shimState.dataType, "short") != 0) {
        dataType += "taken as short, ";
    }
    Line("DataType", dataType + DescribeRepresentation(representation));
    Line("ScaleWidth", Number(shimState.scaleWidth));
    Line("ScaleHeight", Number(shimState.scaleHeight));
    Line("ScaleOffsetX", Number(shimState.scaleOffsetX));
    Line("ScaleOffsetY", Number(shimState.scaleOffsetY));
    Line("CancelMouseButtons",
         Number(shimState.cancelMouseButtons) +
             (shimState.cancelMouseButtons ? ": the real mouse's buttons are hidden"
                                           : ": the real mouse's buttons reach the game"));
    Line("CancelMouseMove",
         Number(shimState.cancelMouseMove) +
             (shimState.cancelMouseMove ? ": the real mouse's movement is hidden"
                                        : ": the real mouse's movement reaches the game"));
    Line("NumPlayers",
         Number(shimState.numPlayers) + (shimState.numPlayers < 1 ? ": no gun is loaded" : ""));
    // The loop relies on the loader having kept numPlayers within the two playerSlots.
    for (int player = 1; player <= shimState.numPlayers; ++player) {
        const PlayerSlot& slot = playerSlots[player - 1];
        Line(PlayerKey(player, "GunX"), Address(player, slot.gunXAddress));
        Line(PlayerKey(player, "GunY"), Address(player, slot.gunYAddress));
        for (const SlotKey& key : kSlotKeys) {
            Line(PlayerKey(player, key.name), DescribeKey(slot.*key.field));
        }
        Line(PlayerKey(player, "HideGunSight"),
             Number(slot.hideGunSight) + (slot.hideGunSight ? ": on" : ": off"));
        Line(PlayerKey(player, "AutoReload"),
             Number(slot.autoReload) + (slot.autoReload ? ": on" : ": off"));
        // OffscreenReload is read here with the default "0", because the loader's records do not
        // hold it.
        const int32_t offscreen = ParseProfileNumber(ReadSection(PlayerKey(player, "OffscreenReload"), "0").c_str());
        const std::string calibration = ReadSection(PlayerKey(player, "Calibration"), "");
        // The line appears only when the section sets a non-empty calibration.
        if (!calibration.empty()) {
            Line(PlayerKey(player, "Calibration"), DescribeCalibration(calibration));
        }
        Line(PlayerKey(player, "OffscreenReload"),
             Number(offscreen) + (offscreen ? ": on, a pull off the picture (or at the edge of the "
                                              "gun's range) is a reload"
                                            : ": off"));
        // The device name is shown only in raw mode, because switch mode tells the guns apart by
        // their buttons.
        if (IsRawMode()) {
            const std::string device = ReadGeneral(PlayerKey(player, "Device"));
            Line(PlayerKey(player, "Device"), device.empty() ? "none" : "\"" + device + "\"");
        }
    }
}

// The warnings here assume the records of an accepted load; a refused one leaves them partly
// filled.
void PrintValueWarnings() {
    // The shim compares the type name as written; another case is not the same name.
    if (RepresentationOf(shimState.dataType) == Representation::Short &&
        std::strcmp(shimState.dataType, "short") != 0) {
        // The type names differ even when case is ignored, so at most one of them matches.
        const char* meant = nullptr;
        for (const char* name : kTypeNames) {
            if (SameProfileName(name, shimState.dataType)) meant = name;
        }
        if (meant) {
            Warn(std::string("DataType \"") + shimState.dataType + "\" is not \"" + meant +
                 "\" (case counts), so the aim is written as short");
        } else {
            Warn(std::string("DataType \"") + shimState.dataType +
                 "\" is none of float, int, long, double, byte and short, so the aim is written "
                 "as short");
        }
    }
    if (!IsRawMode() && SameProfileName(shimState.multiGun, "raw")) {
        Warn(std::string("MultiGun \"") + shimState.multiGun +
             "\" is not \"raw\" (case counts), so the guns are told apart by their mouse buttons");
    }

    // NumPlayers is read again with the default "2", so the warning shows the number written in
    // the file. For example, a file with 4 warns "NumPlayers is 4", whatever the loader kept.
    char numPlayersText[1000];
    platform::GetPrivateProfileStringA(shimState.useConfig, "NumPlayers", "2", numPlayersText,
                                       sizeof numPlayersText, shimState.iniPath);
    const int32_t numPlayers = ParseProfileNumber(numPlayersText);
    if (numPlayers > 2) {
        Warn("NumPlayers is " + Number(numPlayers) + ", and the shim loads 2 players at most");
    } else if (numPlayers < 1) {
        Warn("NumPlayers is " + Number(numPlayers) +
             ", so no gun is loaded and the shim does nothing");
    }

    // 0 passes IsKeyCode and is not warned about, even though the message names 1 to 255.
    for (int player = 1; player <= shimState.numPlayers; ++player) {
        const PlayerSlot& slot = playerSlots[player - 1];
        for (const SlotKey& key : kSlotKeys) {
            const int32_t code = slot.*key.field;
            if (!IsKeyCode(code)) {
                Warn(PlayerKey(player, key.name) + " is " + Number(code) +
                     ", not a key code (1 to 255): that key is never pressed");
            }
        }
        // For the DxCtrl section, player 1's addresses are found while the game runs, so a 0 there
        // is expected. Otherwise only the first zero address, GunX before GunY, is reported.
        if (!AimFromDxCtrl(player)) {
            if (slot.gunXAddress == 0) {
                Warn(PlayerKey(player, "GunX") + " is 0, so player " + Number(player) +
                     "'s aim is never written into the game");
            } else if (slot.gunYAddress == 0) {
                Warn(PlayerKey(player, "GunY") + " is 0, so player " + Number(player) +
                     "'s aim is never written into the game");
            }
        }
        if (IsRawMode() && ReadGeneral(PlayerKey(player, "Device")).empty()) {
            Warn("MultiGun is \"raw\" but [General] " + PlayerKey(player, "Device") +
                 " is empty, so gun " + Number(player) + " is not recognised");
        }
    }

    // Every key of player 1 is compared with every key of player 2, across roles too. For example,
    // Player1Trigger and Player2Reload both 0x39 warn. Each pair is reported once because the
    // first key always comes from player 1.
    if (shimState.numPlayers >= 2) {
        for (const SlotKey& first : kSlotKeys) {
            for (const SlotKey& second : kSlotKeys) {
                const int32_t code = playerSlots[0].*first.field;
                if (code != 0 && code == playerSlots[1].*second.field) {
                    Warn(PlayerKey(1, first.name) + " and " + PlayerKey(2, second.name) +
                         " are both " + DescribeKey(code) + ": the two players share one key");
                }
            }
        }
    }
}

void PrintKeyNameWarnings(const char* section) {
    // A null key makes the reader write every key name of the section, each ending in a NUL, with
    // an extra NUL after the last. The two zeroed bytes end the loop at once if nothing is
    // written.
    std::vector<char> names(1 << 16);
    names[0] = names[1] = '\0';
    platform::GetPrivateProfileStringA(section, nullptr, "", names.data(),
                                       static_cast<DWORD>(names.size()), shimState.iniPath);
    for (const char* name = names.data(); *name; name += std::strlen(name) + 1) {
        if (name[0] == ';') continue;  // a comment, to a reader that lists them
        bool known = false;
        for (const char* key : kSectionKeys) known = known || SameProfileName(name, key);
        // Keys for both players are accepted whatever NumPlayers says, so the keys of an unused
        // player 2 are not flagged.
        for (int player = 1; player <= 2; ++player) {
            for (const char* key : kPlayerKeys) {
                known = known || SameProfileName(name, PlayerKey(player, key).c_str());
            }
        }
        if (!known) {
            std::printf(
                "warning: [%s] %s is not a key of a game section (misspelt?), so the shim "
                "never reads it\n",
                section, name);
        }
    }
}
