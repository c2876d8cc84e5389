// A Linux gun whose buttons are not all on the node that the profile names: the trigger and reload
// codes that the profile gives, and the other event nodes of the gun's device (a HID gun has one
// per top-level collection: a mouse, a keyboard, a gamepad), read beside the named one for their
// buttons while the aim stays the named node's.
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "event_records.h"
#include "fake_aim_targets.h"
#include "fake_overlapped.h"
#include "input_event_decoder.h"
#include "linux_gun.h"
#include "linux_gun_reader.h"
#include "shim_test.h"

namespace {

using namespace fake;

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
const HWND kDesktop = reinterpret_cast<HWND>(0x2000);
const HMODULE kNtdll = reinterpret_cast<HMODULE>(0x7000);

constexpr uint16_t kBtnTrigger = 0x120;
constexpr uint16_t kBtnThumb = 0x121;
constexpr Event Key(uint16_t code, int32_t value) { return {linux_input::kEvKey, code, value}; }

// A gun that reports 0..1023 on a 1024 x 768 desktop: x is the desktop's x, y three quarters.
const Bytes kSmallRangeGun = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
                              0x00, 0x26, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02, 0xC0};

void InstallDesktop(Platform& fakes) {
    fakes.GetPropA = [](HWND, LPCSTR) { return HANDLE{}; };
    fakes.CallWindowProcA = [](WNDPROC, HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; };
    fakes.GetDesktopWindow = [] { return kDesktop; };
    fakes.GetWindowRect = [](HWND, LPRECT rect) {
        *rect = RECT{0, 0, 1024, 768};
        return BOOL{1};
    };
}

// The frames of the gun's nodes, as the reader hands them on.
class LinuxGunSiblingFramesTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        aims.Install(fakes(), kWindow);
        InstallDesktop(fakes());
        fakes().GetTickCount = [] { return DWORD{100000}; };
        shimState.rawInputRegistered = 1;
        playerSlots[0].hideGunSight = 0;
        StartLinuxGun(0, kSmallRangeGun.data(), kSmallRangeGun.size());
    }
    void Named(const std::vector<Event>& events) {
        const Bytes bytes = Read(events);
        FeedLinuxGun(0, bytes.data(), bytes.size());
    }
    void Sibling(int32_t sibling, const std::vector<Event>& events) {
        const Bytes bytes = Read(events);
        GatherLinuxGunSiblingRead(0, sibling, bytes.data(), bytes.size());
    }
    AimTargets aims;
};

// The profile's codes say which keys are the trigger and the reload, on every node; the defaults
// are a mouse's left and right buttons; a reopen keeps them.
TEST_F(LinuxGunSiblingFramesTest, TheProfilesCodesPickTheButtons) {
    const struct {
        const char* name;
        bool setCodes;
        uint16_t trigger, reload;
        uint16_t pressed;
        int32_t triggerHeld, reloadHeld;
    } cases[] = {
        {"defaults: BTN_LEFT", false, 0, 0, linux_input::kBtnLeft, 1, 0},
        {"defaults: BTN_RIGHT", false, 0, 0, linux_input::kBtnRight, 0, 1},
        {"defaults: BTN_TRIGGER is no button of the gun", false, 0, 0, kBtnTrigger, 0, 0},
        {"BTN_TRIGGER as the trigger", true, kBtnTrigger, kBtnThumb, kBtnTrigger, 1, 0},
        {"BTN_THUMB as the reload", true, kBtnTrigger, kBtnThumb, kBtnThumb, 0, 1},
        {"BTN_LEFT no longer the trigger", true, kBtnTrigger, kBtnThumb, linux_input::kBtnLeft, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool onSibling : {false, true}) {
            SCOPED_TRACE(onSibling ? "on another node" : "on the named node");
            SetUp();
            if (c.setCodes) SetLinuxGunCodes(0, c.trigger, c.reload);
            StartLinuxGun(0, kSmallRangeGun.data(), kSmallRangeGun.size());  // a reopen
            const std::vector<Event> press = {Key(c.pressed, 1), Syn()};
            if (onSibling) {
                Sibling(1, press);
            } else {
                Named(press);
            }
            EXPECT_EQ(playerSlots[0].triggerHeld, c.triggerHeld);
            EXPECT_EQ(playerSlots[0].reloadHeld, c.reloadHeld);
        }
    }
}

