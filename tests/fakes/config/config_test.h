// Fixtures of the configuration tool's unit tests.
//  - ConfigTest: no fake operations at the start or the end of a test.
//  - ToolTest: a whole world for the window's logic: the program's path, a profile file, an
//    HKEY_LOCAL_MACHINE, the Raw Input devices, Linux's files (seen only where linuxFiles.wine is
//    set: by default this is Windows), and a recording window.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fake_config_platform.h"
#include "fake_linux_files.h"
#include "fake_profile.h"
#include "fake_registry.h"
#include "fake_view.h"
#include "frm_main.h"

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override { fake::ResetConfigPlatform(); }
    void TearDown() override { fake::ResetConfigPlatform(); }
    fake::ConfigPlatform& fakes() { return fake::configPlatform(); }
};

class ToolTest : public ConfigTest {
public:
    struct RawDevice {
        std::string name;
        DWORD type = RIM_TYPEMOUSE;
        bool nameFails = false;  // GetRawInputDeviceInfoA answers -1
    };

protected:

    std::string exePath = "C:\\Games\\Lumtrax\\MorvaneConfig.exe";
    std::string iniPath = "C:\\Games\\Lumtrax\\Morvane.ini";
    fake::Profile profile;
    fake::Registry registry;
    fake::LinuxFiles linuxFiles = NotWine();
    fake::View view;
    config::FrmMainState state;
    std::vector<RawDevice> devices;
    bool rawInputMissing = false;   // user32 without Raw Input: the first list call fails
    bool secondListFails = false;   // a device arrived between the two list calls
    // What the first list call reports instead of the number of devices: more than there are,
    // as after a device was unplugged between the two calls, or an absurd count.
    std::optional<UINT> countedDevices;
    UINT offeredRecords = 0;        // the list size handed to the second call

    // Sets every fake operation that the window's logic may use.
    void Install() {
        fakes().GetModuleFileNameA = [this](HMODULE module, LPSTR buffer, DWORD size) -> DWORD {
            EXPECT_EQ(nullptr, module);
            const DWORD count = static_cast<DWORD>(std::min<std::size_t>(exePath.size(), size - 1));
            std::memcpy(buffer, exePath.data(), count);
            buffer[count] = '\0';
            return count;
        };
        profile.Install(fakes(), iniPath);
        registry.Install(fakes());
        linuxFiles.Install(fakes());
        fakes().GetRawInputDeviceList = [this](PRAWINPUTDEVICELIST list, PUINT count, UINT recordSize) -> UINT {
            EXPECT_EQ(sizeof(RAWINPUTDEVICELIST), recordSize);
            if (rawInputMissing) return static_cast<UINT>(-1);
            const UINT present = static_cast<UINT>(devices.size());
            if (!list) {
                *count = countedDevices.value_or(present);
                return 0;
            }
            offeredRecords = *count;
            // A list too short for every device is the platform's failure, with the count needed.
            if (secondListFails || *count < present) {
                *count = present;
                return static_cast<UINT>(-1);
            }
            const UINT stored = present;
            for (UINT i = 0; i < stored; ++i) {
                list[i].hDevice = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(i + 1));
                list[i].dwType = devices[i].type;
            }
            return stored;
        };
        fakes().GetRawInputDeviceInfoA = [this](HANDLE device, UINT command, LPVOID data, PUINT size) -> UINT {
            EXPECT_EQ(static_cast<UINT>(RIDI_DEVICENAME), command);
            const std::size_t index = reinterpret_cast<std::uintptr_t>(device) - 1;
            EXPECT_LT(index, devices.size());
            if (index >= devices.size() || devices[index].nameFails) return static_cast<UINT>(-1);
            const std::string& name = devices[index].name;
            if (name.size() + 1 > *size) {
                *size = static_cast<UINT>(name.size() + 1);
                return static_cast<UINT>(-1);
            }
            std::memcpy(data, name.c_str(), name.size() + 1);
            return static_cast<UINT>(name.size() + 1);
        };
    }

    static fake::LinuxFiles NotWine() {
        fake::LinuxFiles files;
        files.wine = false;
        return files;
    }

    // Initialize and Load of the window.
    void Start() {
        Install();
        config::frmMain_Initialize(state);
        config::frmMain_Load(state, view);
    }
};
