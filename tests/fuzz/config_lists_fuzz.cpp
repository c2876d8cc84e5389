// The configuration tool's start-up, option clicks and save over any profile, section-name list
// (including one that overstates its length), Raw Input device list (counts that change or lie,
// names without a terminator, failures), registry, Linux input devices under Wine (any link names,
// sysfs names and modaliases), and window controls that fail. Promises held:
// no read or write outside a buffer (the sanitizer); every list entry that leads somewhere leads
// to an existing section or device; every key opened is closed.
#include <algorithm>

#include "fake_linux_files.h"
#include "fake_profile.h"
#include "fake_view.h"
#include "frm_main.h"
#include "fuzz_registry.h"

namespace {

const char kExePath[] = "C:\\Games\\Lumtrax\\MorvaneConfig.exe";
const char kIniPath[] = "C:\\Games\\Lumtrax\\Morvane.ini";
constexpr UINT kFailed = static_cast<UINT>(-1);

struct Device {
    DWORD type;
    std::string name;
    bool nameFails;
};

struct RawInput {
    std::vector<Device> devices;
    bool countFails = false;
    bool fetchFails = false;
    uint32_t fetchOverstates = 0;  // added to the number of entries the fetch claims
    bool namesUnterminated = false;
    uint32_t nameCountLie = 0;  // added to the character count a name fetch returns
};

void InstallRawInput(const RawInput& raw, fake::ConfigPlatform& fakes) {
    fakes.GetRawInputDeviceList = [raw](PRAWINPUTDEVICELIST list, PUINT count, UINT recordSize) -> UINT {
        FUZZ_CHECK(recordSize == sizeof(RAWINPUTDEVICELIST) && count != nullptr);
        if (list == nullptr) {
            if (raw.countFails) return kFailed;
            *count = static_cast<UINT>(raw.devices.size());
            return 0;
        }
        if (raw.fetchFails) return kFailed;
        const UINT stored = std::min<UINT>(*count, static_cast<UINT>(raw.devices.size()));
        for (UINT i = 0; i < stored; ++i) {
            list[i].hDevice = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(i + 1));
            list[i].dwType = raw.devices[i].type;
        }
        return stored + raw.fetchOverstates;
    };
    fakes.GetRawInputDeviceInfoA = [raw](HANDLE device, UINT command, LPVOID data, PUINT size) -> UINT {
        FUZZ_CHECK(command == RIDI_DEVICENAME && data != nullptr && size != nullptr);
        const size_t index = reinterpret_cast<uintptr_t>(device) - 1;
        FUZZ_CHECK(index < raw.devices.size());
        const Device& d = raw.devices[index];
        if (d.nameFails) return kFailed;
        const size_t needed = d.name.size() + (raw.namesUnterminated ? 0 : 1);
        if (needed > *size) {
            *size = static_cast<UINT>(needed);
            return kFailed;
        }
        std::memcpy(data, d.name.data(), needed);
        return static_cast<UINT>(needed) + raw.nameCountLie;
    };
}

std::vector<std::string> FuzzDeviceNames(fuzz::Input& in, RawInput& raw) {
    std::vector<std::string> names;
    const uint32_t count = in.Below(5);
    for (uint32_t i = 0; i < count; ++i) {
        static const char* const kNames[] = {"\\\\?\\HID#VID_1#7&1&0000#{m}", "\\\\?\\HID#VID_2#8&2&0000",
                                             "\\\\?\\Root#RDP_MOU#0000#{m}", "\\\\?\\ACPI#PNP0F13#4&1&0"};
        std::string name = in.Bool() ? kNames[in.Below(4)] : in.CText(48);
        if (in.Below(16) == 0) name.assign(1000 + in.Below(4), 'n');  // around the name buffer
        static const DWORD kTypes[] = {RIM_TYPEMOUSE, RIM_TYPEMOUSE, RIM_TYPEKEYBOARD, RIM_TYPEHID};
        raw.devices.push_back({kTypes[in.Below(4)], name, in.Below(8) == 0});
        names.push_back(name);
    }
    raw.countFails = in.Below(8) == 0;
    raw.fetchFails = in.Below(8) == 0;
    raw.fetchOverstates = in.Below(4) == 0 ? in.Below(3) : 0;
    raw.namesUnterminated = in.Below(4) == 0;
    raw.nameCountLie = in.Below(4) == 0 ? in.Below(2000) : 0;
    return names;
}

