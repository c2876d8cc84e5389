// Calibration made in the game: Ctrl+F11 arms it, each player's next two pulls are its shots, and
// the calibration is in force at once and saved in MorvaneCalibration.ini beside Morvane.ini;
// Ctrl+Shift+F11 clears the saved one. The keys go through the keyboard proxy, the shots through
// the window procedure (Raw Input) or a Linux gun's records.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "fake_aim_targets.h"
#include "fake_com.h"
#include "gun_calibration.h"
#include "gun_window.h"
#include "keyboard_proxy.h"
#include "proxies.h"
#include "shim_test.h"

namespace {

using namespace fake;
using KeyState = std::array<BYTE, 256>;

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
constexpr int32_t kLeft = AimTargets::kClientLeft;
constexpr int32_t kTop = AimTargets::kClientTop;
constexpr char kIni[] = "C:\\Games\\Gallery\\Morvane.ini";
constexpr char kSaved[] = "C:\\Games\\Gallery\\MorvaneCalibration.ini";
constexpr BYTE kF11 = 0x57, kLeftControl = 0x1D, kRightControl = 0x9D, kLeftShift = 0x2A,
               kRightShift = 0x36;

struct Write {
    std::string section, key, value, file;  // value "(removed)" for a null value
    bool operator==(const Write&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Write& w) {
    return out << w.file << " [" << w.section << "] " << w.key << "=" << w.value;
}

class GameCalibrationTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        profile.clear();
        saved.clear();
        writes.clear();
        lines.clear();
        writeResult = TRUE;
        aims.Install(fakes(), kWindow);
        fakes().GetClientRect = [](HWND, LPRECT rect) {
            *rect = RECT{0, 0, 640, 480};
            return BOOL{1};
        };
        guns.Install(fakes(), kWindow);
        fakes().OutputDebugStringA = [this](LPCSTR line) { lines.push_back(line); };
        // Two files: the profile and the calibration file, each a map of "section|key".
        fakes().GetPrivateProfileStringA = [this](LPCSTR section, LPCSTR key, LPCSTR fallback,
                                                  LPSTR out, DWORD size, LPCSTR file) {
            auto& values = std::strcmp(file, kSaved) == 0 ? saved : profile;
            EXPECT_TRUE(std::strcmp(file, kSaved) == 0 || std::strcmp(file, kIni) == 0) << file;
            const auto found = values.find(std::string(section) + "|" + key);
            std::snprintf(out, size, "%s", found != values.end() ? found->second.c_str() : fallback);
            return static_cast<DWORD>(std::strlen(out));
        };
        fakes().WritePrivateProfileStringA = [this](LPCSTR section, LPCSTR key, LPCSTR value,
                                                    LPCSTR file) {
            writes.push_back({section, key, value ? value : "(removed)", file});
            if (value) {
                saved[std::string(section) + "|" + key] = value;
            } else {
                saved.erase(std::string(section) + "|" + key);
            }
            return writeResult;
        };
        fakes().GetFileAttributesA = [this](LPCSTR file) {
            EXPECT_STREQ(file, kSaved);
            return saved.empty() ? INVALID_FILE_ATTRIBUTES : DWORD{0x20};
        };
        std::strcpy(shimState.iniPath, kIni);
        std::strcpy(shimState.useConfig, "Gallery");
        std::strcpy(shimState.multiGun, "raw");
        shimState.rawInputRegistered = 1;
        for (int player = 0; player < 2; ++player) {
            // A hidden sight: only a shot writes the aim.
            playerSlots[player].hideGunSight = 1;
            playerSlots[player].triggerKey = 0x1E + player;
            playerSlots[player].reloadKey = 0x30 + player;
        }
    }

    void Start() {
        LoadGunPictures();
        LoadSavedCalibrations();
    }

    KeyState Poll(std::initializer_list<int> realDown = {}) {
        KeyState state{};
        for (int key : realDown) state[key] = 0x80;
        KeyboardGetDeviceState(reinterpret_cast<IDirectInputDeviceA*>(&proxy), 256, state.data());
        return state;
    }

