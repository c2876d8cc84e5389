// Save and Cancel: the checks of the user's choices, the eight writes, and the end of the program.
#include "frm_main.h"
#include "profile_file.h"

namespace config {

namespace {

const char kTitle[] = "Lumtrax";

const char* Tick(ConfigView& view, CheckId check) { return view.IsChecked(check) ? "1" : "0"; }

}  // namespace

bool SelectedElement(ConfigView& view, ListId list, const std::vector<std::string>& names, std::string* element) {
    const int selected = view.GetListSelection(list);
    if (selected < 0) return false;
    int index = -1;
    if (!view.GetListItemData(list, selected, &index)) return false;
    if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return false;
    *element = names[static_cast<std::size_t>(index)];
    return true;
}

void cmdOk_Click(FrmMainState& state, ConfigView& view) {
    // A learning under way is given up: what it has not learnt is not saved.
    EndGunCodeLearning(state, view);
    // Everything the writes need is settled before the first write, so a stop leaves the file alone.
    std::string section;
    if (!SelectedElement(view, ListId::UseConfig, state.SectionNames, &section)) {
        view.ShowMessage("Must select a game for this configuration file.", kTitle, MB_OK | MB_ICONERROR);
        return;
    }

    const bool raw = view.IsOptionSelected(OptionId::MultiGunRaw);
    std::string player1Device;
    std::string player2Device;
    if (raw) {
        if (!SelectedElement(view, ListId::Player1Controllers, state.DeviceNames, &player1Device)) {
            view.ShowMessage("Must select a controller for Player 1.", kTitle, MB_OK | MB_ICONERROR);
            return;
        }
        if (!SelectedElement(view, ListId::Player2Controllers, state.DeviceNames, &player2Device)) {
            view.ShowMessage("Must select a controller for Player 2.", kTitle, MB_OK | MB_ICONERROR);
            return;
        }
        // Both lists hold the same entries in the same order, so one position is one controller.
        if (view.GetListSelection(ListId::Player1Controllers) == view.GetListSelection(ListId::Player2Controllers)) {
            const int answer =
                view.ShowMessage("Warning:  Player 1 and Player 2 are mapped to the same controller.", kTitle,
                                 MB_ICONWARNING | MB_OKCANCEL);
            // Only a confirmed OK goes on; a box that could not be shown confirms nothing.
            if (answer != IDOK) return;
        }
    } else if (!view.IsOptionSelected(OptionId::MultiGunSwitch)) {
        view.ShowMessage("Must select a type of support for two light guns.", kTitle, MB_OK | MB_ICONERROR);
        return;
    }

    const std::string& file = state.IniFile;
    WriteIniValue(file, "General", "UseConfig", section);
    WriteIniValue(file, "General", "MultiGun", raw ? "raw" : "switch");
    WriteIniValue(file, "General", "Player1Device", player1Device);
    WriteIniValue(file, "General", "Player2Device", player2Device);
    WriteIniValue(file, section, "Player1HideGunSight", Tick(view, CheckId::Player1HideGunSight));
    WriteIniValue(file, section, "Player2HideGunSight", Tick(view, CheckId::Player2HideGunSight));
    WriteIniValue(file, section, "Player1AutoReload", Tick(view, CheckId::Player1AutoReload));
    WriteIniValue(file, section, "Player2AutoReload", Tick(view, CheckId::Player2AutoReload));
    WriteIniValue(file, section, "Player1OffscreenReload", Tick(view, CheckId::Player1OffscreenReload));
    WriteIniValue(file, section, "Player2OffscreenReload", Tick(view, CheckId::Player2OffscreenReload));
    SaveGunCodes(state);

    view.Close();
}

void cmdCancel_Click(FrmMainState& state, ConfigView& view) {
    EndGunCodeLearning(state, view);
    view.Close();
}

}  // namespace config
