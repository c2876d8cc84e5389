// frmMain: the state the window holds for its whole life, and the events that the Win32 window
// forwards to the logic. Start-up is frmMain_Initialize then frmMain_Load; the option and push
// button clicks follow the user. Nothing else in the window reacts to the user.
#pragma once

#include <string>
#include <vector>

#include "config_view.h"

namespace config {

struct FrmMainState {
    std::string AppPath;                     // folder of the executable, ending with "\"
    std::string IniFile;                     // AppPath + "Morvane.ini"
    std::vector<std::string> SectionNames;   // every section of the file, in file order
    std::vector<std::string> SectionTitles;  // ConfigTitle of each, or the section name
    // What PlayerNDevice saves for each device: the Raw Input name of every mouse, in platform
    // order, then (under Wine) the path of every Linux pointer device.
    std::vector<std::string> DeviceNames;
};

void frmMain_Initialize(FrmMainState& state);
void frmMain_Load(FrmMainState& state, ConfigView& view);
void optMultiGunSwitch_Click(FrmMainState& state, ConfigView& view);
void optMultiGunRaw_Click(FrmMainState& state, ConfigView& view);
void cmdOk_Click(FrmMainState& state, ConfigView& view);
void cmdCancel_Click(FrmMainState& state, ConfigView& view);

}  // namespace config
