/*
 * Drives the shim's start-up against faked platform calls and checks what it loads, binds, reads
 * and tells the user. StartupTest::SetUp installs fakes for the system folder, library loading,
 * entry-point lookup, the profile, the self lookup, the window search and both ways of telling the
 * user, each logging into a member vector that the cases compare. Profile reads all come from one
 * temporary file, whatever path start-up asks for. Cases that try several arrangements call SetUp
 * again before each one. The last two cases stand in Sleep and GetCurrentThreadId to check which
 * caller waits for start-up and which goes on.
 */
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ini_file.h"
#include "temp_file.h"
#include "shim_test.h"
#include "startup.h"

namespace {

// A usable profile: General names the Gallery section, which gives the window class and title to
// hook, a nonzero scale and one player with a trigger key.
const char kProfile[] =
    "[General]\r\nUseConfig=Gallery\r\n"
    "[Gallery]\r\nWindowClass=LumtraxGallery\r\nWindowTitle=Lumtrax Gallery\r\n"
    "ScaleWidth=640\r\nScaleHeight=480\r\nNumPlayers=1\r\nPlayer1Trigger=0x1D\r\n";

// Stand-ins for the entry points that start-up binds; only their addresses matter.
HRESULT WINAPI StandInCanUnloadNow() { return S_OK; }
HRESULT WINAPI StandInRegisterServer() { return S_OK; }
HRESULT WINAPI StandInUnregisterServer() { return S_OK; }
HRESULT WINAPI StandInGetClassObject(REFCLSID, REFIID, LPVOID*) { return S_OK; }
HRESULT WINAPI StandInCreateA(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN) { return S_OK; }
HRESULT WINAPI StandInCreateW(HINSTANCE, DWORD, LPDIRECTINPUTW*, LPUNKNOWN) { return S_OK; }
HRESULT WINAPI StandInCreateEx(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN) { return S_OK; }
BOOL WINAPI StandInRegisterRawInputDevices(PCRAWINPUTDEVICE, UINT, UINT) { return TRUE; }
UINT WINAPI StandInGetRawInputDeviceList(PRAWINPUTDEVICELIST, PUINT, UINT) { return 0; }
UINT WINAPI StandInGetRawInputDeviceInfoA(HANDLE, UINT, LPVOID, PUINT) { return 0; }
UINT WINAPI StandInGetRawInputData(HRAWINPUT, UINT, LPVOID, PUINT, UINT) { return 0; }

template <typename Function>
FARPROC Address(Function function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

// One entry of a faked export table: GetProcAddress answers this name with this address, and any
// name not in the table with null.
struct Export {
    const char* name;
    FARPROC address;
};

// Fake module handles, where only distinctness matters: GetProcAddress tells the platform library
// from user32 by them, and the self check compares start-up's own module with the one loaded from
// the system folder.
HMODULE Module(uintptr_t value) { return reinterpret_cast<HMODULE>(value); }
const HMODULE kDinput = Module(0x6000);
const HMODULE kUser32 = Module(0x7000);
const HMODULE kShim = Module(0x5000);

// Every wait in these tests ends: a start-up that never finishes fails the test, not hangs it.
constexpr auto kDeadline = std::chrono::seconds(10);

// Polls done once a millisecond and returns true as soon as it holds, or false once kDeadline has
// passed, so a caller can turn a hang into a failed expectation.
bool WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class StartupTest : public ShimTest {
protected:
    // Puts every arrangement and log back to the usable case before installing the fakes. Cases
    // that loop over arrangements call SetUp again, so anything a case changes must be a member
    // reset here.
    void SetUp() override {
        ShimTest::SetUp();
        systemDirectory = "C:\\windows\\system32";
        systemDirectoryLength = 0;
        dinputLoads = true;
        self = kShim;
        selfLookups.clear();
        loaded.clear();
        bound.clear();
        hooks.clear();
        boxes.clear();
        lines.clear();
        told.clear();
        profileLoads = 0;
        onBox = nullptr;
        // The seven entry points of the platform library, in the order start-up asks for them;
        // cases erase entries to make the library incomplete.
        dinputExports = {{"DllCanUnloadNow", Address(StandInCanUnloadNow)},
                         {"DllRegisterServer", Address(StandInRegisterServer)},
                         {"DllUnregisterServer", Address(StandInUnregisterServer)},
                         {"DllGetClassObject", Address(StandInGetClassObject)},
                         {"DirectInputCreateA", Address(StandInCreateA)},
                         {"DirectInputCreateW", Address(StandInCreateW)},
                         {"DirectInputCreateEx", Address(StandInCreateEx)}};
        // The four raw-input functions start-up binds from user32.dll.
        user32Exports = {{"RegisterRawInputDevices", Address(StandInRegisterRawInputDevices)},
                         {"GetRawInputDeviceList", Address(StandInGetRawInputDeviceList)},
                         {"GetRawInputDeviceInfoA", Address(StandInGetRawInputDeviceInfoA)},
                         {"GetRawInputData", Address(StandInGetRawInputData)}};

        // Fills the buffer and answers systemDirectoryLength if it is set, else the directory's
        // real length. An empty directory therefore answers 0, and a length of 300, more than the
        // MAX_PATH buffer this fake insists on, stands for a path that does not fit.
        fakes().GetSystemDirectoryA = [this](LPSTR buffer, UINT size) -> UINT {
            EXPECT_EQ(size, static_cast<UINT>(MAX_PATH));
            std::strcpy(buffer, systemDirectory.c_str());
            return systemDirectoryLength ? systemDirectoryLength
                                         : static_cast<UINT>(systemDirectory.size());
        };
        // Logs each load by name. user32.dll always loads; any other name is the platform library,
        // which loads as kDinput or fails with null as dinputLoads says.
        fakes().LoadLibraryA = [this](LPCSTR name) -> HMODULE {
            loaded.push_back(name);
            if (std::string(name) == "user32.dll") return kUser32;
            return dinputLoads ? kDinput : nullptr;
        };
        // Logs each lookup with a module prefix, such as dinput:DllCanUnloadNow, and searches that
        // module's table; any module other than kDinput is taken as user32.
        fakes().GetProcAddress = [this](HMODULE module, LPCSTR name) -> FARPROC {
            bound.push_back(std::string(module == kDinput ? "dinput:" : "user32:") + name);
            for (const Export& e : module == kDinput ? dinputExports : user32Exports) {
                if (std::strcmp(e.name, name) == 0) return e.address;
            }
            return nullptr;
        };
        // Each call counts as a profile load, since start-up asks for the game's path to find the
        // profile beside it. The answer 20 is the length of C:\Games\gallery.exe: 2 for the drive,
        // 1 separator, 5 for Games, 1 separator and 11 for the file name.
        fakes().GetModuleFileNameA = [this](HMODULE, LPSTR name, DWORD) -> DWORD {
            ++profileLoads;
            std::strcpy(name, "C:\\Games\\gallery.exe");
            return 20;
        };
        // Reads every key from the temporary file whatever file name start-up passes, so
        // profile.Write alone decides what start-up sees.
        fakes().GetPrivateProfileStringA = [this](LPCSTR section, LPCSTR key, LPCSTR fallback,
                                                  LPSTR buffer, DWORD size, LPCSTR) -> DWORD {
            return hostini::GetPrivateProfileStringA(section, key, fallback, buffer, size,
                                                     profile.path());
        };
        // Logs the flags of each self lookup; with self null the call fails, as on a platform
        // without it.
        fakes().GetModuleHandleExA = [this](DWORD flags, LPCSTR, HMODULE* module) -> BOOL {
            selfLookups.push_back(flags);
            if (self == nullptr) return FALSE;  // a platform without the call
            *module = self;
            return TRUE;
        };
        // Records class and title of each search; the expectation checks the search happens before
        // start-up marks itself finished.
        fakes().FindWindowA = [this](LPCSTR className, LPCSTR title) -> HWND {
            EXPECT_EQ(shimState.initialized.load(), 0) << "start-up is finished only after the hook";
            hooks.push_back(std::string(className) + "|" + title);
            return nullptr;  // the game window is not up yet: the keyboard poll retries
        };
        // Start-up must look for the profile beside the game's executable, and the file counts as
        // present only while the temporary file can be opened.
        fakes().GetFileAttributesA = [this](LPCSTR file) -> DWORD {
            EXPECT_STREQ(file, "C:\\Games\\Morvane.ini");
            std::FILE* there = std::fopen(profile.path(), "rb");
            if (!there) return INVALID_FILE_ATTRIBUTES;
            std::fclose(there);
            return FILE_ATTRIBUTE_NORMAL;
        };
        // Both ways of telling the user also log into told, so a case can check that the debug
        // line comes before the message box.
        fakes().OutputDebugStringA = [this](LPCSTR text) {
            lines.push_back(text);
            told.push_back("line");
        };
        // The box must be ownerless with a plain OK button. onBox runs while the box is up, which
        // lets a case act from inside start-up.
        fakes().MessageBoxA = [this](HWND owner, LPCSTR text, LPCSTR caption, UINT type) -> int {
            boxes.push_back(std::string(text) + "|" + caption);
            told.push_back("box");
            EXPECT_EQ(owner, nullptr);
            EXPECT_EQ(type, static_cast<UINT>(MB_OK));
            if (onBox) onBox();
            return IDOK;
        };
        // One thread id for every caller unless a case stands in its own.
        fakes().GetCurrentThreadId = [] { return static_cast<DWORD>(1); };
    }

public:  // the cases below arrange these
    std::string systemDirectory;
    UINT systemDirectoryLength = 0;  // what GetSystemDirectoryA answers; 0: the directory's length
    // false makes LoadLibraryA fail for the platform library only; user32.dll still loads.
    bool dinputLoads = true;
    HMODULE self = kShim;  // the module that GetModuleHandleExA finds start-up's own code in
    // The flags of every GetModuleHandleExA call, in call order.
    std::vector<DWORD> selfLookups;
    std::vector<Export> dinputExports;
    std::vector<Export> user32Exports;
    // Starts holding kProfile; Write replaces its text, and Write(nullptr) is how cases arrange
    // that no profile file is there.
    hostini::TempFile profile{kProfile};

    // Library names in load order.
    std::vector<std::string> loaded;
    // Each entry-point lookup in call order, prefixed dinput: or user32:.
    std::vector<std::string> bound;
    // class|title of each window search.
    std::vector<std::string> hooks;
    // text|caption of each message box.
    std::vector<std::string> boxes;
    std::vector<std::string> lines;  // debug lines sent
    std::vector<std::string> told;   // "line" and "box", in the order the user would see them
    // Counted from GetModuleFileNameA calls; the cases expect 1 however many times start-up is
    // entered.
    int profileLoads = 0;
    // Runs inside the faked MessageBoxA while the box is up; null does nothing.
    std::function<void()> onBox;
};

// The text and caption, joined by |, of the one message box an unusable profile brings up.
const char kFailureBox[] = "Morvane installation failed.|Morvane";

TEST_F(StartupTest, UsableProfileBindsEverythingAndHooksTheWindow) {
    InitializeShim();

    // The platform library is loaded by full path from the system folder, before user32.dll.
    EXPECT_EQ(loaded, (std::vector<std::string>{"C:\\windows\\system32\\DINPUT.DLL", "user32.dll"}));
    EXPECT_EQ(bound, (std::vector<std::string>{
                         "dinput:DllCanUnloadNow", "dinput:DllRegisterServer",
                         "dinput:DllUnregisterServer", "dinput:DllGetClassObject",
                         "dinput:DirectInputCreateA", "dinput:DirectInputCreateW",
                         "dinput:DirectInputCreateEx", "user32:RegisterRawInputDevices",
                         "user32:GetRawInputDeviceList", "user32:GetRawInputDeviceInfoA",
                         "user32:GetRawInputData"}));
    EXPECT_EQ(realLibrary.DllCanUnloadNow, &StandInCanUnloadNow);
    EXPECT_EQ(realLibrary.DllRegisterServer, &StandInRegisterServer);
    EXPECT_EQ(realLibrary.DllUnregisterServer, &StandInUnregisterServer);
    EXPECT_EQ(realLibrary.DllGetClassObject, &StandInGetClassObject);
    EXPECT_EQ(realLibrary.DirectInputCreateA, &StandInCreateA);
    EXPECT_EQ(realLibrary.DirectInputCreateW, &StandInCreateW);
    EXPECT_EQ(realLibrary.DirectInputCreateEx, &StandInCreateEx);
    EXPECT_EQ(realLibrary.RegisterRawInputDevices, &StandInRegisterRawInputDevices);
    EXPECT_EQ(realLibrary.GetRawInputDeviceList, &StandInGetRawInputDeviceList);
    EXPECT_EQ(realLibrary.GetRawInputDeviceInfoA, &StandInGetRawInputDeviceInfoA);
    EXPECT_EQ(realLibrary.GetRawInputData, &StandInGetRawInputData);

    EXPECT_EQ(shimState.profileActive, 1);
    // Exactly one search, with the class and title from the profile's Gallery section.
    EXPECT_EQ(hooks, (std::vector<std::string>{"LumtraxGallery|Lumtrax Gallery"}));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(shimState.initialized, 1);
}

TEST_F(StartupTest, UnusableProfileShowsTheMessageOnceAndPassesThrough) {
    profile.Write(nullptr);  // no Morvane.ini beside the game
    // The box must come up while start-up is still unfinished, so no other caller goes on before
    // the user has been told.
    onBox = [] { EXPECT_EQ(shimState.initialized, 0) << "set only after the message"; };

    EnsureShimStarted();

    EXPECT_EQ(boxes, (std::vector<std::string>{kFailureBox}));
    // The line names the exact profile path that was looked for and not found.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Morvane: profile refused: there is no file C:\\Games\\Morvane.ini\n"}));
    EXPECT_EQ(told, (std::vector<std::string>{"line", "box"}));
    EXPECT_EQ(shimState.profileActive, 0);
    EXPECT_TRUE(hooks.empty());
    // An unusable profile still ends start-up, with the profile off and the platform library bound
    // so calls pass through.
    EXPECT_EQ(shimState.initialized, 1);
    EXPECT_EQ(realLibrary.DirectInputCreateA, &StandInCreateA) << "the real library is still used";

    // Later calls of any export find start-up done: no platform call, no second message.
    fake::ResetPlatform();
    // Two more entries must each return at once; the counts below stay at one box, one line and
    // one profile load.
    EnsureShimStarted();
    EnsureShimStarted();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_EQ(profileLoads, 1);
}

// The line names the key, the value found and the file the shim read.
TEST_F(StartupTest, RefusedProfileIsExplainedInOneLineBeforeTheMessage) {
    // ScaleWidth=abc is not a number, so it reads as 0, which the profile check refuses.
    profile.Write("[General]\r\nUseConfig=Gallery\r\n[Gallery]\r\nWindowClass=C\r\nWindowTitle=T\r\n"
                  "ScaleWidth=abc\r\n");
    InitializeShim();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Morvane: profile refused: [Gallery] ScaleWidth is \"abc\", which reads as 0 "
                         "(it must be a number other than 0) (in C:\\Games\\Morvane.ini)\n"}));
    EXPECT_EQ(told, (std::vector<std::string>{"line", "box"}));
    EXPECT_EQ(boxes, (std::vector<std::string>{kFailureBox}));
}