// Under Wine (one run in two): links (to event nodes, to a mouse node, to a serial port, to
// nothing) and nodes, event nodes with a sysfs name and modalias of any text. Returns the number
// of entries made below /dev/input.
uint32_t FuzzLinuxFiles(fuzz::Input& in, fake::LinuxFiles& files) {
    files.wine = in.Bool();
    if (!files.wine) return 0;
    const uint32_t count = in.Below(5);
    for (uint32_t i = 0; i < count; ++i) {
        static const char* const kFolders[] = {"/dev/input/by-id/", "/dev/input/by-path/", "/dev/input/"};
        static const char* const kNames[] = {"usb-Gun_1-event-mouse", "pci-0-usb-0:1-event-mouse", "event3",
                                             "event12", "mouse0"};
        const std::string name = in.Bool() ? kNames[in.Below(5)] : in.CText(24);
        static const char* const kTargets[] = {"../event3", "../event12", "../mouse0", "/dev/ttyS0", "../event9"};
        const std::string path = kFolders[in.Below(3)] + name;
        if (in.Bool()) {
            files.AddLink(path, kTargets[in.Below(5)]);
        } else {
            files.AddDevice(path);
        }
        if (name.rfind("event", 0) == 0) {
            const std::string sys = "/sys/class/input/" + name + "/device/";
            files.AddFile(sys + "name", in.CText(40));
            files.AddFile(sys + "modalias", in.Bool() ? "input:b0003v1p2e3-e0,1,k110,r0,1,am" : in.CText(64));
        }
    }
    return count;
}

std::string FuzzProfile(fuzz::Input& in, const std::vector<std::string>& deviceNames) {
    std::string text = "[General]\nUseConfig=" + (in.Bool() ? std::string("Gallery") : in.CText(12)) + "\n";
    text += std::string("MultiGun=") + (in.Below(4) != 0 ? "raw" : "switch") + "\n";
    for (int player = 1; player <= 2; ++player) {
        const std::string device = !deviceNames.empty() && in.Bool() ? deviceNames[in.Below(deviceNames.size())]
                                                                   : in.CText(16);
        text += "Player" + std::to_string(player) + "Device=" + device + "\n";
    }
    text += "[Gallery]\nConfigTitle=" + in.CText(12) + "\nPlayer1HideGunSight=" + in.CText(4) + "\n";
    // Anything else, sections of any name among it.
    text += in.CText(200);
    return text;
}

// The section-name list as a platform that overstates its length would hand it out: any bytes,
// never more than the buffer holds.
void OverstateSectionNames(fuzz::Input& in, fake::ConfigPlatform& fakes) {
    const std::vector<uint8_t> bytes = in.Bytes(1100);
    const DWORD claimed = in.Take<DWORD>();
    fakes.GetPrivateProfileSectionNamesA = [bytes, claimed](LPSTR buffer, DWORD size, LPCSTR file) -> DWORD {
        FUZZ_CHECK(std::strcmp(file, kIniPath) == 0);
        const size_t n = std::min<size_t>(bytes.size(), size);
        if (n > 0) std::memcpy(buffer, bytes.data(), n);
        return claimed;
    };
}

void FailSomeControls(fuzz::Input& in, fake::View& view) {
    static const char* const kCalls[] = {
        "ClearList(",          "AddListEntry(UseConfig", "AddListEntry(Player1", "AddListEntry(Player2",
        "SetListItemData(",    "GetListItemData(",       "GetListCount(",        "GetListSelection(",
        "SetListSelection(",   "SetListBackColor(",      "EnableList(",          "SelectOption(",
        "EnableOption(",       "SetCheck(",              "SetIniFileText("};
    const uint32_t failing = in.Below(4) == 0 ? in.Below(4) : 0;
    for (uint32_t i = 0; i < failing; ++i) view.failing.insert(kCalls[in.Below(sizeof kCalls / sizeof kCalls[0])]);
    for (int i = 0; i < 3; ++i) view.answers.push_back(in.Bool() ? IDOK : IDCANCEL);
}