// Another node's frames press and release buttons where the named node aims, whatever axes they
// carry: a gamepad's stick or a second pointer is not the gun's aim, and a frame without axes is
// not a move to the desktop's edge for an aim that is past it.
TEST_F(LinuxGunSiblingFramesTest, AnotherNodesFramesDoNotMoveTheAim) {
    const struct {
        const char* name;
        std::vector<Event> events;
        int32_t reloadHeld;
    } cases[] = {
        {"a button alone", {Key(linux_input::kBtnRight, 1), Syn()}, 1},
        {"a button with its own absolute axes",
         {Key(linux_input::kBtnRight, 1), {linux_input::kEvAbs, linux_input::kAbsX, 0},
          {linux_input::kEvAbs, linux_input::kAbsY, 0}, Syn()},
         1},
        {"a button with a relative move", {RelX(-3000), RelY(-3000), Key(linux_input::kBtnRight, 1), Syn()}, 1},
        {"axes alone", {AbsX(0), AbsY(0), Syn()}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Aimed past the desktop's right edge and below it.
        Named({AbsX(1100), AbsY(1100), Syn()});
        const int32_t x = playerSlots[0].rawX;
        const int32_t y = playerSlots[0].rawY;
        ASSERT_GT(x, 1024);
        ASSERT_GT(y, 768);
        Sibling(0, c.events);
        EXPECT_EQ(playerSlots[0].reloadHeld, c.reloadHeld);
        EXPECT_EQ(playerSlots[0].rawX, x);
        EXPECT_EQ(playerSlots[0].rawY, y);
    }
}

// A move of the named node gathered but not applied yet is applied before another node's press:
// the press lands where the gun aimed when it came.
TEST_F(LinuxGunSiblingFramesTest, AGatheredMoveComesBeforeAnotherNodesPress) {
    const Bytes move = Read({AbsX(256), AbsY(512), Syn()});
    GatherLinuxGunRead(0, move.data(), move.size());
    EXPECT_EQ(playerSlots[0].rawX, 0) << "gathered, not applied";
    Sibling(2, {Key(linux_input::kBtnLeft, 1), Syn()});
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
    EXPECT_EQ(playerSlots[0].rawX, 256);
    EXPECT_EQ(playerSlots[0].rawY, 384);
}

// A gun that says a button on two nodes (a Retro Shooter's joystick repeats its mouse's buttons; a
// gun with a relative and an absolute mouse has BTN_LEFT on both) pulls it once: the button is
// down from the first node's press until the last node's release, and no second press makes a
// reload a double press (extra2).
TEST_F(LinuxGunSiblingFramesTest, AButtonThatTwoNodesSayIsOnePress) {
    constexpr uint16_t kRight = linux_input::kBtnRight;
    const struct {
        const char* name;
        uint16_t repeated;  // the code that the other node sends for the reload
        bool namedLetsGoFirst;
    } cases[] = {
        {"repeated as the joystick's own button", kBtnThumb, true},
        {"repeated as the same code, the named node letting go first", kRight, true},
        {"repeated as the same code, the other node letting go first", kRight, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        playerSlots[0].extra2Key = 0x20;
        fakes().GetTickCount = [] { return DWORD{100000}; };
        SetLinuxGunCodes(0, linux_input::kBtnLeft, kRight);  // given in the profile: siblings read
        Named({AbsX(100), AbsY(100), Key(kRight, 1), Syn()});
        Sibling(2, {Key(c.repeated, 1), Syn()});
        EXPECT_EQ(playerSlots[0].reloadHeld, 1);
        EXPECT_EQ(playerSlots[0].extra2Held, 0) << "one press, not a double press";
        if (c.namedLetsGoFirst) {
            Named({Key(kRight, 0), Syn()});
        } else {
            Sibling(2, {Key(c.repeated, 0), Syn()});
        }
        EXPECT_EQ(playerSlots[0].reloadHeld, c.repeated == kRight ? 1 : 0) << "held while a node holds it";
        if (c.namedLetsGoFirst) {
            Sibling(2, {Key(c.repeated, 0), Syn()});
        } else {
            Named({Key(kRight, 0), Syn()});
        }
        EXPECT_EQ(playerSlots[0].reloadHeld, 0) << "let go with the last node";
        EXPECT_EQ(playerSlots[0].extra2Held, 0);
    }
}

// Held on two nodes, the button stays down while one of them is there, and goes with the gun.
TEST_F(LinuxGunSiblingFramesTest, AButtonHeldOnTwoNodesGoesWithTheLastOfThem) {
    Named({AbsX(100), AbsY(100), Key(linux_input::kBtnLeft, 1), Syn()});
    Sibling(0, {Key(linux_input::kBtnLeft, 1), Syn()});
    Sibling(1, {Key(linux_input::kBtnLeft, 1), Syn()});
    StopLinuxGunSibling(0, 0);
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
    Named({Key(linux_input::kBtnLeft, 0), Syn()});
    EXPECT_EQ(playerSlots[0].triggerHeld, 1) << "node 1 holds it";
    StopLinuxGun(0);
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    Named({Key(linux_input::kBtnLeft, 1), Syn()});
    EXPECT_EQ(playerSlots[0].triggerHeld, 1) << "a fresh press after the gun came back";
}

// A node that goes lets go of what it held, and only that; the gun that goes lets go of all, with
// its aim left where it was.
TEST_F(LinuxGunSiblingFramesTest, ANodeThatGoesLetsGoOfItsButtons) {
    SetLinuxGunCodes(0, linux_input::kBtnLeft, kBtnThumb);
    Named({AbsX(1100), AbsY(100), Key(linux_input::kBtnLeft, 1), Syn()});
    Sibling(1, {Key(kBtnThumb, 1), Syn()});
    ASSERT_EQ(playerSlots[0].triggerHeld, 1);
    ASSERT_EQ(playerSlots[0].reloadHeld, 1);
    const int32_t x = playerSlots[0].rawX;

    StopLinuxGunSibling(0, 0);
    EXPECT_EQ(playerSlots[0].reloadHeld, 1) << "another node's button";
    StopLinuxGunSibling(0, 1);
    EXPECT_EQ(playerSlots[0].reloadHeld, 0);
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);

    Sibling(1, {Key(kBtnThumb, 1), Syn()});
    ASSERT_EQ(playerSlots[0].reloadHeld, 1);
    StopLinuxGun(0);
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    EXPECT_EQ(playerSlots[0].reloadHeld, 0);
    EXPECT_EQ(playerSlots[0].rawX, x) << "the aim past the edge stays";
}

// Event nodes as Wine shows them: /dev/input listed with each node's inode, and each node's HID
// device through /sys, whose report descriptor has one inode per device.
struct FakeNode {
    ULONGLONG device = 0;  // the file index of its HID device's descriptor; 0: not HID (uinput)
    bool present = true;
    DWORD openError = 0;
    HANDLE handle = nullptr;
    LPOVERLAPPED inFlight = nullptr;
    uint8_t* target = nullptr;
    std::vector<Bytes> queued;
    int opens = 0;
};

constexpr char kInputFolder[] = "Z:\\dev\\input";

class LinuxGunSiblingReaderTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        aims.Install(fakes(), kWindow);
        InstallDesktop(fakes());
        lines.clear();
        opened.clear();
        listings.clear();
        descriptors.clear();
        listed = 0;
        now = 50000;
        lastError = 0;
        fakes().GetTickCount = [this] { return now; };
        fakes().GetLastError = [this] { return lastError; };
        fakes().OutputDebugStringA = [this](LPCSTR text) { lines.push_back(text); };
        fakes().GetModuleHandleExA = [](DWORD, LPCSTR, HMODULE* module) {
            *module = reinterpret_cast<HMODULE>(0x6000);
            return BOOL{1};
        };
        fakes().GetCurrentThreadId = [] { return DWORD{0x100}; };
        fakes().OpenCurrentThread = [] { return reinterpret_cast<HANDLE>(0x70100); };
        fakes().WaitForSingleObject = [](HANDLE, DWORD) { return static_cast<DWORD>(WAIT_TIMEOUT); };
        fakes().GetModuleHandleA = [](LPCSTR name) {
            return std::strcmp(name, "ntdll.dll") == 0 ? kNtdll : HMODULE{};
        };
        fakes().GetProcAddress = [](HMODULE module, LPCSTR name) {
            const bool wine = module == kNtdll && std::strcmp(name, "wine_get_version") == 0;
            return wine ? reinterpret_cast<FARPROC>(0x7100) : FARPROC{};
        };
        fakes().GetPrivateProfileStringA = [this](LPCSTR section, LPCSTR key, LPCSTR fallback,
                                                  LPSTR out, DWORD size, LPCSTR) {
            EXPECT_STREQ(section, "General");
            const auto value = profile.find(key);
            std::snprintf(out, size, "%s", value != profile.end() ? value->second.c_str() : fallback);
            return static_cast<DWORD>(std::strlen(out));
        };
        fakes().CreateFileA = [this](LPCSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                     DWORD flags, HANDLE) { return Open(path, flags); };
        fakes().ReadFile = [this](HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                                  LPOVERLAPPED overlapped) {
            return ReadFrom(file, static_cast<uint8_t*>(buffer), size, read, overlapped);
        };
        fakes().GetOverlappedResult = [this](HANDLE, LPOVERLAPPED overlapped, LPDWORD bytes, BOOL) {
            return OverlappedResult(*overlapped, bytes, lastError);
        };
        fakes().GetFileInternalIndex = [this](HANDLE file, ULONGLONG* index) {
            const auto descriptor = descriptors.find(file);
            if (descriptor == descriptors.end()) return BOOL{0};
            *index = nodes[descriptor->second].device;
            return BOOL{1};
        };
        fakes().QueryFolderEntry = [this](HANDLE folder, LPCSTR mask, LPSTR name, DWORD size,
                                          ULONGLONG* index) {
            EXPECT_EQ(mask, nullptr);
            auto listing = listings.find(folder);
            if (listing == listings.end() || listing->second.empty()) return BOOL{0};
            const auto entry = listing->second.front();
            listing->second.erase(listing->second.begin());
            std::snprintf(name, size, "%s", entry.first.c_str());
            *index = entry.second;
            return BOOL{1};
        };
        fakes().CloseHandle = [this](HANDLE file) {
            listings.erase(file);
            descriptors.erase(file);
            for (auto& [number, node] : nodes) {
                if (node.handle != file) continue;
                // Closing a node cancels its read in flight.
                if (node.inFlight != nullptr) node.inFlight->Internal = kStatusCancelled;
                node.inFlight = nullptr;
                node.handle = nullptr;
            }
            return BOOL{1};
        };
        std::strcpy(shimState.multiGun, "raw");
        shimState.numPlayers = 1;
        shimState.rawInputRegistered = 1;
        playerSlots[0].hideGunSight = 0;
        // An open-firmware gun: its mouse (5), keyboard (6) and gamepad (7) nodes; another HID
        // device (8), a node made by uinput (9), and a mouse node of the system (mouse0).
        nodes.clear();
        nodes[5].device = 0x4711;
        nodes[6].device = 0x4711;
        nodes[7].device = 0x4711;
        nodes[8].device = 0x4800;
        nodes[9].device = 0;
        profile = {{"Player1Device", "/dev/input/event5"}, {"Player1ReloadCode", "BTN_THUMB"}};
    }
    void TearDown() override {
        for (auto& [number, node] : nodes) {
            if (node.inFlight != nullptr) node.inFlight->Internal = kStatusCancelled;
        }
        ShimTest::TearDown();
    }

    HANDLE Open(LPCSTR path, DWORD flags) {
        int number = -1;
        char rest[64] = {};
        if (std::string(path) == kInputFolder) {
            EXPECT_NE(flags & FILE_FLAG_BACKUP_SEMANTICS, 0u);
            ++listed;
            HANDLE folder = reinterpret_cast<HANDLE>(0x3000 + listed);
            auto& entries = listings[folder];
            entries = {{".", 2}, {"..", 1}, {"by-id", 20}, {"mouse0", 31}};
            for (const auto& [n, node] : nodes) {
                if (node.present) entries.push_back({"event" + std::to_string(n), 1000 + n});
            }
            return folder;
        }
        if (std::sscanf(path, "Z:\\sys\\class\\input\\event%d\\device\\device\\%63s", &number, rest) == 2) {
            EXPECT_STREQ(rest, "report_descriptor");
            EXPECT_EQ(flags & FILE_FLAG_OVERLAPPED, 0u);
            const auto node = nodes.find(number);
            if (node == nodes.end() || !node->second.present || node->second.device == 0) {
                lastError = ERROR_FILE_NOT_FOUND;
                return INVALID_HANDLE_VALUE;
            }
            HANDLE handle = reinterpret_cast<HANDLE>(0x900 + number);
            descriptors[handle] = number;
            return handle;
        }
        if (std::sscanf(path, "Z:\\dev\\input\\event%d%63s", &number, rest) == 1) {
            EXPECT_NE(flags & FILE_FLAG_OVERLAPPED, 0u);
            opened.insert(number);
            FakeNode& node = nodes[number];
            if (!node.present || node.openError != 0) {
                lastError = node.present ? node.openError : ERROR_FILE_NOT_FOUND;
                return INVALID_HANDLE_VALUE;
            }
            EXPECT_EQ(node.handle, nullptr) << "opened twice";
            ++node.opens;
            node.handle = reinterpret_cast<HANDLE>(0x10000 + 0x100 * number + node.opens);
            return node.handle;
        }
        ADD_FAILURE() << "opened " << path;
        lastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }

    BOOL ReadFrom(HANDLE file, uint8_t* buffer, DWORD, LPDWORD read, LPOVERLAPPED overlapped) {
        const auto descriptor = descriptors.find(file);
        if (descriptor != descriptors.end()) {
            std::memcpy(buffer, kSmallRangeGun.data(), kSmallRangeGun.size());
            *read = static_cast<DWORD>(kSmallRangeGun.size());
            return BOOL{1};
        }
        for (auto& [number, node] : nodes) {
            if (file != node.handle) continue;
            EXPECT_EQ(node.inFlight, nullptr) << "two reads in flight";
            if (!node.present) {
                lastError = ERROR_DEVICE_NOT_CONNECTED;
                return BOOL{0};
            }
            overlapped->Internal = kStatusPending;
            node.inFlight = overlapped;
            node.target = buffer;
            if (!node.queued.empty()) {
                Complete(node, node.queued.front());
                node.queued.erase(node.queued.begin());
            }
            lastError = ERROR_IO_PENDING;
            return BOOL{0};
        }
        ADD_FAILURE() << "read of a handle never opened";
        return BOOL{0};
    }

    static void Complete(FakeNode& node, const Bytes& bytes) {
        std::memcpy(node.target, bytes.data(), bytes.size());
        node.inFlight->InternalHigh = bytes.size();
        node.inFlight->Internal = 0;
        node.inFlight = nullptr;
    }
    void Deliver(int number, const std::vector<Event>& events) {
        FakeNode& node = nodes[number];
        if (node.inFlight == nullptr) {
            node.queued.push_back(Read(events));
        } else {
            Complete(node, Read(events));
        }
    }
    void Unplug(int number) {
        FakeNode& node = nodes[number];
        node.present = false;
        if (node.inFlight != nullptr) {
            node.inFlight->Internal = kStatusDeviceGone;
            node.inFlight = nullptr;
        }
    }
    bool Reading(int number) const { return nodes.at(number).inFlight != nullptr; }
    std::string Lines() const { return ::testing::PrintToString(lines); }

    AimTargets aims;
    std::map<int, FakeNode> nodes;
    std::map<std::string, std::string> profile;
    std::map<HANDLE, std::vector<std::pair<std::string, ULONGLONG>>> listings;
    std::map<HANDLE, int> descriptors;  // open report descriptors: their node
    std::set<int> opened;               // event nodes opened for reading
    std::vector<std::string> lines;
    int listed = 0;
    DWORD now = 50000;
    DWORD lastError = 0;
};