// A raw-mode gun whose saved device is not present is named in a line of its own; the profile is
// still in force (no message box). A gun without a saved device is not.
TEST_F(StartupTest, AcceptedProfileNamesTheGunWhoseDeviceIsNotPresent) {
    // Player 1's device is empty and must not be named; player 2's names a device that is not
    // present.
    profile.Write("[General]\r\nUseConfig=Gallery\r\nMultiGun=raw\r\nPlayer1Device=\r\n"
                  "Player2Device=\\\\?\\HID#VID_0B9A&PID_016A#gone\r\n"
                  "[Gallery]\r\nWindowClass=C\r\nWindowTitle=T\r\nScaleWidth=640\r\n"
                  "ScaleHeight=480\r\nPlayer1Trigger=0x1D\r\nPlayer2Trigger=0x1E\r\n");
    InitializeShim();
    EXPECT_EQ(shimState.profileActive, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "Morvane: player 2's gun gets no input: its device is not present "
                         "(Player2Device=\"\\\\?\\HID#VID_0B9A&PID_016A#gone\"), nor any mouse of "
                         "the same model (plug the gun in, or choose another in MorvaneConfig.exe)\n"}));
    // The window is still searched for, since the profile stays in force.
    EXPECT_EQ(hooks.size(), 1u);
}