// Every entry whose item data was set leads to an element of names.
void CheckListLeadsInto(fake::View& view, config::ListId list, size_t names) {
    if (view.failing.count("SetListItemData(") != 0) return;  // entries that keep the initial 0
    for (const fake::View::Entry& entry : view.list(list).entries) {
        FUZZ_CHECK(entry.data >= 0 && static_cast<size_t>(entry.data) < names);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::CrashOnFakeFailure();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fake::ResetConfigPlatform();
    fake::ConfigPlatform& fakes = fake::configPlatform();
    fuzz::Input in(data, size);

    RawInput raw;
    const std::vector<std::string> deviceNames = FuzzDeviceNames(in, raw);
    fake::Profile profile(FuzzProfile(in, deviceNames));
    fake::Registry registry;
    fuzz::FillRegistry(in, registry, deviceNames);
    fake::LinuxFiles linuxFiles;
    const uint32_t linuxEntries = FuzzLinuxFiles(in, linuxFiles);
    fake::View view;
    FailSomeControls(in, view);

    fakes.GetModuleFileNameA = [](HMODULE, LPSTR buffer, DWORD size) -> DWORD {
        FUZZ_CHECK(size > sizeof kExePath);
        std::memcpy(buffer, kExePath, sizeof kExePath);
        return static_cast<DWORD>(sizeof kExePath - 1);
    };
    profile.Install(fakes, kIniPath);
    if (in.Below(4) == 0) OverstateSectionNames(in, fakes);
    registry.Install(fakes);
    fuzz::MisbehaveRegistry(in, fakes);
    InstallRawInput(raw, fakes);
    linuxFiles.Install(fakes);

    config::FrmMainState state;
    config::frmMain_Initialize(state);
    config::frmMain_Load(state, view);
    FUZZ_CHECK(state.DeviceNames.size() <= raw.devices.size() + linuxEntries);

    // The user: option clicks, choices in the lists, Save or Cancel.
    for (int step = 0; step < 8 && !view.closed && in.left() > 0; ++step) {
        switch (in.Below(5)) {
            case 0:
                view.SelectOption(config::OptionId::MultiGunRaw);
                config::optMultiGunRaw_Click(state, view);
                break;
            case 1:
                view.SelectOption(config::OptionId::MultiGunSwitch);
                config::optMultiGunSwitch_Click(state, view);
                break;
            case 2: {
                const auto list = static_cast<config::ListId>(in.Below(3));
                view.list(list).selection = in.Between(-1, static_cast<int32_t>(view.list(list).entries.size()) - 1);
                break;
            }
            case 3:
                config::cmdOk_Click(state, view);
                break;
            default:
                config::cmdCancel_Click(state, view);
                break;
        }
        CheckListLeadsInto(view, config::ListId::UseConfig, state.SectionNames.size());
        // With controls failing, the lists may still hold the other mode's entries.
        if (view.failing.empty() && view.IsOptionSelected(config::OptionId::MultiGunRaw)) {
            CheckListLeadsInto(view, config::ListId::Player1Controllers, state.DeviceNames.size());
            CheckListLeadsInto(view, config::ListId::Player2Controllers, state.DeviceNames.size());
        }
    }
    FUZZ_CHECK(registry.openHandles() == 0);
    FUZZ_CHECK(linuxFiles.openHandles() == 0);
    // The tool reads sysfs only: no device, nor anything that a link leads to, is opened.
    for (const std::string& path : linuxFiles.filesOpened()) FUZZ_CHECK(path.rfind("Z:\\sys\\", 0) == 0);
    return 0;
}
