// The two controller lists: fixed mouse-button entries in switch mode, the Raw Input mice under
// their friendly names (and Linux pointer devices by their readable names) in Raw Input mode. Every
// list step stands alone: one that fails is skipped.
#include "device_names.h"
#include "frm_main.h"
#include "linux_input_devices.h"
#include "linux_device_paths.h"
#include "profile_file.h"
#include "text.h"

namespace config {

namespace {

void ShowMouseButtons(ConfigView& view, ListId list, const char* entry) {
    view.ClearList(list);
    view.AddListEntry(list, entry);
    view.SetListBackColor(list, COLOR_BTNFACE);
    view.EnableList(list, false);
}

void PrepareForDevices(ConfigView& view, ListId list) {
    view.ClearList(list);
    view.SetListBackColor(list, COLOR_WINDOW);
    view.EnableList(list, true);
}

// Selects the first entry, from the top, whose device is the one saved under key.
void SelectSavedDevice(const FrmMainState& state, ConfigView& view, ListId list, const char* key) {
    const std::string saved = ReadIniValue(state.IniFile, "General", key);
    const int count = view.GetListCount(list);
    for (int position = 0; position < count; ++position) {
        int device = -1;
        if (!view.GetListItemData(list, position, &device)) continue;
        if (device < 0 || static_cast<std::size_t>(device) >= state.DeviceNames.size()) continue;
        if (state.DeviceNames[static_cast<std::size_t>(device)] == saved) {
            view.SetListSelection(list, position);
            return;
        }
    }
}

}  // namespace

void optMultiGunSwitch_Click(FrmMainState& state, ConfigView& view) {
    ShowMouseButtons(view, ListId::Player1Controllers, "Mouse Buttons 0 and 1");
    ShowMouseButtons(view, ListId::Player2Controllers, "Mouse Buttons 2 and 3");
}

void optMultiGunRaw_Click(FrmMainState& state, ConfigView& view) {
    PrepareForDevices(view, ListId::Player1Controllers);
    PrepareForDevices(view, ListId::Player2Controllers);

    for (std::size_t i = 0; i < state.DeviceNames.size(); ++i) {
        const std::string& deviceName = state.DeviceNames[i];
        const bool linuxDevice = IsUnixPath(deviceName);
        // The remote-desktop mouse is no gun.
        if (!linuxDevice && ContainsIgnoringCase(deviceName, "RDP_MOU")) continue;
        const std::optional<std::string> friendlyName =
            linuxDevice ? LinuxInputDeviceText(deviceName) : GetDeviceFriendlyName(deviceName);
        if (!friendlyName) continue;
        view.AddListEntryWithData(ListId::Player1Controllers, friendlyName->c_str(), static_cast<int>(i));
        view.AddListEntryWithData(ListId::Player2Controllers, friendlyName->c_str(), static_cast<int>(i));
    }

    SelectSavedDevice(state, view, ListId::Player1Controllers, "Player1Device");
    SelectSavedDevice(state, view, ListId::Player2Controllers, "Player2Device");
}

}  // namespace config
