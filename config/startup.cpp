// Start-up of frmMain: where the profile file is, which games it offers and which is in force,
// which Raw Input mice (and, under Wine, Linux pointer devices) exist, and the two-gun option and
// option boxes as the file holds them.
#include <cstring>
#include <utility>

#include "frm_main.h"
#include "linux_files.h"
#include "linux_input_devices.h"
#include "platform.h"
#include "profile_file.h"
#include "text.h"

namespace config {

namespace {

constexpr DWORD kPathBufferSize = 1024;
constexpr DWORD kSectionNamesBufferSize = 1000;
constexpr UINT kDeviceNameBufferSize = 1000;
constexpr UINT kRawInputFailed = static_cast<UINT>(-1);
// More Raw Input devices than any machine has; a larger count from the platform is not believed
// as a size to allocate. With a list that is really longer, the second call fails and no device
// is listed.
constexpr UINT kMaxRawInputDevices = 4096;

std::string ExecutableFolder() {
    char buffer[kPathBufferSize] = {};
    DWORD length = platform::GetModuleFileNameA(nullptr, buffer, kPathBufferSize);
    if (length > kPathBufferSize) length = kPathBufferSize;
    const std::string path(buffer, strnlen(buffer, length));
    const auto lastBackslash = path.rfind('\\');
    std::string folder = lastBackslash == std::string::npos ? std::string() : path.substr(0, lastBackslash + 1);
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

std::vector<std::string> ReadSectionNames(const std::string& iniFile) {
    char buffer[kSectionNamesBufferSize] = {};
    DWORD count = platform::GetPrivateProfileSectionNamesA(buffer, kSectionNamesBufferSize, iniFile.c_str());
    // No file, or one without sections: no names (the window then offers no game).
    if (count <= 1) return {};
    if (count > kSectionNamesBufferSize) count = kSectionNamesBufferSize;
    // The names and the NULs between them; the NUL after the last name is left out.
    return SplitText(std::string(buffer, count - 1), '\0');
}

// Steps 5 and 6: one entry per game section, the one in force selected, else the first.
void FillGameList(FrmMainState& state, ConfigView& view, const std::string& useConfig) {
    state.SectionTitles.assign(state.SectionNames.size(), std::string());
    for (std::size_t i = 0; i < state.SectionNames.size(); ++i) {
        const std::string& name = state.SectionNames[i];
        state.SectionTitles[i] = ReadIniValue(state.IniFile, name, "ConfigTitle", name);
        if (name == "General") continue;
        const int position =
            view.AddListEntryWithData(ListId::UseConfig, state.SectionTitles[i].c_str(), static_cast<int>(i));
        if (position >= 0 && name == useConfig) view.SetListSelection(ListId::UseConfig, position);
    }
    if (view.GetListSelection(ListId::UseConfig) < 0 && view.GetListCount(ListId::UseConfig) > 0) {
        view.SetListSelection(ListId::UseConfig, 0);
    }
}

// Step 7: the names of all Raw Input mice. Returns whether Raw Input is available.
bool ListRawInputMice(FrmMainState& state, ConfigView& view) {
    UINT deviceCount = 0;
    if (platform::GetRawInputDeviceList(nullptr, &deviceCount, sizeof(RAWINPUTDEVICELIST)) == kRawInputFailed) {
        return false;
    }
    if (deviceCount > kMaxRawInputDevices) deviceCount = kMaxRawInputDevices;
    std::vector<RAWINPUTDEVICELIST> devices(deviceCount);
    UINT examined = 0;
    // With no device there is nothing to fill (and no list to hand over). Only the records that
    // the second call stored are read: a device unplugged since the count leaves its record
    // empty, and an empty record reads as a mouse (type 0).
    if (deviceCount > 0) {
        UINT listSize = deviceCount;
        const UINT stored = platform::GetRawInputDeviceList(devices.data(), &listSize, sizeof(RAWINPUTDEVICELIST));
        if (stored != kRawInputFailed) examined = stored < deviceCount ? stored : deviceCount;
    }
    bool available = true;
    view.EnableOption(OptionId::MultiGunRaw, true);

    for (UINT i = 0; i < examined; ++i) {
        if (devices[i].dwType != RIM_TYPEMOUSE) continue;
        state.DeviceNames.emplace_back();
        char name[kDeviceNameBufferSize] = {};
        UINT size = kDeviceNameBufferSize;
        const UINT copied = platform::GetRawInputDeviceInfoA(devices[i].hDevice, RIDI_DEVICENAME, name, &size);
        if (copied == kRawInputFailed) {
            available = false;
            continue;
        }
        // The count includes the terminating NUL; the name ends at that NUL.
        const UINT bounded = copied < kDeviceNameBufferSize ? copied : kDeviceNameBufferSize;
        state.DeviceNames.back().assign(name, strnlen(name, bounded));
    }
    return available;
}

// Step 9: the option boxes from the selected game's section.
void ReadGameOptions(const FrmMainState& state, ConfigView& view) {
    const int selected = view.GetListSelection(ListId::UseConfig);
    if (selected < 0) return;
    int section = -1;
    if (!view.GetListItemData(ListId::UseConfig, selected, &section)) return;
    if (section < 0 || static_cast<std::size_t>(section) >= state.SectionNames.size()) return;
    const std::string& name = state.SectionNames[static_cast<std::size_t>(section)];

    struct Box {
        CheckId check;
        const char* key;
        const char* defaultValue;
    };
    static const Box kBoxes[] = {
        {CheckId::Player1HideGunSight, "Player1HideGunSight", "1"},
        {CheckId::Player2HideGunSight, "Player2HideGunSight", "1"},
        {CheckId::Player1AutoReload, "Player1AutoReload", "0"},
        {CheckId::Player2AutoReload, "Player2AutoReload", "0"},
        {CheckId::Player1OffscreenReload, "Player1OffscreenReload", "0"},
        {CheckId::Player2OffscreenReload, "Player2OffscreenReload", "0"},
    };
    for (const Box& box : kBoxes) {
        view.SetCheck(box.check, IsNonZeroNumber(ReadIniValue(state.IniFile, name, box.key, box.defaultValue)));
    }
}

}  // namespace

void frmMain_Initialize(FrmMainState& state) {
    state.DeviceNames.clear();
    state.SectionTitles.clear();
    state.SectionNames.clear();
}

void frmMain_Load(FrmMainState& state, ConfigView& view) {
    state.AppPath = ExecutableFolder();
    state.IniFile = state.AppPath + "Morvane.ini";
    view.SetIniFileText(state.IniFile.c_str());

    state.SectionNames = ReadSectionNames(state.IniFile);
    const std::string useConfig = ReadIniValue(state.IniFile, "General", "UseConfig");
    FillGameList(state, view, useConfig);

    const bool rawInputAvailable = ListRawInputMice(state, view);
    // Wine shows every pointer as one Raw Input mouse; the guns themselves are its Linux devices.
    if (SeesLinuxFiles()) {
        for (std::string& path : ListLinuxPointerDevices()) state.DeviceNames.push_back(std::move(path));
    }

    const std::string multiGun = ReadIniValue(state.IniFile, "General", "MultiGun");
    if (rawInputAvailable && multiGun == "raw") {
        view.SelectOption(OptionId::MultiGunRaw);
        optMultiGunRaw_Click(state, view);
    } else {
        view.SelectOption(OptionId::MultiGunSwitch);
        optMultiGunSwitch_Click(state, view);
        view.EnableOption(OptionId::MultiGunRaw, rawInputAvailable);
    }

    ReadGameOptions(state, view);

    ReadGunCodes(state);
    for (int player = 1; player <= 2; ++player) lstPlayerControllers_Click(state, view, player);
}

}  // namespace config