// What start-up does when the platform library is not there whole: the missing entry points stay
// empty (the exports then fail cleanly), and the rest of start-up goes on as usual.
TEST_F(StartupTest, PlatformLibraryMissingOrIncompleteLeavesItsEntryPointsEmpty) {
    // One arrangement of a missing or incomplete platform library, with what start-up must ask for
    // and say.
    struct Case {
        const char* name;
        std::function<void(StartupTest&)> arrange;
        int dinputBound;  // entry points asked of the platform library
        const char* line;  // the debug line that says what is missing
    };
    const Case cases[] = {
        {"library not loaded", [](StartupTest& t) { t.dinputLoads = false; }, 0,
         "Morvane: cannot load C:\\windows\\system32\\DINPUT.DLL, so DirectInput calls fail\n"},
        {"system directory unknown", [](StartupTest& t) { t.systemDirectory = ""; }, 0,
         "Morvane: the system folder is not known, so the system's DINPUT.DLL is not loaded and "
         "DirectInput calls fail\n"},
        {"system directory too long", [](StartupTest& t) { t.systemDirectoryLength = 300; }, 0,
         "Morvane: the system folder is not known, so the system's DINPUT.DLL is not loaded and "
         "DirectInput calls fail\n"},
        {"entry points missing",
         [](StartupTest& t) {
             // Erasing the fifth entry, DirectInputCreateA, before the first, DllCanUnloadNow,
             // keeps index 4 on DirectInputCreateA; the other order would shift the table and drop
             // DirectInputCreateW instead. All seven are still asked for, and the line lists the
             // two missing ones in binding order.
             t.dinputExports.erase(t.dinputExports.begin() + 4);
             t.dinputExports.erase(t.dinputExports.begin());
         },
         7,
         "Morvane: C:\\windows\\system32\\DINPUT.DLL has no DllCanUnloadNow, DirectInputCreateA, "
         "so those calls fail\n"},
        // This very library copied into the system folder: forwarding would call itself forever.
        {"the system's library is this one", [](StartupTest& t) { t.self = kDinput; }, 0,
         "Morvane: C:\\windows\\system32\\DINPUT.DLL is this very library, so DirectInput calls fail\n"},
    };
    // Each case starts from a fresh SetUp, so its arrangement is the only difference from the
    // usable case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.arrange(*this);
        InitializeShim();

        int asked = 0;
        // rfind with position 0 matches only at the start, so this counts lookups with the dinput:
        // prefix.
        for (const std::string& b : bound) asked += b.rfind("dinput:", 0) == 0;
        EXPECT_EQ(asked, c.dinputBound);
        // DirectInputCreateA is unbound in every case: missing from the table in one, never asked
        // for in the others.
        EXPECT_EQ(realLibrary.DirectInputCreateA, nullptr);
        // user32's functions are bound whatever happened to the platform library, and the usable
        // profile is in force.
        EXPECT_EQ(realLibrary.GetRawInputData, &StandInGetRawInputData);
        EXPECT_EQ(shimState.profileActive, 1);
        EXPECT_EQ(shimState.initialized, 1);
        // Only the incomplete library gets as far as binding; the entry points it does export are
        // bound as usual.
        if (c.dinputBound == 7) {
            EXPECT_EQ(realLibrary.DirectInputCreateEx, &StandInCreateEx);
        }
        // Told once, and with a usable profile nothing else: no message box.
        EXPECT_EQ(lines, (std::vector<std::string>{c.line}));
        EXPECT_TRUE(boxes.empty());
    }
}

