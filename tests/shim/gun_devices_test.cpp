#include "gun_devices.h"

#include <cstring>
#include <string>
#include <vector>

#include "fake_raw_input.h"
#include "ini_file.h"
#include "shim_test.h"
#include "temp_file.h"

namespace {

using fake::raw;

HANDLE Handle(uintptr_t value) { return reinterpret_cast<HANDLE>(value); }

const char kGun[] =
    "\\\\?\\HID#VID_0B9A&PID_016A#7&2a1b&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
// The same gun in another port: its instance differs, its model does not.
const char kGunOtherPort[] =
    "\\\\?\\HID#VID_0b9a&PID_016a#7&9f9f&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";
const char kOtherMouse[] =
    "\\\\?\\HID#VID_046D&PID_C077#7&1111&0&0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}";

TEST(SameDeviceModel, ComparesTheVendorAndProductPartOnly) {
    struct Case {
        const char* first;
        const char* second;
        bool same;
    };
    const Case cases[] = {
        {kGun, kGunOtherPort, true},  // letter case aside
        {kGun, kGun, true},
        {kGun, kOtherMouse, false},
        {"HID#VID_0B9A&PID_016A&MI_01#x", kGun, true},  // an interface suffix is no part of it
        {"HID#VID_0B9A&PID_016AB#x", kGun, false},      // a longer product id is another model
        {"HID#VID_0B9A&PID_#x", "HID#VID_0B9A&PID_#y", false},  // no digits: no model
        {"\\\\?\\Root#RDP_MOU#0000#{x}", "\\\\?\\Root#RDP_MOU#0000#{x}", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(SameDeviceModel(c.first, c.second), c.same);
        EXPECT_EQ(SameDeviceModel(c.second, c.first), c.same);
    }
}

class GunDevicesTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        fake::BindRawInput({{Handle(0x101), RIM_TYPEKEYBOARD, "\\\\?\\HID#VID_0B9A&PID_016A#kbd"},
                            {Handle(0x102), RIM_TYPEMOUSE, kOtherMouse},
                            {Handle(0x103), RIM_TYPEMOUSE, kGunOtherPort}});
        std::snprintf(shimState.iniPath, sizeof shimState.iniPath, "%s", profile.path());
        fakes().GetPrivateProfileStringA = [](LPCSTR section, LPCSTR key, LPCSTR fallback,
                                              LPSTR buffer, DWORD size, LPCSTR file) -> DWORD {
            return hostini::GetPrivateProfileStringA(section, key, fallback, buffer, size, file);
        };
    }
    void TearDown() override {
        raw = fake::RawInput{};
        ShimTest::TearDown();
    }
    hostini::TempFile profile{""};
};

// The line names the saved device and, of the mice present, the first of the same model: a
// keyboard of that model is no gun to choose.
TEST_F(GunDevicesTest, MissingGunNamesTheMouseOfTheSameModel) {
    char text[1024];
    DescribeMissingGun(1, kGun, text, sizeof text);
    EXPECT_EQ(std::string(text),
              std::string("player 1's gun gets no input: its device is not present ") +
                  "(Player1Device=\"" + kGun +
                  "\"); a mouse of the same model is (choose it for player 1 in "
                  "MorvaneConfig.exe): \"" +
                  kGunOtherPort + "\"");

    raw.devices.pop_back();
    DescribeMissingGun(2, kGun, text, sizeof text);
    EXPECT_EQ(std::string(text),
              std::string("player 2's gun gets no input: its device is not present ") +
                  "(Player2Device=\"" + kGun +
                  "\"), nor any mouse of the same model (plug the gun in, or choose another "
                  "in MorvaneConfig.exe)");

    // Without Raw Input there is nothing to offer; a short buffer is cut, not overrun.
    realLibrary.GetRawInputDeviceList = nullptr;
    char cut[40];
    DescribeMissingGun(1, kGun, cut, sizeof cut);
    EXPECT_EQ(std::strlen(cut), sizeof cut - 1);
}

// A Linux input device saved for a gun, on Windows: read only under Wine; a path that is refused
// says why. Neither is looked for among the Raw Input mice.
TEST_F(GunDevicesTest, MissingGunNamedByAPathSaysWhy) {
    const struct {
        const char* saved;
        const char* text;
    } cases[] = {
        {"/dev/input/by-id/usb-Gun-event-mouse",
         "player 1's gun gets no input: Player1Device names a Linux input device, which is read "
         "only under Wine (\"/dev/input/by-id/usb-Gun-event-mouse\")"},
        {"/dev/input/mouse0",
         "player 1's gun gets no input: Player1Device \"/dev/input/mouse0\" is neither "
         "/dev/input/eventN nor a link below /dev/input/by-id or /dev/input/by-path"},
    };
    for (const auto& c : cases) {
        char text[1024];
        DescribeMissingGun(1, c.saved, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
}

// Only a player that the loader read, in raw mode, with a saved name that its look-up missed.
TEST_F(GunDevicesTest, SavedGunMissingOnlyForLoadedRawPlayersWithoutTheirDevice) {
    profile.Write("[General]\r\nPlayer1Device=gone\r\nPlayer2Device=\r\n");
    std::strcpy(shimState.multiGun, "raw");
    shimState.numPlayers = 2;
    char saved[64];
    EXPECT_TRUE(SavedGunMissing(1, saved, sizeof saved));
    EXPECT_STREQ(saved, "gone");
    EXPECT_FALSE(SavedGunMissing(2, saved, sizeof saved)) << "nothing saved";
    EXPECT_STREQ(saved, "");

    playerSlots[0].rawDevice = Handle(0x103);
    EXPECT_FALSE(SavedGunMissing(1, saved, sizeof saved)) << "found at start-up";
    playerSlots[0].rawDevice = nullptr;
    shimState.numPlayers = 0;
    EXPECT_FALSE(SavedGunMissing(1, saved, sizeof saved)) << "no player loaded";
    shimState.numPlayers = 1;
    std::strcpy(shimState.multiGun, "Raw");
    EXPECT_FALSE(SavedGunMissing(1, saved, sizeof saved)) << "not raw mode: no device is used";
}

}  // namespace