// Which nodes are read: the named one, and only when the profile gives a code, the other nodes of
// its HID device; never another device's, a node without a HID device, or anything else.
TEST_F(LinuxGunSiblingReaderTest, TheNamedNodesDeviceGivesTheOtherNodes) {
    const struct {
        const char* name;
        std::map<std::string, std::string> profile;
        ULONGLONG namedDevice;  // 0: the named node has no HID device (uinput, a driver's)
        DWORD keyboardError;    // opening event6 fails so
        std::set<int> opened;
        std::vector<std::string> said;  // words of each line, in order
    } cases[] = {
        {"no codes given: the named node alone, as before",
         {{"Player1Device", "/dev/input/event5"}}, 0x4711, 0, {5}, {}},
        {"a reload code", {{"Player1Device", "/dev/input/event5"}, {"Player1ReloadCode", "BTN_THUMB"}},
         0x4711, 0, {5, 6, 7},
         {"player 1's gun (/dev/input/event5) is read with its other nodes: /dev/input/event6, "
          "/dev/input/event7"}},
        {"a trigger code that is the default", {{"Player1Device", "/dev/input/event5"}, {"Player1TriggerCode", "btn_left"}},
         0x4711, 0, {5, 6, 7}, {"is read with its other nodes"}},
        {"an unknown code",
         {{"Player1Device", "/dev/input/event5"}, {"Player1TriggerCode", "BTN_FIRE"}}, 0x4711, 0,
         {5, 6, 7},
         {"Player1TriggerCode=BTN_FIRE is no Linux key or button code (a kernel name such as "
          "BTN_TRIGGER, or a number from 1 to 767): player 1's gun takes BTN_LEFT",
          "is read with its other nodes"}},
        {"a node that cannot be opened", {{"Player1Device", "/dev/input/event5"}, {"Player1ReloadCode", "289"}},
         0x4711, ERROR_ACCESS_DENIED, {5, 6, 7},
         {"player 1's gun (/dev/input/event5): its other node /dev/input/event6 cannot be read: no "
          "permission to read the device",
          "is read with its other nodes: /dev/input/event7"}},
        {"a named node without a HID device", {{"Player1Device", "/dev/input/event5"}, {"Player1TriggerCode", "BTN_TRIGGER"}},
         0, 0, {5}, {"player 1's gun (/dev/input/event5) has no report descriptor"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        profile = c.profile;
        nodes[5].device = c.namedDevice;
        nodes[6].openError = c.keyboardError;
        ASSERT_TRUE(StartLinuxGunReading());
        EXPECT_EQ(opened, c.opened);
        ASSERT_EQ(lines.size(), c.said.size()) << Lines();
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(c.said[i]), std::string::npos) << lines[i];
        }
        EXPECT_TRUE(listings.empty()) << "every folder listed is closed";
        EXPECT_TRUE(descriptors.empty()) << "every descriptor opened is closed";
        PumpLinuxGuns();
        for (int number : c.opened) {
            EXPECT_EQ(Reading(number), nodes[number].handle != nullptr) << "event" << number;
        }
        TearDown();
    }
}

