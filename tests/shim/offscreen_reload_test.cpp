// Reload by shooting off screen: with PlayerNOffscreenReload on, a trigger pull aimed off the
// game's picture, or at the edge of the gun's range, is a reload press held until that trigger's
// release, in every way of reading a gun. Each row pulls once through the window procedure or a
// Linux gun's records and lets go; the hidden sight makes a shot's aim write the only one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fake_aim_targets.h"
#include "gun_picture.h"
#include "gun_window.h"
#include "shim_test.h"
#include "window_hook.h"

namespace {

using namespace fake;

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
constexpr LONG kNoY = INT32_MIN;  // a Linux frame that gives X only

enum class Source { Switch, RawAbsolute, RawRelative, LinuxAbsolute, LinuxRelative };

struct PullRow {
    const char* name;
    Source source;
    int32_t option;  // PlayerNOffscreenReload
    // Switch: the client point; absolute: the report's values (a Linux gun's range is 0..32767);
    // relative: the move from the middle of the desktop (512, 384 of 1024 x 768).
    LONG x, y;
    bool reload;  // the pull is a reload press, not a shot
};

const PullRow kRows[] = {
    // The client area is 640 x 480: its border is columns 0 and 639, rows 0 and 479.
    {"switch: inside", Source::Switch, 1, 320, 240, false},
    {"switch: next to the left border", Source::Switch, 1, 1, 240, false},
    {"switch: left border", Source::Switch, 1, 0, 240, true},
    {"switch: right border", Source::Switch, 1, 639, 240, true},
    {"switch: next to the right border", Source::Switch, 1, 638, 478, false},
    {"switch: bottom border", Source::Switch, 1, 320, 479, true},
    {"switch: above the client area (a captured mouse)", Source::Switch, 1, 320, -4, true},
    {"switch: border, option off", Source::Switch, 0, 0, 240, false},
    {"raw absolute: inside", Source::RawAbsolute, 1, 32768, 32768, false},
    {"raw absolute: one in from both edges", Source::RawAbsolute, 1, 1, 65534, false},
    {"raw absolute: X at 0", Source::RawAbsolute, 1, 0, 32768, true},
    {"raw absolute: Y at 65535", Source::RawAbsolute, 1, 32768, 65535, true},
    {"raw absolute: past the range", Source::RawAbsolute, 1, 70000, 32768, true},
    {"raw absolute: edge, option off", Source::RawAbsolute, 0, 0, 0, false},
    {"raw relative: inside", Source::RawRelative, 1, 100, -100, false},
    {"raw relative: one short of the right edge", Source::RawRelative, 1, 510, 0, false},
    {"raw relative: the last column", Source::RawRelative, 1, 511, 0, true},
    {"raw relative: held at the left edge", Source::RawRelative, 1, -5000, 0, true},
    {"raw relative: held at the bottom edge", Source::RawRelative, 1, 0, 5000, true},
    {"raw relative: edge, option off", Source::RawRelative, 0, -5000, 0, false},
    {"linux absolute: inside", Source::LinuxAbsolute, 1, 16000, 16000, false},
    {"linux absolute: at its maximum", Source::LinuxAbsolute, 1, 32767, 16000, true},
    {"linux absolute: at its minimum", Source::LinuxAbsolute, 1, 16000, 0, true},
    {"linux absolute: past its maximum", Source::LinuxAbsolute, 1, 16000, 40000, true},
    {"linux absolute: X only, inside (Y never reported)", Source::LinuxAbsolute, 1, 16000, kNoY,
     false},
    {"linux absolute: X only, at its maximum", Source::LinuxAbsolute, 1, 32767, kNoY, true},
    {"linux absolute: edge, option off", Source::LinuxAbsolute, 0, 32767, 0, false},
    {"linux relative: inside", Source::LinuxRelative, 1, 20, 20, false},
    {"linux relative: held at the top edge", Source::LinuxRelative, 1, 0, -9000, true},
};

class OffscreenReloadTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        aims.Install(fakes(), kWindow);
        // A 640 x 480 client area at scale 640 x 480.
        fakes().GetClientRect = [](HWND, LPRECT rect) {
            *rect = RECT{0, 0, 640, 480};
            return BOOL{1};
        };
        shimState.scaleWidth = 640;
        shimState.scaleHeight = 480;
        guns.Install(fakes(), kWindow);
        playerSlots[0].rawX = 512;
        playerSlots[0].rawY = 384;
        playerSlots[0].hideGunSight = 1;
        playerSlots[0].extra1Key = 0x30;
    }

    void Input(USHORT flags, USHORT buttons, LONG x, LONG y) { guns.Report(0, flags, buttons, x, y); }
    void Feed(const std::vector<Event>& events) { guns.Feed(0, events); }

    void Pull(const PullRow& row) {
        switch (row.source) {
        case Source::Switch:
            GameWindowProc(kWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(row.x, row.y));
            break;
        case Source::RawAbsolute:
            Input(MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN, row.x, row.y);
            break;
        case Source::RawRelative:
            Input(MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_DOWN, row.x, row.y);
            break;
        case Source::LinuxAbsolute:
            if (row.y == kNoY) {
                Feed({AbsX(row.x), Trigger(1), Syn()});
            } else {
                Feed({AbsX(row.x), AbsY(row.y), Trigger(1), Syn()});
            }
            break;
        case Source::LinuxRelative:
            Feed({RelX(row.x), RelY(row.y), Trigger(1), Syn()});
            break;
        }
    }
    void Release(const PullRow& row) {
        switch (row.source) {
        case Source::Switch:
            GameWindowProc(kWindow, WM_LBUTTONUP, 0, MAKELPARAM(row.x, row.y));
            break;
        case Source::RawAbsolute:
        case Source::RawRelative:
            Input(MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_UP, 0, 0);
            break;
        case Source::LinuxAbsolute:
        case Source::LinuxRelative:
            Feed({Trigger(0), Syn()});
            break;
        }
    }

    AimTargets aims;
    GunWindow guns;
};

