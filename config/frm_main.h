// frmMain: the state the window holds for its whole life, and the events that the Win32 window
// forwards to the logic. Start-up is frmMain_Initialize then frmMain_Load; the option and push
// button clicks follow the user. Nothing else in the window reacts to the user.
#pragma once

#include <string>
#include <vector>

#include "config_view.h"
#include "gun_code_learning.h"

namespace config {

enum class GunButton { Trigger, Reload };

// A player's trigger or reload code (PlayerNTriggerCode, PlayerNReloadCode in [General]).
struct GunCode {
    bool Present = false;          // the file gives the key
    std::string InFile;            // its value there
    std::string Learnt;            // the code learnt from the gun, by name or number; "" when none
    bool LearntElsewhere = false;  // pressed on another node of the gun than PlayerNDevice's
};
struct PlayerGunCodes {
    GunCode Trigger;
    GunCode Reload;
};

struct FrmMainState {
    std::string AppPath;                     // folder of the executable, ending with "\"
    std::string IniFile;                     // AppPath + "Morvane.ini"
    std::vector<std::string> SectionNames;   // every section of the file, in file order
    std::vector<std::string> SectionTitles;  // ConfigTitle of each, or the section name
    // What PlayerNDevice saves for each device: the Raw Input name of every mouse, in platform
    // order, then (under Wine) the path of every Linux pointer device.
    std::vector<std::string> DeviceNames;
    // Each player's codes (index 0 for player 1), and the learning under way: LearningPlayer is
    // 1 or 2 while one waits for a press, else 0.
    PlayerGunCodes GunCodes[2];
    GunCodeLearning Learning;
    int LearningPlayer = 0;
    GunButton LearningButton = GunButton::Trigger;
};

void frmMain_Initialize(FrmMainState& state);
void frmMain_Load(FrmMainState& state, ConfigView& view);
void optMultiGunSwitch_Click(FrmMainState& state, ConfigView& view);
void optMultiGunRaw_Click(FrmMainState& state, ConfigView& view);
void cmdOk_Click(FrmMainState& state, ConfigView& view);
void cmdCancel_Click(FrmMainState& state, ConfigView& view);

// The learn buttons (gun_code_buttons.cpp). The window calls lstPlayerControllers_Click when the
// player's selection changes, and for both players after an option click (the lists are filled
// anew); tmrLearn_Timer at each tick of the timer that SetLearnTimer starts.
void lstPlayerControllers_Click(FrmMainState& state, ConfigView& view, int player);
void cmdLearn_Click(FrmMainState& state, ConfigView& view, int player, GunButton button);
void tmrLearn_Timer(FrmMainState& state, ConfigView& view);
// For start-up and the save: the codes as the file holds them; the learning under way ended; the
// codes learnt written.
void ReadGunCodes(FrmMainState& state);
void EndGunCodeLearning(FrmMainState& state, ConfigView& view);
void SaveGunCodes(FrmMainState& state);

// The element of names at the item data of list's selected entry; false when none is selected or
// the entry does not lead to an element.
bool SelectedElement(ConfigView& view, ListId list, const std::vector<std::string>& names, std::string* element);

}  // namespace config