// A device with more other nodes than are read: the lowest are read, and a line says so.
TEST_F(LinuxGunSiblingReaderTest, NodesBeyondTheRoomAreSaidAndLeft) {
    nodes[11].device = 0x4711;
    nodes[10].device = 0x4711;
    ASSERT_TRUE(StartLinuxGunReading());
    EXPECT_EQ(opened, (std::set<int>{5, 6, 7, 10}));
    ASSERT_EQ(lines.size(), 2u) << Lines();
    EXPECT_NE(lines[0].find("player 1's gun (/dev/input/event5) has 4 other nodes: only the first 3 are read"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("other nodes: /dev/input/event6, /dev/input/event7, /dev/input/event10"),
              std::string::npos)
        << lines[1];
}

// The reload on the gamepad node and the trigger on the mouse node both reach the game; the
// gamepad's stick does not move the aim.
TEST_F(LinuxGunSiblingReaderTest, ButtonsOnEveryNodeReachTheGame) {
    ASSERT_TRUE(StartLinuxGunReading());
    PumpLinuxGuns();
    Deliver(5, {AbsX(512), AbsY(512), Syn()});
    PumpLinuxGuns();
    ASSERT_EQ(playerSlots[0].rawX, 512);
    ASSERT_EQ(playerSlots[0].rawY, 384);

    Deliver(7, {AbsX(0), AbsY(0), Key(kBtnThumb, 1), Syn()});
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].reloadHeld, 1);
    EXPECT_EQ(playerSlots[0].rawX, 512);
    EXPECT_EQ(playerSlots[0].rawY, 384);
    EXPECT_TRUE(Reading(7)) << "the next read is out";

    Deliver(7, {Key(kBtnThumb, 0), Syn()});
    Deliver(5, {Key(linux_input::kBtnLeft, 1), Syn()});
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].reloadHeld, 0);
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
    // BTN_RIGHT is no longer the reload.
    Deliver(5, {Key(linux_input::kBtnRight, 1), Syn()});
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].reloadHeld, 0);
}