TEST_F(OffscreenReloadTest, APullOffThePictureIsAReloadHeldUntilItsRelease) {
    for (const PullRow& row : kRows) {
        SCOPED_TRACE(row.name);
        SetUp();
        gunPictures[0].offscreenReload = row.option;
        shimState.rawInputRegistered = row.source == Source::Switch ? 0 : 1;

        Pull(row);
        const PlayerSlot& slot = playerSlots[0];
        EXPECT_EQ(slot.triggerHeld, row.reload ? 0 : 1);
        EXPECT_EQ(slot.reloadHeld, row.reload ? 1 : 0);
        EXPECT_EQ(slot.extra1Held, 0);
        // A reload press is no shot: nothing is aimed.
        EXPECT_EQ(aims.Of(0) == AimTargets::kUnwrittenAim, row.reload);

        Release(row);
        EXPECT_EQ(slot.triggerHeld, 0);
        EXPECT_EQ(slot.reloadHeld, 0);
        EXPECT_EQ(gunPictures[0].offscreenPull, 0);
        EXPECT_EQ(playerSlots[1].reloadHeld + playerSlots[1].triggerHeld, 0);
    }
}

// Reload and trigger at once off the picture: the pull is the reload, not extra1's gesture.
TEST_F(OffscreenReloadTest, AnOffscreenPullWithReloadDownIsNoExtra1) {
    shimState.rawInputRegistered = 1;
    gunPictures[0].offscreenReload = 1;
    Input(MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN | RI_MOUSE_RIGHT_BUTTON_DOWN, 0, 100);
    EXPECT_EQ(playerSlots[0].extra1Held, 0);
    EXPECT_EQ(playerSlots[0].reloadHeld, 1);
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
}

// The option is read per player from the game's section: a tick, on when the number is not 0,
// off when it is missing; a player beyond NumPlayers is not read.
TEST(OffscreenReloadOption, IsReadPerPlayerFromTheGamesSection) {
    struct Case {
        const char* player1;  // null: the key is missing
        const char* player2;
        int32_t numPlayers;
        int32_t on1, on2;
    };
    const Case cases[] = {
        {nullptr, nullptr, 2, 0, 0}, {"1", "0", 2, 1, 0},    {"0x10", "-1", 2, 1, 1},
        {"yes", " 2", 2, 0, 1},      {"1", "1", 1, 1, 0},
    };
    for (const Case& c : cases) {
        fake::ResetPlatform();
        fake::ResetShimRecords();
        std::strcpy(shimState.useConfig, "Gallery");
        std::strcpy(shimState.iniPath, "C:\\Game\\Morvane.ini");
        shimState.numPlayers = c.numPlayers;
        fake::platform().GetPrivateProfileStringA = [&](LPCSTR section, LPCSTR key, LPCSTR fallback,
                                                        LPSTR out, DWORD size, LPCSTR file) {
            EXPECT_STREQ(section, "Gallery");
            EXPECT_STREQ(file, "C:\\Game\\Morvane.ini");
            const char* value = fallback;
            if (std::strcmp(key, "Player1OffscreenReload") == 0 && c.player1) value = c.player1;
            if (std::strcmp(key, "Player2OffscreenReload") == 0 && c.player2) value = c.player2;
            std::snprintf(out, size, "%s", value);
            return static_cast<DWORD>(std::strlen(out));
        };
        LoadGunPictures();
        EXPECT_EQ(gunPictures[0].offscreenReload, c.on1) << c.player1;
        EXPECT_EQ(gunPictures[1].offscreenReload, c.on2) << c.player2;
    }
    fake::ResetPlatform();
    fake::ResetShimRecords();
}

}  // namespace
