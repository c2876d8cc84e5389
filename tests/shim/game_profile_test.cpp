/*
 * Tests the loading of a game profile. LoadGameProfile builds the ini path beside the executable,
 * reads [General] and then the section that UseConfig names, and fills shimState and playerSlots.
 * It answers 1 when it accepts the profile; when it refuses it answers 0 and leaves a
 * profileRefusal that DescribeProfileRefusal turns into text. The fixture answers
 * GetPrivateProfileStringA from a real temporary file parsed by hostini, and it records every
 * named key that is asked for, so a test can check where reading stopped. Raw Input lookups are
 * bound to fake::RawInput devices, and the FindRawInputDevice tests drive its count-then-fetch
 * device list through failure, growth and shrinkage.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fake_raw_input.h"
#include "game_profile.h"
#include "ini_file.h"
#include "temp_file.h"
#include "shim_test.h"

namespace {

// GetModuleFileNameA answers this path, so the profile path built beside it is exactly kIniPath.
const char kGamePath[] = "C:\\Games\\Gallery\\gallery.exe";
const char kIniPath[] = "C:\\Games\\Gallery\\Morvane.ini";

// The profile every test starts from: both players are complete, and the numbers mix forms on
// purpose. "0x280" must read as 640, "-10" as -10 and "020" as 16, so the loader evidently reads
// numbers with base prefixes, where a leading 0 means octal.
const char kCompleteProfile[] =
    "[General]\r\n"
    "UseConfig=Gallery\r\n"
    "MultiGun=switch\r\n"
    "Player1Device=\\\\?\\HID#gun1\r\n"
    "Player2Device=\\\\?\\HID#gun2\r\n"
    "[Gallery]\r\n"
    "WindowClass=LumtraxGallery\r\n"
    "WindowTitle=Lumtrax Gallery\r\n"
    "ScaleWidth=0x280\r\n"
    "ScaleHeight=480\r\n"
    "ScaleOffsetX=-10\r\n"
    "ScaleOffsetY=020\r\n"
    "DataType=float\r\n"
    "CancelMouseButtons=0\r\n"
    "CancelMouseMove=2\r\n"
    "NumPlayers=2\r\n"
    "Player1GunX=0x00401000\r\n"
    "Player1GunY=0x00401004\r\n"
    "Player1Trigger=0x1D\r\n"
    "Player1Reload=0x39\r\n"
    "Player1Start=2\r\n"
    "Player1RemapStart=3\r\n"
    "Player1Extra1=4\r\n"
    "Player1Extra2=5\r\n"
    "Player1HideGunSight=1\r\n"
    "Player1AutoReload=0\r\n"
    "Player2GunX=0x00401008\r\n"
    "Player2GunY=0x0040100C\r\n"
    "Player2Trigger=0x38\r\n"
    "Player2Reload=0x1C\r\n"
    "Player2Start=6\r\n"
    "Player2RemapStart=7\r\n"
    "Player2Extra1=8\r\n"
    "Player2Extra2=9\r\n"
    "Player2HideGunSight=0\r\n"
    "Player2AutoReload=1\r\n";

using fake::raw;

// Gives each fake device a distinct, recognisable handle, so a test can tell which device a lookup
// returned.
HANDLE Handle(uintptr_t value) { return reinterpret_cast<HANDLE>(value); }

// Expected values for one PlayerSlot, listed in the order that ExpectSlot compares them.
struct SlotValues {
    uint32_t gunX, gunY;
    int32_t trigger, reload, start, remapStart, extra1, extra2, hideGunSight, autoReload;
};

// Compares one field at a time, so that a failure names the field that differs instead of just the
// slot.
void ExpectSlot(const PlayerSlot& slot, const SlotValues& v) {
    EXPECT_EQ(slot.gunXAddress, v.gunX);
    EXPECT_EQ(slot.gunYAddress, v.gunY);
    EXPECT_EQ(slot.triggerKey, v.trigger);
    EXPECT_EQ(slot.reloadKey, v.reload);
    EXPECT_EQ(slot.startKey, v.start);
    EXPECT_EQ(slot.remapStartKey, v.remapStart);
    EXPECT_EQ(slot.extra1Key, v.extra1);
    EXPECT_EQ(slot.extra2Key, v.extra2);
    EXPECT_EQ(slot.hideGunSight, v.hideGunSight);
    EXPECT_EQ(slot.autoReload, v.autoReload);
}

// Each test starts from kCompleteProfile in a fresh temporary file, with fake Raw Input devices
// and an empty record of keys read.
class GameProfileTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        // Resets the fake so device lists, failure switches and call counters from an earlier test
        // cannot leak in. The three devices have different types, so a lookup that finds gun2,
        // which is a HID device, shows that names are compared whatever the type.
        raw = fake::RawInput{};
        raw.devices = {{Handle(0x101), RIM_TYPEKEYBOARD, "\\\\?\\HID#keyboard"},
                       {Handle(0x102), RIM_TYPEMOUSE, "\\\\?\\HID#gun1"},
                       {Handle(0x103), RIM_TYPEHID, "\\\\?\\HID#gun2"}};
        ResetRecords();
        // The null module asks for the executable's own path, and the size check pins the buffer
        // the loader passes to MAX_PATH. The path boundary tests depend on that size.
        fakes().GetModuleFileNameA = [](HMODULE module, LPSTR name, DWORD size) -> DWORD {
            EXPECT_EQ(module, nullptr);
            EXPECT_EQ(size, static_cast<DWORD>(MAX_PATH));
            std::strcpy(name, kGamePath);
            return static_cast<DWORD>(std::strlen(kGamePath));
        };
        // The profile is a real file read by the host reader; the shim must ask for kIniPath.
        fakes().GetPrivateProfileStringA = [this](LPCSTR section, LPCSTR key, LPCSTR fallback,
                                                  LPSTR buffer, DWORD size, LPCSTR file) -> DWORD {
            // Every read must target the path built beside the executable. The call is then
            // forwarded to the host reader with the temporary file's path, so real ini parsing
            // rules apply: missing keys, empty values and case-insensitive section names.
            EXPECT_STREQ(file, kIniPath);
            // Keys are recorded in the order they are read, so keysRead.back() shows where loading
            // stopped.
            if (key) keysRead.push_back(key);  // a null key asks for the section's key names
            return hostini::GetPrivateProfileStringA(section, key, fallback, buffer, size,
                                                     profile.path());
        };
        // Existence is checked by opening the temporary file. A test that empties the profile with
        // Write(nullptr) therefore sees INVALID_FILE_ATTRIBUTES, and the refusal names the missing
        // file.
        fakes().GetFileAttributesA = [this](LPCSTR file) -> DWORD {
            EXPECT_STREQ(file, kIniPath);
            std::FILE* there = std::fopen(profile.path(), "rb");
            if (!there) return INVALID_FILE_ATTRIBUTES;
            std::fclose(there);
            return FILE_ATTRIBUTE_NORMAL;
        };
    }
    void TearDown() override {
        // Clears the fake devices before the base teardown, so no device list outlives the test.
        raw = fake::RawInput{};
        ShimTest::TearDown();
    }
    // Load-time records, with Raw Input bound to the fakes.
    void ResetRecords() {
        // Shim records are reset first. The Raw Input pointers are bound only after that, so every
        // lookup lists the fake devices rather than real ones.
        fake::ResetShimRecords();
        realLibrary.GetRawInputDeviceList = fake::GetRawInputDeviceList;
        realLibrary.GetRawInputDeviceInfoA = fake::GetRawInputDeviceInfoA;
        // Emptied together with the records, so each load in a looped test is judged only by its
        // own reads.
        keysRead.clear();
    }
    // Sets (or, with a null value, deletes) one key of the profile file.
    void Edit(const char* section, const char* key, const char* value) {
        // Asserted, so that an edit that failed stops the test instead of letting it check a
        // profile that was not changed.
        ASSERT_TRUE(hostini::WritePrivateProfileStringA(section, key, value, profile.path()));
    }
    // True only when a key of exactly that name was asked for.
    bool Read(const std::string& key) const {
        for (const std::string& k : keysRead) {
            if (k == key) return true;
        }
        return false;
    }
    // Matches by prefix: for player 2, keys such as "Player2Trigger" or "Player2Device" count as
    // reading that player.
    bool ReadAnyOfPlayer(int player) const {
        std::string prefix = "Player" + std::to_string(player);
        for (const std::string& k : keysRead) {
            if (k.compare(0, prefix.size(), prefix) == 0) return true;
        }
        return false;
    }

    // The temporary file that holds the profile. Tests change it with Edit, one key at a time, or
    // replace all of it with Write.
    hostini::TempFile profile{kCompleteProfile};
    std::vector<std::string> keysRead;
};

TEST_F(GameProfileTest, CompleteProfileFillsTheStateAndBothSlots) {
    ASSERT_EQ(LoadGameProfile(), 1);

    EXPECT_STREQ(shimState.iniPath, kIniPath);
    EXPECT_STREQ(shimState.useConfig, "Gallery");
    EXPECT_STREQ(shimState.windowClass, "LumtraxGallery");
    EXPECT_STREQ(shimState.windowTitle, "Lumtrax Gallery");
    EXPECT_STREQ(shimState.multiGun, "switch");
    // "0x280" is hexadecimal: 2*256 + 8*16 = 640.
    EXPECT_EQ(shimState.scaleWidth, 640);
    EXPECT_EQ(shimState.scaleHeight, 480);
    EXPECT_EQ(shimState.scaleOffsetX, -10);
    // "020" has a leading zero and is read as octal: 2*8 = 16.
    EXPECT_EQ(shimState.scaleOffsetY, 16);
    EXPECT_STREQ(shimState.dataType, "float");
    EXPECT_EQ(shimState.cancelMouseButtons, 0);
    EXPECT_EQ(shimState.cancelMouseMove, 2);
    EXPECT_EQ(shimState.numPlayers, 2);

    const SlotValues expected[2] = {
        {0x00401000u, 0x00401004u, 0x1D, 0x39, 2, 3, 4, 5, 1, 0},
        {0x00401008u, 0x0040100Cu, 0x38, 0x1C, 6, 7, 8, 9, 0, 1},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("slot " + std::to_string(i));
        ExpectSlot(playerSlots[i], expected[i]);
    }
    const PlayerSlot& one = playerSlots[0];
    const PlayerSlot& two = playerSlots[1];

    // Switch mode: the device names are read but not looked up.
    EXPECT_TRUE(Read("Player1Device"));
    // In switch mode the device names are read but never looked up, so the device list is never
    // called.
    EXPECT_EQ(raw.listCalls, 0);
    EXPECT_EQ(one.rawDevice, nullptr);
    EXPECT_EQ(two.rawDevice, nullptr);
}

// Write replaces the whole file. Every key it leaves out falls back to a default: switch mode,
// "short" data, a cancel setting of 1, two players, and 0 for each unset player field.
TEST_F(GameProfileTest, DefaultsApplyToMissingKeys) {
    profile.Write(
        "[General]\r\nUseConfig=Gallery\r\n"
        "[Gallery]\r\nWindowClass=C\r\nWindowTitle=T\r\nScaleWidth=1\r\nScaleHeight=1\r\n"
        "Player1Trigger=1\r\nPlayer2Trigger=2\r\n");
    ASSERT_EQ(LoadGameProfile(), 1);
    EXPECT_STREQ(shimState.multiGun, "switch");
    EXPECT_STREQ(shimState.dataType, "short");
    EXPECT_EQ(shimState.scaleOffsetX, 0);
    EXPECT_EQ(shimState.cancelMouseButtons, 1);
    EXPECT_EQ(shimState.cancelMouseMove, 1);
    EXPECT_EQ(shimState.numPlayers, 2);
    EXPECT_EQ(playerSlots[1].triggerKey, 2);
    EXPECT_EQ(playerSlots[1].reloadKey, 0);
    EXPECT_EQ(playerSlots[1].gunXAddress, 0u);
    EXPECT_EQ(playerSlots[1].hideGunSight, 0);
}

// One change made to the complete profile before a load.
struct ProfileEdit {
    const char* section;
    const char* key;
    const char* value;  // null deletes the key
};

// One row: the edits made, then what the load must answer, the key that decided it, the player
// count left in shimState, and the refusal text.
struct ProfileCase {
    const char* name;
    std::vector<ProfileEdit> edits;
    int32_t result;
    const char* lastKeyRead;  // what decided; nothing after it is read
    int32_t numPlayers;
    const char* refusal;  // the reason as told, "" when accepted
};

// Prints only the row's name, so gtest shows a readable case instead of the struct's bytes.
void PrintTo(const ProfileCase& c, std::ostream* out) { *out << c.name; }

class ProfileCases : public GameProfileTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(ProfileCases, DecideAndStopWhereTheyShould) {
    const ProfileCase& c = GetParam();
    // Edits are applied in order, so a row that deletes NumPlayers and then Player2Trigger tests
    // the default player count against the missing key.
    for (const ProfileEdit& edit : c.edits) Edit(edit.section, edit.key, edit.value);

    EXPECT_EQ(LoadGameProfile(), c.result);
    // Asserted first, because calling back() on an empty vector is undefined.
    ASSERT_FALSE(keysRead.empty());
    EXPECT_EQ(keysRead.back(), c.lastKeyRead);
    EXPECT_EQ(shimState.numPlayers, c.numPlayers);
    // An accepted profile must describe its reason as an empty string, which is how a row marks
    // acceptance.
    char told[kRefusalTextCapacity];
    DescribeProfileRefusal(profileRefusal, shimState.iniPath, told, sizeof told);
    EXPECT_STREQ(told, c.refusal);
}

// Each case is named after its row, so a failure reports for example "no_UseConfig" rather than an
// index.
INSTANTIATE_TEST_SUITE_P(
    Profile, ProfileCases,
    ::testing::Values(
        // Refused, and why.
        ProfileCase{"empty_UseConfig", {{"General", "UseConfig", ""}}, 0, "UseConfig", 2,
                    "[General] UseConfig is empty: no game is chosen (run MorvaneConfig.exe in the "
                    "game's folder and choose it, or set UseConfig to the name of the game's "
                    "section)"},
        ProfileCase{"no_UseConfig", {{"General", "UseConfig", nullptr}}, 0, "UseConfig", 2,
                    "[General] has no UseConfig: no game is chosen (run MorvaneConfig.exe in the "
                    "game's folder and choose it, or set UseConfig to the name of the game's "
                    "section)"},
        ProfileCase{"UseConfig_names_no_section", {{"General", "UseConfig", "Nowhere"}}, 0,
                    "WindowClass", 2,
                    "[General] UseConfig is \"Nowhere\", but the file has no section of that name "
                    "with keys in it"},
        ProfileCase{"no_WindowClass", {{"Gallery", "WindowClass", nullptr}}, 0, "WindowClass", 2,
                    "[Gallery] has no WindowClass"},
        ProfileCase{"empty_WindowTitle", {{"Gallery", "WindowTitle", ""}}, 0, "WindowTitle", 2,
                    "[Gallery] WindowTitle is empty"},
        ProfileCase{"ScaleWidth_not_a_number", {{"Gallery", "ScaleWidth", "abc"}}, 0, "ScaleWidth", 2,
                    "[Gallery] ScaleWidth is \"abc\", which reads as 0 (it must be a number other "
                    "than 0)"},
        ProfileCase{"ScaleWidth_zero", {{"Gallery", "ScaleWidth", "0x0"}}, 0, "ScaleWidth", 2,
                    "[Gallery] ScaleWidth is \"0x0\", which reads as 0 (it must be a number other "
                    "than 0)"},
        ProfileCase{"empty_ScaleWidth", {{"Gallery", "ScaleWidth", ""}}, 0, "ScaleWidth", 2,
                    "[Gallery] ScaleWidth is empty (it must be a number other than 0)"},
        ProfileCase{"no_ScaleHeight", {{"Gallery", "ScaleHeight", nullptr}}, 0, "ScaleHeight", 2,
                    "[Gallery] has no ScaleHeight (it must be a number other than 0)"},
        ProfileCase{"Player1Trigger_zero", {{"Gallery", "Player1Trigger", "0"}}, 0, "Player1Trigger", 2,
                    "[Gallery] Player1Trigger is \"0\", which reads as 0 (every player up to "
                    "NumPlayers needs a trigger key code other than 0)"},
        ProfileCase{"two_players_without_Player2Trigger", {{"Gallery", "Player2Trigger", nullptr}}, 0,
                    "Player2Trigger", 2,
                    "[Gallery] has no Player2Trigger (every player up to NumPlayers needs a trigger "
                    "key code other than 0)"},
        ProfileCase{"default_two_players_without_Player2Trigger",
                    {{"Gallery", "NumPlayers", nullptr}, {"Gallery", "Player2Trigger", nullptr}}, 0,
                    "Player2Trigger", 2,
                    "[Gallery] has no Player2Trigger (every player up to NumPlayers needs a trigger "
                    "key code other than 0)"},
        // The section is named as UseConfig names it; a long value is cut and marked.
        ProfileCase{"refusal_names_the_section_as_UseConfig_does",
                    {{"General", "UseConfig", "GALLERY"},
                     {"Gallery", "ScaleHeight", "x12345678901234567890123456789012345678901234567890"}},
                    0, "ScaleHeight", 2,
                    "[GALLERY] ScaleHeight is \"x1234567890123456789012345678901234567890123...\", "
                    "which reads as 0 (it must be a number other than 0)"},
        // Accepted.
        ProfileCase{"UseConfig_in_another_case", {{"General", "UseConfig", "GALLERY"}}, 1,
                    "Player2Device", 2, ""},
        ProfileCase{"one_player_needs_no_player2_keys",
                    {{"Gallery", "NumPlayers", "1"}, {"Gallery", "Player2Trigger", nullptr}}, 1,
                    "Player1Device", 1, ""},
        ProfileCase{"five_players_count_as_two", {{"Gallery", "NumPlayers", "5"}}, 1, "Player2Device",
                    2, ""},
        ProfileCase{"no_players", {{"Gallery", "NumPlayers", "0"}, {"Gallery", "Player1Trigger", "0"}},
                    1, "NumPlayers", 0, ""},
        ProfileCase{"negative_players", {{"Gallery", "NumPlayers", "-1"}}, 1, "NumPlayers", -1, ""},
        // Key codes beyond the keyboard state are the keyboard's concern, not a reason to refuse.
        ProfileCase{"key_code_beyond_255", {{"Gallery", "Player1Trigger", "300"}}, 1, "Player2Device",
                    2, ""}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return info.param.name; });

TEST_F(GameProfileTest, MissingFileIsToldByItsPath) {
    // Removes the profile file, so the existence check fails and the refusal names the full path.
    profile.Write(nullptr);
    ASSERT_EQ(LoadGameProfile(), 0);
    char told[kRefusalTextCapacity];
    DescribeProfileRefusal(profileRefusal, shimState.iniPath, told, sizeof told);
    EXPECT_STREQ(told, "there is no file C:\\Games\\Gallery\\Morvane.ini");
}

// The checker loads one section after another: a reason never outlives its load.
TEST_F(GameProfileTest, EachLoadStartsWithoutAReason) {
    // An empty WindowTitle is refused with kEmptyValue. The second load then has to clear that
    // reason itself.
    Edit("Gallery", "WindowTitle", "");
    ASSERT_EQ(LoadGameProfile(), 0);
    ASSERT_EQ(profileRefusal.reason, RefusalReason::kEmptyValue);
    Edit("Gallery", "WindowTitle", "T");
    // Reloads only the game's section. A success must reset the reason to kNone; a stale
    // kEmptyValue would otherwise still be described after a load that was accepted.
    EXPECT_EQ(LoadGameSection(), 1);  // the section that UseConfig named before
    EXPECT_EQ(profileRefusal.reason, RefusalReason::kNone);
}

// With one player, no Player2 key is read at all, so a Player2Trigger that is missing or wrong
// cannot refuse the profile.
TEST_F(GameProfileTest, PlayersBeyondNumPlayersAreNotRead) {
    Edit("Gallery", "NumPlayers", "1");
    ASSERT_EQ(LoadGameProfile(), 1);
    EXPECT_TRUE(ReadAnyOfPlayer(1));
    EXPECT_FALSE(ReadAnyOfPlayer(2));
    EXPECT_EQ(playerSlots[1].triggerKey, 0);

    // The earlier load's reads are dropped, so that ReadAnyOfPlayer(1) below sees only the reads
    // of the NumPlayers=0 load.
    ResetRecords();
    // With zero players the loader stops at NumPlayers. Even Player1Trigger, which is 0x1D in the
    // file, is left unread, and the slot stays 0.
    Edit("Gallery", "NumPlayers", "0");
    ASSERT_EQ(LoadGameProfile(), 1);
    EXPECT_FALSE(ReadAnyOfPlayer(1));
    EXPECT_EQ(playerSlots[0].triggerKey, 0);
}

// Each row is written to both keys. A missing key gives 1. Otherwise only a leading decimal number
// counts: "0x1" stops at 'x' after the 0 and gives 0, "abc" and "" give 0, and " -3" skips the
// space and keeps the sign, giving -3.
TEST_F(GameProfileTest, CancelMouseSettingsReadOnlyALeadingDecimalNumber) {
    struct Case {
        const char* value;  // null: no key
        int32_t field;
    };
    const Case cases[] = {{nullptr, 1}, {"", 0}, {"2", 2}, {"0x1", 0}, {"abc", 0}, {" -3", -3}, {"0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no key)");
        ResetRecords();
        Edit("Gallery", "CancelMouseButtons", c.value);
        Edit("Gallery", "CancelMouseMove", c.value);
        ASSERT_EQ(LoadGameProfile(), 1);
        EXPECT_EQ(shimState.cancelMouseButtons, c.field);
        EXPECT_EQ(shimState.cancelMouseMove, c.field);
    }
}

// A 300-character title keeps only its first 255 characters, which is the most the state's text
// fields hold.
TEST_F(GameProfileTest, LongTextsAreCutTo255Characters) {
    std::string title(300, 't');
    Edit("Gallery", "WindowTitle", title.c_str());
    ASSERT_EQ(LoadGameProfile(), 1);
    EXPECT_EQ(std::string(shimState.windowTitle), title.substr(0, 255));
}

TEST_F(GameProfileTest, RawModeLooksUpEachNamedDevice) {
    // Switches to Raw Input mode, the only mode in which each player's device name is looked up.
    Edit("General", "MultiGun", "raw");
    // Nonzero values are set before the load, so the zero checks below show that the load itself
    // clears the raw position in raw mode.
    playerSlots[0].rawX = playerSlots[1].rawX = 77;
    playerSlots[0].rawY = playerSlots[1].rawY = 88;
    ASSERT_EQ(LoadGameProfile(), 1);
    EXPECT_EQ(playerSlots[0].rawDevice, Handle(0x102));
    EXPECT_EQ(playerSlots[1].rawDevice, Handle(0x103));  // any device type is compared
    for (const PlayerSlot& slot : playerSlots) {
        EXPECT_EQ(slot.rawX, 0);
        EXPECT_EQ(slot.rawY, 0);
    }
}

// An empty Player1Device makes no lookup. Only player 2 lists the devices, which costs one count
// and one fetch, so listCalls is 2.
TEST_F(GameProfileTest, RawModeWithoutADeviceNameMakesNoLookUp) {
    Edit("General", "MultiGun", "raw");
    Edit("General", "Player1Device", "");
    ASSERT_EQ(LoadGameProfile(), 1);
    EXPECT_EQ(playerSlots[0].rawDevice, nullptr);
    EXPECT_EQ(playerSlots[1].rawDevice, Handle(0x103));
    EXPECT_EQ(raw.listCalls, 2);  // count and fetch, for player 2 only
}

// The mode is compared case-sensitively, so "Raw" and "RAW" behave like switch mode and no device
// list is asked for.
TEST_F(GameProfileTest, OnlyLowerCaseRawMeansRawInput) {
    for (const char* mode : {"Raw", "RAW", "switch", "anything"}) {
        SCOPED_TRACE(mode);
        ResetRecords();
        Edit("General", "MultiGun", mode);
        ASSERT_EQ(LoadGameProfile(), 1);
        EXPECT_EQ(raw.listCalls, 0);
        EXPECT_EQ(playerSlots[0].rawDevice, nullptr);
    }
}

TEST_F(GameProfileTest, UnknownDeviceLeavesTheSlotWithoutOneAndTheProfileAccepted) {
    Edit("General", "MultiGun", "raw");
    // Device names are matched exactly, so the capitalised "GUN1" finds nothing. The slot stays
    // empty, and the profile is still accepted.
    Edit("General", "Player1Device", "\\\\?\\HID#GUN1");  // matches only when case is ignored
    ASSERT_EQ(LoadGameProfile(), 1);
    EXPECT_EQ(playerSlots[0].rawDevice, nullptr);
    EXPECT_EQ(playerSlots[1].rawDevice, Handle(0x103));
}

// The profile's path comes from the game's executable; a path that is not known whole, or that
// leaves no room for "\Morvane.ini", refuses the profile before anything is read.
TEST_F(GameProfileTest, ProfilePathIsBuiltBesideTheExecutableOrRefused) {
    // One executable path, together with the count the fake reports for it, and the ini path the
    // load should ask for.
    struct Case {
        std::string exePath;
        DWORD returned;       // what GetModuleFileNameA answers
        std::string iniPath;  // empty: refused before anything is read
    };
    // "C:\" is 3 characters, so this folder has 247. Adding "\Morvane.ini" (12) makes 259, which
    // leaves room for the terminator in MAX_PATH (260). The 248-character folder reaches 260,
    // which leaves none.
    const std::string folder247 = "C:\\" + std::string(244, 'f');
    const std::string folder248 = folder247 + "g";
    const std::vector<Case> cases = {
        {"D:\\a\\b.c\\game.exe", 17, "D:\\a\\b.c\\Morvane.ini"},
        {folder247 + "\\x.exe", 253, folder247 + "\\Morvane.ini"},  // 259 characters: fits
        {folder248 + "\\x.exe", 254, ""},                             // 260: does not
        {"C:\\game.exe", 0, ""},                                      // the call failed
        {"C:\\" + std::string(256, 'p'), 260, ""},                     // filled the buffer: cut
        {"game.exe", 8, ""},                                           // no folder
    };
    // Confirms the boundary arithmetic above before any case relies on it.
    ASSERT_EQ(cases[1].iniPath.size(), 259u);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.exePath.substr(0, 40));
        ResetRecords();
        // Copies at most size characters and writes the terminator only when there is room. The
        // reported count comes from the row, so the cut case can report 260, equal to the buffer
        // size, while the copied text still looks whole.
        fakes().GetModuleFileNameA = [&c](HMODULE, LPSTR name, DWORD size) -> DWORD {
            // Like the platform: at most size characters, the terminator only when it fits.
            size_t n = c.exePath.size() < size ? c.exePath.size() : size;
            std::memcpy(name, c.exePath.data(), n);
            if (n < size) name[n] = '\0';
            return c.returned;
        };
        std::string asked;
        // Records which file was asked for and answers every key as empty. A refused path leaves
        // asked empty, and a built path is refused later because the file does not exist.
        fakes().GetPrivateProfileStringA = [&asked](LPCSTR, LPCSTR, LPCSTR, LPSTR buffer, DWORD,
                                                    LPCSTR file) -> DWORD {
            asked = file;
            buffer[0] = '\0';
            return 0;
        };
        fakes().GetFileAttributesA = [](LPCSTR) -> DWORD { return INVALID_FILE_ATTRIBUTES; };
        EXPECT_EQ(LoadGameProfile(), 0);  // refused in any case: this profile is empty
        EXPECT_EQ(asked, c.iniPath);
        EXPECT_EQ(std::string(shimState.iniPath), c.iniPath);
        // kNoPath marks a path that could not be built. Any path that was built ends at kNoFile,
        // because the existence check always fails here.
        EXPECT_EQ(profileRefusal.reason,
                  c.iniPath.empty() ? RefusalReason::kNoPath : RefusalReason::kNoFile);
    }
}

// Reuses the profile fixture only for its fake Raw Input setup and its reset records.
class FindRawInputDeviceTest : public GameProfileTest {};

TEST_F(FindRawInputDeviceTest, FindsTheFirstDeviceWithExactlyThatName) {
    // A second device with the same name is appended after gun1. The lookup must still return the
    // earlier handle, 0x102.
    raw.devices.push_back({Handle(0x104), RIM_TYPEMOUSE, "\\\\?\\HID#gun1"});
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#gun1"), Handle(0x102));
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#keyboard"), Handle(0x101));
    // Names are matched whole and with case: a different case, a prefix, a longer name and the
    // empty name all find nothing.
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#Gun1"), nullptr);
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#gun"), nullptr);
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#gun1x"), nullptr);
    EXPECT_EQ(FindRawInputDevice(""), nullptr);
}

TEST_F(FindRawInputDeviceTest, WithoutRawInputFindsNothing) {
    // Without Raw Input functions the lookup finds nothing rather than calling through null
    // pointers.
    realLibrary.GetRawInputDeviceList = nullptr;
    realLibrary.GetRawInputDeviceInfoA = nullptr;
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#gun1"), nullptr);

    realLibrary.GetRawInputDeviceList = fake::GetRawInputDeviceList;
    // A failed count also finds nothing.
    raw.failCount = true;
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#gun1"), nullptr);

    raw.failCount = false;
    raw.devices.clear();
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#gun1"), nullptr);
    // An empty device list gives nothing to compare, so no device name is ever asked for.
    EXPECT_EQ(raw.nameCalls, 0);
}

TEST_F(FindRawInputDeviceTest, ListThatGrowsBetweenCountAndFetchIsCountedAgain) {
    // The list grows once between the count and the fetch. The fetch is then too small, so the
    // lookup counts again and fetches again: three list calls. It finds the device the fake added,
    // at handle 0x9004.
    raw.fetchesThatGrow = 1;
    EXPECT_EQ(FindRawInputDevice("plugged4"), Handle(0x9004));
    EXPECT_EQ(raw.listCalls, 3);  // count, fetch (too small), fetch
}

// A device unplugged between the count and the fetch: only the entries that the fetch stored are
// read, so no stale or unwritten entry becomes a phantom device.
TEST_F(FindRawInputDeviceTest, ListThatShrinksBetweenCountAndFetchIsReadAsFetched) {
    // After the shrink the fetch stores only two entries. Only 0x101 and 0x102 are named, so gun2,
    // the third entry of the earlier count, is never read.
    raw.fetchesThatShrink = 1;
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#gun2"), nullptr);
    EXPECT_EQ(raw.named, (std::vector<HANDLE>{Handle(0x101), Handle(0x102)}));
}

TEST_F(FindRawInputDeviceTest, ListThatKeepsGrowingIsGivenUp) {
    // A list that grows on every fetch makes the lookup give up after at most six list calls,
    // without asking for any name.
    raw.fetchesThatGrow = 1000;
    EXPECT_EQ(FindRawInputDevice("\\\\?\\HID#gun1"), nullptr);
    EXPECT_LE(raw.listCalls, 6);
    EXPECT_EQ(raw.nameCalls, 0);
}

}  // namespace