// Another node that goes is dropped alone, letting go of what it held: the gun plays on from the
// rest. The named node that goes takes the gun with it; back, the gun has its other nodes again.
TEST_F(LinuxGunSiblingReaderTest, AnotherNodeThatGoesLeavesTheGunPlaying) {
    ASSERT_TRUE(StartLinuxGunReading());
    PumpLinuxGuns();
    Deliver(7, {Key(kBtnThumb, 1), Syn()});
    PumpLinuxGuns();
    ASSERT_EQ(playerSlots[0].reloadHeld, 1);
    lines.clear();

    Unplug(7);
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].reloadHeld, 0);
    EXPECT_EQ(nodes[7].handle, nullptr);
    ASSERT_EQ(lines.size(), 1u) << Lines();
    EXPECT_NE(lines[0].find("player 1's gun (/dev/input/event5): its other node /dev/input/event7 is "
                            "gone: the device was unplugged; the gun is read without it"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(linuxGunReaders[0].state, LinuxGunState::kReading);
    Deliver(5, {Key(linux_input::kBtnLeft, 1), Syn()});
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);

    // The whole gun goes, and comes back.
    Unplug(5);
    Unplug(6);
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    EXPECT_EQ(nodes[6].handle, nullptr) << "closed with the gun";
    EXPECT_EQ(linuxGunReaders[0].siblingCount.load(), 0);
    for (int number : {5, 6, 7}) nodes[number].present = true;
    now += kLinuxGunRetryMilliseconds;
    PumpLinuxGuns();
    EXPECT_NE(nodes[6].handle, nullptr);
    EXPECT_NE(nodes[7].handle, nullptr);
    Deliver(7, {Key(kBtnThumb, 1), Syn()});
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].reloadHeld, 1);
}