// The library finds itself without taking a reference on itself. Where the platform cannot say
// which module holds our code (before XP), the library in the system folder is used as it is.
TEST_F(StartupTest, TheSelfCheckTakesNoReferenceAndIsSkippedWhereThePlatformCannotAnswer) {
    // The self lookup asks by code address and must leave the module's reference count unchanged.
    InitializeShim();
    EXPECT_EQ(selfLookups, (std::vector<DWORD>{GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT}));
    SetUp();
    // With GetModuleHandleExA failing start-up cannot compare modules, so it binds the system
    // folder's library as it is.
    self = nullptr;
    InitializeShim();
    EXPECT_EQ(realLibrary.DirectInputCreateA, &StandInCreateA);
}

TEST_F(StartupTest, PlatformWithoutRawInputLeavesItsFunctionsEmpty) {
    // Erases the half-open range from index 1 to 3: GetRawInputDeviceList and
    // GetRawInputDeviceInfoA go, the first and last functions stay.
    user32Exports.erase(user32Exports.begin() + 1, user32Exports.begin() + 3);
    InitializeShim();
    EXPECT_EQ(realLibrary.RegisterRawInputDevices, &StandInRegisterRawInputDevices);
    EXPECT_EQ(realLibrary.GetRawInputDeviceList, nullptr);
    EXPECT_EQ(realLibrary.GetRawInputDeviceInfoA, nullptr);
    EXPECT_EQ(realLibrary.GetRawInputData, &StandInGetRawInputData);
    EXPECT_EQ(shimState.profileActive, 1);
}