    void Input(int player, USHORT flags, USHORT buttons, LONG x, LONG y) {
        guns.Report(player, flags, buttons, x, y);
    }
    // A pull and its release at the device values x, y; whether the pull raised the trigger.
    bool Shoot(int player, bool fromDevice, int32_t x, int32_t y) {
        bool pulled;
        if (fromDevice) {
            guns.Feed(player, {AbsX(x), AbsY(y), Trigger(1), Syn()});
            pulled = playerSlots[player].triggerHeld != 0;
            guns.Feed(player, {Trigger(0), Syn()});
        } else {
            Input(player, MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_DOWN, x, y);
            pulled = playerSlots[player].triggerHeld != 0;
            Input(player, MOUSE_MOVE_ABSOLUTE, RI_MOUSE_LEFT_BUTTON_UP, x, y);
        }
        return pulled;
    }
    std::array<int32_t, 4> Edges(int player) const {
        const GunPicture& p = gunPictures[player];
        if (p.calibrated == 0) return {0, 0, 0, 0};
        return {p.edges[0], p.edges[1], p.edges[2], p.edges[3]};
    }
    bool Said(const char* text) const {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    fake::ComObject device{fake::ComObject::Device};
    DeviceProxy proxy{nullptr, device.as<IDirectInputDeviceA>()};
    AimTargets aims;
    GunWindow guns;
    std::map<std::string, std::string> profile, saved;
    BOOL writeResult = TRUE;
    std::vector<Write> writes;
    std::vector<std::string> lines;
};

// --- The keys ----------------------------------------------------------------------------------

TEST_F(GameCalibrationTest, ControlF11ArmsControlShiftF11ClearsAndOnlyF11WithControlIsHidden) {
    const struct {
        const char* name;
        std::vector<int> down;
        int32_t enabled;
        bool hidden;      // F11 does not reach the game
        int32_t pending;  // the shots armed after the poll
        bool cleared;
    } rows[] = {
        {"F11 alone", {kF11}, 1, false, 0, false},
        {"Shift+F11", {kF11, kLeftShift}, 1, false, 0, false},
        {"Ctrl+F11", {kF11, kLeftControl}, 1, true, 2, false},
        {"right Ctrl+F11", {kF11, kRightControl}, 1, true, 2, false},
        {"Ctrl+Shift+F11", {kF11, kLeftControl, kLeftShift}, 1, true, 0, true},
        {"Ctrl+right Shift+F11", {kF11, kRightControl, kRightShift}, 1, true, 0, true},
        {"Ctrl alone", {kLeftControl}, 1, false, 0, false},
        {"Ctrl+F11, layer off", {kF11, kLeftControl}, 0, false, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        shimState.enabled = row.enabled;
        saved["Gallery|Player1Calibration"] = "1,2,3,4";
        KeyState state{};
        for (int key : row.down) state[key] = 0x80;
        KeyState polled = state;
        KeyboardGetDeviceState(reinterpret_cast<IDirectInputDeviceA*>(&proxy), 256, polled.data());
        EXPECT_EQ(polled[kF11], row.hidden ? 0 : state[kF11]);
        for (int key : row.down) {
            if (key != kF11) {
                EXPECT_EQ(polled[key], 0x80) << key;
            }
        }
        EXPECT_EQ(calibrationShots[0].pending.load(), row.pending);
        EXPECT_EQ(calibrationShots[1].pending.load(), row.pending);
        EXPECT_EQ(saved.empty(), row.cleared);
    }
}

TEST_F(GameCalibrationTest, KeysHeldOverManyPollsActOnce) {
    Poll({kF11, kLeftControl});
    calibrationShots[0].pending = 0;
    const KeyState held = Poll({kF11, kLeftControl});
    EXPECT_EQ(held[kF11], 0);                            // still hidden
    EXPECT_EQ(calibrationShots[0].pending.load(), 0);    // not armed again
    Poll({kLeftControl});
    Poll({kF11, kLeftControl});
    EXPECT_EQ(calibrationShots[0].pending.load(), 2);
}

// A player may let Ctrl go a moment before F11: the press stays the layer's until F11 comes up,
// and only a new press of F11 alone is the game's.
TEST_F(GameCalibrationTest, F11StaysHiddenUntilItsReleaseWhicheverKeyGoesFirst) {
    Poll({kF11, kLeftControl});
    EXPECT_EQ(Poll({kF11})[kF11], 0);
    EXPECT_EQ(calibrationShots[0].pending.load(), 2);
    Poll({});
    EXPECT_EQ(Poll({kF11})[kF11], 0x80);
}

// Three keys pressed together reach the poll in any order: Shift a poll after Ctrl+F11 still
// means Ctrl+Shift+F11, and the shots that press armed are called off.
TEST_F(GameCalibrationTest, ShiftJoiningTheHeldControlF11ClearsInstead) {
    saved["Gallery|Player1Calibration"] = "1,2,3,4";
    Poll({kF11, kLeftControl});
    EXPECT_EQ(calibrationShots[0].pending.load(), 2);
    EXPECT_EQ(Poll({kF11, kLeftControl, kLeftShift})[kF11], 0);
    EXPECT_EQ(calibrationShots[0].pending.load(), 0);
    EXPECT_TRUE(saved.empty());
    // Held on, and Shift let go and pressed again: the press has acted, once.
    saved["Gallery|Player1Calibration"] = "1,2,3,4";
    Poll({kF11, kLeftControl});
    Poll({kF11, kLeftControl, kLeftShift});
    EXPECT_EQ(calibrationShots[0].pending.load(), 0);
    EXPECT_FALSE(saved.empty());
    // Shift alone with F11, Ctrl let go first: not the clearing keys.
    Poll({});
    Poll({kF11, kLeftControl});
    Poll({kF11, kLeftShift});
    EXPECT_EQ(calibrationShots[0].pending.load(), 2);
    EXPECT_FALSE(saved.empty());
}

TEST_F(GameCalibrationTest, SwitchModeHasNothingToArm) {
    std::strcpy(shimState.multiGun, "switch");
    shimState.rawInputRegistered = 0;
    Poll({kF11, kLeftControl});
    EXPECT_EQ(calibrationShots[0].pending.load(), 0);
    EXPECT_TRUE(Said("switch mode has none to calibrate"));
}

// --- The shots ---------------------------------------------------------------------------------

struct ShotRow {
    const char* name;
    bool fromDevice;
    std::array<int32_t, 4> corners;  // the two shots: top-left x, y, bottom-right x, y
    int32_t x, y;                    // a shot after them
    int32_t screenX, screenY;        // where it aims
};

const ShotRow kShotRows[] = {
    {"raw input, pillarboxed", false, {8192, 0, 57343, 65535}, 32768, 32768, kLeft + 320,
     kTop + 240},
    {"raw input, X inverted", false, {57343, 0, 8192, 65535}, 57343, 65535, kLeft, kTop + 480},
    {"linux gun, its own -32768..32767", true, {-24576, -32768, 24575, 32767}, 0, 0, kLeft + 320,
     kTop + 240},
    {"linux gun, near the picture's right edge", true, {-24576, -32768, 24575, 32767}, 24000, 0,
     kLeft + 632, kTop + 240},
};

TEST_F(GameCalibrationTest, TwoShotsCalibrateSaveAndAimAtOnce) {
    for (const ShotRow& row : kShotRows) {
        for (int player = 0; player < 2; ++player) {
            SCOPED_TRACE(testing::Message() << row.name << ", player " << player + 1);
            SetUp();
            Start();
            Poll({kF11, kLeftControl});
            aims.Clear();  // of the parked sights
            // Neither shot is a pull for the game, nor aims.
            EXPECT_FALSE(Shoot(player, row.fromDevice, row.corners[0], row.corners[1]));
            EXPECT_EQ(calibrationShots[player].pending.load(), 1);
            EXPECT_TRUE(writes.empty());
            EXPECT_FALSE(Shoot(player, row.fromDevice, row.corners[2], row.corners[3]));
            EXPECT_EQ(aims.Of(player), AimTargets::kUnwrittenAim);
            const std::string text = std::to_string(row.corners[0]) + "," +
                                     std::to_string(row.corners[1]) + "," +
                                     std::to_string(row.corners[2]) + "," +
                                     std::to_string(row.corners[3]);
            EXPECT_EQ(writes, (std::vector<Write>{{"Gallery",
                                                   "Player" + std::to_string(player + 1) +
                                                       "Calibration",
                                                   text, kSaved}}));
            EXPECT_EQ(Edges(player), row.corners);
            EXPECT_TRUE(Said((std::string("is in force and saved in ") + kSaved).c_str()));
            // The other player, armed too, is still waiting for its shots.
            EXPECT_EQ(calibrationShots[1 - player].pending.load(), 2);

            // The next pull is a shot again, aimed through the new calibration.
            EXPECT_TRUE(Shoot(player, row.fromDevice, row.x, row.y));
            EXPECT_EQ(playerSlots[player].rawX, row.screenX);
            EXPECT_EQ(playerSlots[player].rawY, row.screenY);
            EXPECT_NE(aims.Of(player), AimTargets::kUnwrittenAim);
            EXPECT_EQ(writes.size(), 1u);
        }
    }
}

TEST_F(GameCalibrationTest, TwoShotsWithoutAWidthChangeNothing) {
    profile["Gallery|Player1Calibration"] = "0,0,65535,65535";
    Start();
    Poll({kF11, kLeftControl});
    Shoot(0, false, 30000, 100);
    Shoot(0, false, 30000, 60000);
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(Edges(0), (std::array<int32_t, 4>{0, 0, 65535, 65535}));
    EXPECT_EQ(calibrationShots[0].pending.load(), 0);
    EXPECT_TRUE(Said("span no width or no height"));
}

TEST_F(GameCalibrationTest, ACalibrationThatCannotBeSavedIsInForceAndSaidSo) {
    writeResult = FALSE;
    Start();
    Poll({kF11, kLeftControl});
    Shoot(0, false, 8192, 0);
    Shoot(0, false, 57343, 65535);
    EXPECT_EQ(Edges(0), (std::array<int32_t, 4>{8192, 0, 57343, 65535}));
    EXPECT_TRUE(Said("is in force, but could not be saved in"));
}

// A relative gun cannot be calibrated: its pull calls the shots off and is a pull.
TEST_F(GameCalibrationTest, ARelativeGunsPullCallsTheShotsOff) {
    Start();
    Poll({kF11, kLeftControl});
    Input(0, MOUSE_MOVE_RELATIVE, RI_MOUSE_LEFT_BUTTON_DOWN, 5, 5);
    EXPECT_EQ(calibrationShots[0].pending.load(), 0);
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
    EXPECT_TRUE(Said("player 1's gun reports relative moves, so it cannot be calibrated"));
}

// --- Start-up and clearing ---------------------------------------------------------------------

TEST_F(GameCalibrationTest, TheSavedCalibrationComesFirstAndClearingGoesBackToTheProfiles) {
    const struct {
        const char* name;
        const char* profile1;  // null: none
        const char* saved1;
        std::array<int32_t, 4> atStart, afterClear;
    } rows[] = {
        {"neither", nullptr, nullptr, {}, {}},
        {"the profile's", "1,2,3,4", nullptr, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"the saved one", nullptr, "10,20,30,40", {10, 20, 30, 40}, {}},
        {"both: the saved one", "1,2,3,4", "10,20,30,40", {10, 20, 30, 40}, {1, 2, 3, 4}},
        {"a saved one that is none", "1,2,3,4", "10,20,10,40", {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        if (row.profile1) profile["Gallery|Player1Calibration"] = row.profile1;
        if (row.saved1) saved["Gallery|Player1Calibration"] = row.saved1;
        saved["Other|Player1Calibration"] = "5,6,7,8";  // another game's
        Start();
        EXPECT_EQ(Edges(0), row.atStart);
        EXPECT_EQ(Edges(1), (std::array<int32_t, 4>{}));
        calibrationShots[1].pending = 2;
        Poll({kF11, kLeftControl, kLeftShift});
        EXPECT_EQ(Edges(0), row.afterClear);
        EXPECT_EQ(calibrationShots[1].pending.load(), 0);
        EXPECT_EQ(writes, (std::vector<Write>{{"Gallery", "Player1Calibration", "(removed)", kSaved},
                                              {"Gallery", "Player2Calibration", "(removed)", kSaved}}));
        EXPECT_EQ(saved.count("Other|Player1Calibration"), 1u);
        EXPECT_TRUE(Said("are cleared; the profile's is in force"));
    }
}

TEST_F(GameCalibrationTest, ClearingWithoutASavedFileMakesNone) {
    Start();
    Poll({kF11, kLeftControl, kLeftShift});
    EXPECT_TRUE(writes.empty());
    EXPECT_TRUE(Said("no calibration made in the game is saved"));
}

}  // namespace