// A read of another node whose thread has ended is dropped with the gun's, which is opened again
// shortly, as for the named node's.
TEST_F(LinuxGunSiblingReaderTest, AnotherNodesReadWhoseThreadEndedIsDropped) {
    DWORD thread = 0x100;
    std::set<HANDLE> ended;
    fakes().GetCurrentThreadId = [&thread] { return thread; };
    fakes().OpenCurrentThread = [&thread] { return reinterpret_cast<HANDLE>(0x70000 + thread); };
    fakes().WaitForSingleObject = [&ended](HANDLE handle, DWORD) {
        return ended.count(handle) == 1 ? static_cast<DWORD>(WAIT_OBJECT_0)
                                        : static_cast<DWORD>(WAIT_TIMEOUT);
    };
    ASSERT_TRUE(StartLinuxGunReading());
    // Every read goes out from an input thread; then the named node's goes out again from the
    // game's thread, and the input thread ends: the others' reads are stranded.
    thread = 0x200;
    PumpLinuxGuns();
    ASSERT_TRUE(Reading(5));
    ASSERT_TRUE(Reading(6));
    thread = 0x100;
    Deliver(5, {AbsX(10), Syn()});
    PumpLinuxGuns();
    ended.insert(reinterpret_cast<HANDLE>(0x70000 + 0x200));
    const int opens = nodes[6].opens;
    now += kLinuxGunStalledMilliseconds;
    for (uint32_t pump = 0; pump < kLinuxGunPumpsPerLook; ++pump) PumpLinuxGuns();
    EXPECT_EQ(nodes[6].handle, nullptr) << "dropped";
    EXPECT_EQ(linuxGunReaders[0].state, LinuxGunState::kClosed);
    now += kLinuxGunStalledMilliseconds;
    PumpLinuxGuns();
    EXPECT_EQ(nodes[6].opens, opens + 1) << "opened again";
}

}  // namespace