// An export called from inside start-up on the starting thread (a window procedure run by the
// message box's loop) goes on at once instead of waiting for itself, and starts nothing again.
TEST_F(StartupTest, CallFromInsideStartUpOnItsOwnThreadDoesNotWait) {
    // No profile file, so the message box comes up and onBox runs inside start-up.
    profile.Write(nullptr);
    int innerCalls = 0;
    // Re-entered from inside the box on the same thread id, start-up must return without waiting
    // and without a second box.
    onBox = [&] {
        EnsureShimStarted();
        ++innerCalls;
    };
    // Any call here would be start-up waiting for itself; setting initialized lets that wait end,
    // so the case fails instead of hanging.
    fakes().Sleep = [](DWORD) {
        ADD_FAILURE() << "start-up waited for itself";
        shimState.initialized.store(1);  // lets the wait end
    };
    EnsureShimStarted();
    EXPECT_EQ(innerCalls, 1);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(profileLoads, 1);
}

TEST_F(StartupTest, SecondThreadWaitsForTheFirstThreadsStartUp) {
    profile.Write(nullptr);
    std::atomic<bool> boxUp{false};
    std::atomic<bool> dismiss{false};
    std::atomic<int> waits{0};
    std::atomic<bool> secondDone{false};
    std::atomic<bool> secondSawStartUpDone{false};
    std::atomic<bool> waitTimedOut{false};
    // The first thread stays in its box until the case sets dismiss, holding start-up unfinished.
    onBox = [&] {
        boxUp = true;
        WaitUntil([&] { return dismiss.load(); });
    };
    std::atomic<DWORD> nextId{100};
    // Each thread takes its own id the first time it asks, counting up from 100, so start-up can
    // tell the second caller from the first.
    fakes().GetCurrentThreadId = [&nextId] {
        thread_local DWORD id = nextId++;
        return id;
    };
    const auto waitEnds = std::chrono::steady_clock::now() + kDeadline;
    // Counts the second caller's waits; past kDeadline it notes the timeout and marks start-up
    // finished by hand so the joins below cannot hang.
    fakes().Sleep = [&](DWORD) {
        ++waits;
        if (std::chrono::steady_clock::now() > waitEnds) {
            waitTimedOut = true;
            shimState.initialized.store(1);  // lets the wait end
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };

    std::thread first([] { EnsureShimStarted(); });
    // Start-up is known to be in progress only once the box is up, so the second thread starts
    // after that.
    const bool boxShown = WaitUntil([&] { return boxUp.load(); });
    std::thread second([&] {
        EnsureShimStarted();
        // Back only once start-up has finished.
        secondSawStartUpDone = shimState.initialized.load() == 1;
        secondDone = true;
    });
    // A wait seen proves the second thread blocked; its done flag is read before the box is
    // dismissed, so it must still be false.
    const bool secondWaited = boxShown && WaitUntil([&] { return waits > 0; });
    const bool secondWentOn = secondDone.load();
    // Dismissing the box lets the first thread finish start-up, which must release the second.
    dismiss = true;
    first.join();
    second.join();

    EXPECT_TRUE(boxShown) << "start-up showed no message";
    EXPECT_TRUE(secondWaited) << "the second caller never waited";
    EXPECT_FALSE(secondWentOn) << "the second caller went on while start-up ran";
    EXPECT_FALSE(waitTimedOut) << "the second caller was still waiting after start-up had ended";
    EXPECT_TRUE(secondSawStartUpDone);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(profileLoads, 1);
}

}  // namespace
