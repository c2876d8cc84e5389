// Calibration for any picture: PlayerNCalibration gives the device values at the edges of the
// game's picture, and an absolute gun (Raw Input, or a Linux input device in its own units) then
// aims through the picture, the game window's client area, instead of over the whole desktop.
// The client area is 640 x 480 at (100, 50) on a 1024 x 768 desktop.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fake_aim_targets.h"
#include "gun_picture.h"
#include "gun_window.h"
#include "shim_test.h"

namespace {

using namespace fake;

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
constexpr int32_t kLeft = AimTargets::kClientLeft;
constexpr int32_t kTop = AimTargets::kClientTop;

enum class Gun { RawInput, Linux };

class PictureCalibrationTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        aims.Install(fakes(), kWindow);
        fakes().GetClientRect = [](HWND, LPRECT rect) {
            *rect = RECT{0, 0, 640, 480};
            return BOOL{1};
        };
        guns.Install(fakes(), kWindow);
        fakes().OutputDebugStringA = [this](LPCSTR line) { lines.push_back(line); };
        fakes().GetPrivateProfileStringA = [this](LPCSTR, LPCSTR key, LPCSTR fallback, LPSTR out,
                                                  DWORD size, LPCSTR) {
            const char* value = fallback;
            if (std::strcmp(key, "Player1Calibration") == 0) value = calibration;
            std::snprintf(out, size, "%s", value);
            return static_cast<DWORD>(std::strlen(out));
        };
        std::strcpy(shimState.multiGun, "raw");
        shimState.numPlayers = 1;
        shimState.rawInputRegistered = 1;
    }

    void Load(const char* text) {
        calibration = text;
        lines.clear();
        LoadGunPictures();
    }

    void Input(USHORT flags, USHORT buttons, LONG x, LONG y) { guns.Report(0, flags, buttons, x, y); }
    void Feed(const std::vector<Event>& events) { guns.Feed(0, events); }
    void AimAt(Gun gun, int32_t x, int32_t y) {
        if (gun == Gun::RawInput) {
            Input(MOUSE_MOVE_ABSOLUTE, 0, x, y);
        } else {
            Feed({AbsX(x), AbsY(y), Syn()});
        }
    }
    std::string Lines() const {
        std::string all;
        for (const std::string& line : lines) all += line;
        return all;
    }

    AimTargets aims;
    GunWindow guns;
    const char* calibration = "";
    std::vector<std::string> lines;
};

struct MapRow {
    const char* name;
    Gun gun;
    const char* calibration;
    int32_t x, y;              // the device's values
    int32_t screenX, screenY;  // where the aim lands
};

// A 4:3 picture pillarboxed on a 16:9 screen: the bars take an eighth of the range on each side.
const MapRow kMapRows[] = {
    {"raw: top-left corner", Gun::RawInput, "8192,0,57343,65535", 8192, 0, kLeft, kTop},
    {"raw: middle", Gun::RawInput, "8192,0,57343,65535", 32768, 32768, kLeft + 320, kTop + 240},
    {"raw: bottom-right corner", Gun::RawInput, "8192,0,57343,65535", 57343, 65535, kLeft + 640,
     kTop + 480},
    // -54.6 pixels: the floor, so that a point left of the picture stays left of it.
    {"raw: in the left bar", Gun::RawInput, "8192,0,57343,65535", 4000, 0, kLeft - 55, kTop},
    {"raw: reversed X (an inverted axis)", Gun::RawInput, "57343,0,8192,65535", 57343, 65535, kLeft,
     kTop + 480},
    {"raw: reversed X, middle", Gun::RawInput, "57343,0,8192,65535", 32768, 0, kLeft + 319, kTop},
    {"raw: blanks around the values", Gun::RawInput, " 8192 , 0,57343 ,65535 ", 57343, 0,
     kLeft + 640, kTop},
    // Without a calibration, or with one that cannot be used, the desktop holds the whole range.
    {"raw: none", Gun::RawInput, "", 32768, 32768, 512, 384},
    {"raw: no width", Gun::RawInput, "8192,0,8192,65535", 32768, 32768, 512, 384},
    {"raw: no height", Gun::RawInput, "0,100,65535,100", 32768, 32768, 512, 384},
    {"raw: three values", Gun::RawInput, "8192,0,57343", 32768, 32768, 512, 384},
    {"raw: a fifth value", Gun::RawInput, "8192,0,57343,65535,1", 32768, 32768, 512, 384},
    // A gun that reports -32768..32767 without a descriptor: its own values, not the 0..32767
    // taken for its range, are the calibration's units.
    {"linux: middle in its own units", Gun::Linux, "-24576,-32768,24575,32767", 0, 0, kLeft + 320,
     kTop + 240},
    {"linux: top-left corner", Gun::Linux, "-24576,-32768,24575,32767", -24576, -32768, kLeft, kTop},
    {"linux: reversed Y", Gun::Linux, "-24576,32767,24575,-32768", 24575, 32767, kLeft + 640, kTop},
    // A gun whose Y grows upwards (a GunCon 3): the top's value is the greater.
    {"linux: Y growing upwards, a quarter down", Gun::Linux, "-32768,24000,32767,-24000", 0, 12000,
     kLeft + 320, kTop + 120},
    {"linux: Y growing upwards, three quarters down", Gun::Linux, "-32768,24000,32767,-24000", 0,
     -12000, kLeft + 320, kTop + 360},
    {"linux: none (0 of 0..32767 is the desktop's left edge)", Gun::Linux, "", 0, 16384, 0, 384},
    {"linux: no width", Gun::Linux, "5,5,5,900", 0, 16384, 0, 384},
};

TEST_F(PictureCalibrationTest, AnAbsoluteGunAimsThroughTheCalibratedPicture) {
    for (const MapRow& row : kMapRows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Load(row.calibration);
        AimAt(row.gun, row.x, row.y);
        EXPECT_EQ(playerSlots[0].rawX, row.screenX);
        EXPECT_EQ(playerSlots[0].rawY, row.screenY);
    }
}

TEST_F(PictureCalibrationTest, ACalibrationThatCannotBeUsedIsSaidAndSoIsOneThatSwitchModeIgnores) {
    const struct {
        const char* calibration;
        const char* multiGun;
        const char* said;  // null: no line
    } cases[] = {
        {"", "raw", nullptr},
        {"8192,0,57343,65535", "raw", nullptr},
        {"8192,0,8192,65535", "raw", "Player1Calibration 8192,0,8192,65535 spans no width or no height"},
        {"1,2,3", "raw", "Player1Calibration \"1,2,3\" is not <left>,<top>,<right>,<bottom>"},
        {"a,b,c,d", "raw", "is not <left>,<top>,<right>,<bottom>"},
        {"8192,0,57343,65535", "switch", "Player1Calibration is for a gun that reports absolute "
                                         "positions in raw mode; switch mode ignores it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.calibration);
        SetUp();
        std::strcpy(shimState.multiGun, c.multiGun);
        Load(c.calibration);
        if (c.said == nullptr) {
            EXPECT_EQ(Lines(), "");
        } else {
            EXPECT_NE(Lines().find(c.said), std::string::npos) << Lines();
        }
    }
}

// A relative gun has no device values to map: the calibration is not used, and that is said once.
TEST_F(PictureCalibrationTest, ARelativeGunIgnoresTheCalibrationAndSaysSoOnce) {
    for (Gun gun : {Gun::RawInput, Gun::Linux}) {
        SetUp();
        Load("8192,0,57343,65535");
        playerSlots[0].rawX = 500;
        playerSlots[0].rawY = 300;
        for (int i = 0; i < 2; ++i) {
            if (gun == Gun::RawInput) {
                Input(MOUSE_MOVE_RELATIVE, 0, 10, 5);
            } else {
                Feed({RelX(10), RelY(5), Syn()});
            }
        }
        EXPECT_EQ(playerSlots[0].rawX, 520);
        EXPECT_EQ(playerSlots[0].rawY, 310);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("player 1's gun reports relative moves, so Player1Calibration is "
                                "not used"),
                  std::string::npos);
    }
}

// With a calibration, off the picture is off the calibrated picture: a pull in a bar is a reload,
// and a device value that is the edge of the range taken for the gun (0 of 0..32767) but inside
// the picture is a shot.
TEST_F(PictureCalibrationTest, OffThePictureIsOffTheCalibratedPicture) {
    const struct {
        const char* name;
        Gun gun;
        int32_t x, y;
        bool reload;
        const char* calibration = nullptr;  // the gun's usual one when none
    } rows[] = {
        {"raw: inside", Gun::RawInput, 32768, 32768, false},
        {"raw: next to the left edge", Gun::RawInput, 8193, 1, false},
        {"raw: at the left edge", Gun::RawInput, 8192, 32768, true},
        {"raw: in the left bar", Gun::RawInput, 4000, 32768, true},
        {"raw: in the right bar", Gun::RawInput, 60000, 32768, true},
        {"raw: at the bottom edge", Gun::RawInput, 32768, 65535, true},
        {"linux: 0, the middle of the picture", Gun::Linux, 0, 0, false},
        {"linux: in the right bar", Gun::Linux, 30000, 0, true},
        {"linux, Y growing upwards: inside", Gun::Linux, 0, 20000, false, "-32768,24000,32767,-24000"},
        {"linux, Y growing upwards: above the top", Gun::Linux, 0, 30000, true, "-32768,24000,32767,-24000"},
        {"linux, Y growing upwards: below the bottom", Gun::Linux, 0, -30000, true,
         "-32768,24000,32767,-24000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Load(row.calibration != nullptr ? row.calibration
             : row.gun == Gun::RawInput ? "8192,0,57343,65535"
                                        : "-24576,-32768,24575,32767");
        gunPictures[0].offscreenReload = 1;
        if (row.gun == Gun::RawInput) {
            Input(MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN, row.x, row.y);
        } else {
            Feed({AbsX(row.x), AbsY(row.y), Trigger(1), Syn()});
        }
        EXPECT_EQ(playerSlots[0].reloadHeld, row.reload ? 1 : 0);
        EXPECT_EQ(playerSlots[0].triggerHeld, row.reload ? 0 : 1);
    }
}

}  // namespace
