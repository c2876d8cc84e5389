// Reading guns from Linux input devices under Wine, against a fake device that behaves as Wine's
// overlapped reads of an event node do: a read stays pending until records come, completes with
// them, and fails once the device is unplugged. The folders of /dev/input are listed as Wine lists
// them: each entry with the inode of the file that it leads to.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "event_records.h"
#include "fake_aim_targets.h"
#include "fake_overlapped.h"
#include "linux_gun.h"
#include "linux_gun_reader.h"
#include "shim_test.h"
#include "slot_state.h"
#include "window_hook.h"

namespace {

using namespace fake;

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
const HWND kDesktop = reinterpret_cast<HWND>(0x2000);
const HMODULE kNtdll = reinterpret_cast<HMODULE>(0x7000);

// A gun that reports 0..1023: its descriptor must be read for the aim to come out right.
const Bytes kSmallRangeGun = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
                              0x00, 0x26, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02, 0xC0};

const char kInputFolder[] = "Z:\\dev\\input";

struct FolderEntry {
    std::string name;
    ULONGLONG index;  // the file index that Wine gives: the inode of the file it leads to
};

// One Linux input device as Wine shows it on the Z: drive.
struct FakeDevice {
    std::string path;            // Z:\dev\input\..., as the profile names it
    std::string nodePath;        // the node that a link leads to, empty for a node
    std::string descriptorPath;  // Z:\sys\...\report_descriptor, empty: none
    Bytes descriptor;
    bool present = true;
    DWORD openError = 0;       // when set, opening fails with it
    bool swappedAtOpen = false;  // another device has the node by the time it is opened
    bool immediate = false;    // reads complete at once when records wait (ReadFile TRUE)
    std::vector<Bytes> queued;  // records that came while no read was in flight
    HANDLE handle = nullptr;   // open, or null
    LPOVERLAPPED inFlight = nullptr;
    uint8_t* target = nullptr;
    int opens = 0;
    int reads = 0;
};

class LinuxGunReaderTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        lines.clear();
        openings.clear();
        listings.clear();
        underWine = true;
        now = 50000;
        resultCalls = closes = 0;
        aims.Install(fakes(), kWindow);
        fakes().GetPropA = [](HWND, LPCSTR) { return HANDLE{}; };
        fakes().CallWindowProcA = [](WNDPROC, HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; };
        fakes().GetDesktopWindow = [] { return kDesktop; };
        fakes().GetWindowRect = [](HWND, LPRECT rect) {
            *rect = RECT{0, 0, 1024, 768};
            return BOOL{1};
        };
        fakes().GetTickCount = [this] { return now; };
        fakes().GetLastError = [this] { return lastError; };
        fakes().OutputDebugStringA = [this](LPCSTR text) { lines.push_back(text); };
        // The library kept loaded, and the one thread that reads (linux_gun_read_loop_test.cpp
        // covers both).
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
        fakes().GetProcAddress = [this](HMODULE module, LPCSTR name) {
            const bool wine = underWine && module == kNtdll &&
                              std::strcmp(name, "wine_get_version") == 0;
            return wine ? reinterpret_cast<FARPROC>(0x7100) : FARPROC{};
        };
        fakes().GetPrivateProfileStringA = [this](LPCSTR, LPCSTR key, LPCSTR fallback, LPSTR out,
                                                  DWORD size, LPCSTR) {
            const std::string& value = std::strcmp(key, "Player1Device") == 0   ? saved[0]
                                       : std::strcmp(key, "Player2Device") == 0 ? saved[1]
                                                                                 : std::string(fallback);
            std::snprintf(out, size, "%s", value.c_str());
            return static_cast<DWORD>(std::strlen(out));
        };
        fakes().CreateFileA = [this](LPCSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                     DWORD flags, HANDLE) { return Open(path, flags); };
        fakes().ReadFile = [this](HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                                  LPOVERLAPPED overlapped) {
            return ReadFrom(file, static_cast<uint8_t*>(buffer), size, read, overlapped);
        };
        fakes().GetOverlappedResult = [this](HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytes,
                                             BOOL) {
            ++resultCalls;
            EXPECT_NE(file, nullptr);
            return OverlappedResult(*overlapped, bytes, lastError);
        };
        fakes().GetFileInternalIndex = [this](HANDLE file, ULONGLONG* index) {
            for (size_t i = 0; i < devices.size(); ++i) {
                if (file != devices[i].handle) continue;
                *index = IndexOf(i) + (devices[i].swappedAtOpen ? 1000 : 0);
                return BOOL{1};
            }
            return BOOL{0};
        };
        fakes().QueryFolderEntry = [this](HANDLE folder, LPCSTR mask, LPSTR name, DWORD size,
                                          ULONGLONG* index) {
            const auto listing = listings.find(folder);
            EXPECT_NE(listing, listings.end()) << "a folder never opened";
            if (listing == listings.end()) return BOOL{0};
            std::vector<FolderEntry>& entries = listing->second;
            while (!entries.empty()) {
                const FolderEntry entry = entries.front();
                entries.erase(entries.begin());
                if (mask != nullptr && entry.name != mask) continue;
                std::snprintf(name, size, "%s", entry.name.size() < size ? entry.name.c_str() : "");
                *index = entry.index;
                return BOOL{1};
            }
            return BOOL{0};
        };
        fakes().CloseHandle = [this](HANDLE file) {
            ++closes;
            listings.erase(file);
            for (FakeDevice& device : devices) {
                if (device.handle == file) {
                    EXPECT_EQ(device.inFlight, nullptr) << "closed with a read in flight";
                    device.handle = nullptr;
                }
            }
            return BOOL{1};
        };
        std::strcpy(shimState.multiGun, "raw");
        shimState.numPlayers = 2;
        shimState.rawInputRegistered = 1;
        for (int player = 0; player < 2; ++player) {
            playerSlots[player].hideGunSight = 0;
            playerSlots[player].rawX = 512;
            playerSlots[player].rawY = 384;
        }
        devices.assign(2, FakeDevice{});
        devices[0].path = "Z:\\dev\\input\\event7";
        devices[0].descriptorPath = "Z:\\sys\\class\\input\\event7\\device\\device\\report_descriptor";
        devices[0].descriptor = kSmallRangeGun;
        devices[1].path = "Z:\\dev\\input\\by-path\\pci-0000:00:14.0-usb-0:2:1.0-event-mouse";
        devices[1].nodePath = "Z:\\dev\\input\\event12";
        devices[1].descriptorPath = "Z:\\sys\\class\\input\\event12\\device\\device\\report_descriptor";
        devices[1].descriptor = kSmallRangeGun;
        saved[0] = "/dev/input/event7";
        saved[1] = "/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse";
    }

    static ULONGLONG IndexOf(size_t i) { return 400 + i; }
    static std::string Folder(const std::string& path) { return path.substr(0, path.rfind('\\')); }
    static std::string Name(const std::string& path) { return path.substr(path.rfind('\\') + 1); }
    const std::string& NodeOf(const FakeDevice& device) const {
        return device.nodePath.empty() ? device.path : device.nodePath;
    }

    // A folder as Wine lists it: a link with the index of the file that it leads to, and no link
    // that leads to nothing.
    std::vector<FolderEntry> Listing(const std::string& folder) const {
        std::vector<FolderEntry> entries = {{".", 2}, {"..", 1}};
        if (folder == kInputFolder) {
            entries.insert(entries.end(), {{"by-id", 20}, {"by-path", 21}, {"mice", 30}, {"mouse0", 31}});
        }
        for (size_t i = 0; i < devices.size(); ++i) {
            const FakeDevice& device = devices[i];
            if (!device.present) continue;
            if (Folder(NodeOf(device)) == folder) entries.push_back({Name(NodeOf(device)), IndexOf(i)});
            if (!device.nodePath.empty() && Folder(device.path) == folder) {
                entries.push_back({Name(device.path), IndexOf(i)});
            }
        }
        return entries;
    }

    HANDLE Open(LPCSTR path, DWORD flags) {
        openings.push_back({path, flags});
        if ((flags & FILE_FLAG_BACKUP_SEMANTICS) != 0) {
            EXPECT_EQ(flags & FILE_FLAG_OVERLAPPED, 0u);
            const std::vector<FolderEntry> entries = Listing(path);
            if (entries.size() == 2 && std::string(path) != kInputFolder) {
                lastError = ERROR_PATH_NOT_FOUND;
                return INVALID_HANDLE_VALUE;
            }
            HANDLE folder = reinterpret_cast<HANDLE>(0x3000 + 0x10 * openings.size());
            listings[folder] = entries;
            return folder;
        }
        for (size_t i = 0; i < devices.size(); ++i) {
            FakeDevice& device = devices[i];
            if (path == device.descriptorPath && device.present) {
                EXPECT_EQ(flags & FILE_FLAG_OVERLAPPED, 0u);
                return DescriptorHandle(i);
            }
            // Opening a link opens the file that it leads to.
            if (path != device.path && path != NodeOf(device)) continue;
            EXPECT_NE(flags & FILE_FLAG_OVERLAPPED, 0u) << "a device opened but to be read";
            if (!device.present || device.openError != 0) {
                lastError = device.present ? device.openError : ERROR_FILE_NOT_FOUND;
                return INVALID_HANDLE_VALUE;
            }
            EXPECT_EQ(device.handle, nullptr) << "opened twice";
            ++device.opens;
            device.handle = reinterpret_cast<HANDLE>(0x500 + 0x10 * i + device.opens);
            return device.handle;
        }
        lastError = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }

    // Ends a case: the reads still in flight are cancelled, so that the next case starts clean.
    void CancelReads() {
        for (FakeDevice& device : devices) {
            if (device.inFlight == nullptr) continue;
            device.inFlight->Internal = kStatusCancelled;
            device.inFlight = nullptr;
        }
    }

    static HANDLE DescriptorHandle(size_t i) { return reinterpret_cast<HANDLE>(0x900 + i); }

    BOOL ReadFrom(HANDLE file, uint8_t* buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
        for (size_t i = 0; i < devices.size(); ++i) {
            FakeDevice& device = devices[i];
            if (file == DescriptorHandle(i)) {
                EXPECT_EQ(overlapped, nullptr);
                std::memcpy(buffer, device.descriptor.data(), device.descriptor.size());
                *read = static_cast<DWORD>(device.descriptor.size());
                return BOOL{1};
            }
            if (file != device.handle) continue;
            EXPECT_NE(overlapped, nullptr);
            EXPECT_EQ(device.inFlight, nullptr) << "two reads in flight";
            EXPECT_EQ(size % 48, 0u) << "room for whole records of either size";
            ++device.reads;
            if (!device.present) {
                lastError = ERROR_DEVICE_NOT_CONNECTED;
                return BOOL{0};
            }
            if (device.immediate && !device.queued.empty()) {
                const Bytes bytes = device.queued.front();
                device.queued.erase(device.queued.begin());
                std::memcpy(buffer, bytes.data(), bytes.size());
                *read = static_cast<DWORD>(bytes.size());
                overlapped->Internal = 0;
                overlapped->InternalHigh = bytes.size();
                return BOOL{1};
            }
            overlapped->Internal = kStatusPending;
            device.inFlight = overlapped;
            device.target = buffer;
            if (!device.queued.empty()) {
                const Bytes bytes = device.queued.front();
                device.queued.erase(device.queued.begin());
                Complete(device, bytes);
            }
            lastError = ERROR_IO_PENDING;
            return BOOL{0};
        }
        ADD_FAILURE() << "read of a handle never opened";
        return BOOL{0};
    }

    // The records come, as Wine delivers them: into the read in flight, or queued for the next.
    void Deliver(int player, const Bytes& bytes) {
        FakeDevice& device = devices[player];
        if (device.inFlight == nullptr) {
            device.queued.push_back(bytes);
            return;
        }
        Complete(device, bytes);
    }
    static void Complete(FakeDevice& device, const Bytes& bytes) {
        if (!bytes.empty()) std::memcpy(device.target, bytes.data(), bytes.size());
        device.inFlight->InternalHigh = bytes.size();
        device.inFlight->Internal = 0;
        device.inFlight = nullptr;
    }

    void Unplug(int player) {
        FakeDevice& device = devices[player];
        device.present = false;
        if (device.inFlight != nullptr) {
            device.inFlight->Internal = kStatusDeviceGone;
            device.inFlight = nullptr;
        }
    }

    bool LineSays(const std::string& words) const {
        for (const std::string& line : lines) {
            if (line.find(words) != std::string::npos) return true;
        }
        return false;
    }

    SlotState StateOf(int player) const { return SlotStateOf(player, aims); }

    // The files below Z:\dev\input opened since `from` (an index into openings), folders aside.
    std::vector<std::string> DevicesOpened(size_t from = 0) const {
        std::vector<std::string> paths;
        for (size_t i = from; i < openings.size(); ++i) {
            const Opening& opening = openings[i];
            if (opening.path.rfind(kInputFolder, 0) != 0) continue;
            if ((opening.flags & FILE_FLAG_BACKUP_SEMANTICS) == 0) paths.push_back(opening.path);
        }
        return paths;
    }

    AimTargets aims;
    std::vector<FakeDevice> devices;
    std::map<HANDLE, std::vector<FolderEntry>> listings;  // open folders: the entries still to come
    struct Opening {
        std::string path;
        DWORD flags;
    };
    std::vector<Opening> openings;  // every CreateFileA, in order
    std::string saved[2];
    std::vector<std::string> lines;
    bool underWine = true;
    DWORD now = 50000;
    DWORD lastError = 0;
    int resultCalls = 0;
    int closes = 0;
};

const Bytes kPull = Read({AbsX(512), AbsY(256), Trigger(1), Syn()});
const Bytes kRelease = Read({Trigger(0), Syn()});

TEST_F(LinuxGunReaderTest, StartUpOpensEachGunAndItsPullsReachThePoll) {
    ASSERT_TRUE(StartLinuxGunReading());
    EXPECT_EQ(devices[0].opens, 1);
    EXPECT_EQ(devices[1].opens, 1);
    EXPECT_TRUE(lines.empty()) << lines[0];

    PumpLinuxGuns();  // reads go out; nothing has come
    ASSERT_NE(devices[0].inFlight, nullptr);
    ASSERT_NE(devices[1].inFlight, nullptr);
    Deliver(0, kPull);
    PumpLinuxGuns();
    // 512 of 0..1023 (from the descriptor): the middle of the 1024-pixel desktop, less a rounding.
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
    EXPECT_EQ(playerSlots[0].rawX, 512);
    EXPECT_EQ(playerSlots[0].rawY, 192);
    EXPECT_EQ(playerSlots[1].triggerHeld, 0) << "player 2's gun brought nothing";
    EXPECT_NE(devices[0].inFlight, nullptr) << "the next read is out";

    // Player 2's link leads to event12, whose descriptor gives the range.
    Deliver(1, Read({AbsX(512), AbsY(1023), Trigger(1), Syn()}));
    Deliver(0, kRelease);
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    EXPECT_EQ(playerSlots[1].triggerHeld, 1);
    EXPECT_EQ(playerSlots[1].rawX, 512);
    EXPECT_EQ(playerSlots[1].rawY, 768);
}

// A node without a descriptor (a device that is not HID): the common range 0..32767.
TEST_F(LinuxGunReaderTest, WithoutADescriptorTheCommonRangeIsUsed) {
    devices[1].descriptorPath.clear();
    ASSERT_TRUE(StartLinuxGunReading());
    PumpLinuxGuns();
    Deliver(1, Read({AbsX(16384), AbsY(32767), Syn()}));
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[1].rawX, 512);
    EXPECT_EQ(playerSlots[1].rawY, 768);
}

// A gun without a descriptor says so once per change: when it is first opened, and again only when
// the device that comes back is another node, or had a descriptor the time before; not at each
// reopen of the same device after an unplug.
TEST_F(LinuxGunReaderTest, AGunWithoutADescriptorSaysSoOncePerChange) {
    const char kEvent12[] = "Z:\\dev\\input\\event12";
    const char kEvent13[] = "Z:\\dev\\input\\event13";
    const char kDescriptor13[] = "Z:\\sys\\class\\input\\event13\\device\\device\\report_descriptor";
    const struct {
        const char* step;
        const char* node;        // where the link leads when the gun is back
        const char* descriptor;  // that node's descriptor, or null: none
        bool said;               // whether the reopen says that it has none
    } steps[] = {
        {"back at the same node", kEvent12, nullptr, false},
        {"back at the same node again", kEvent12, nullptr, false},
        {"back at another node", kEvent13, nullptr, true},
        {"back with a descriptor", kEvent13, kDescriptor13, false},
        {"back without one again", kEvent13, nullptr, true},
    };
    const auto said = [this] {
        int count = 0;
        for (const std::string& line : lines) {
            if (line.find("player 2's gun (/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse) "
                          "has no report descriptor") != std::string::npos) {
                ++count;
            }
        }
        return count;
    };
    saved[0].clear();
    devices[1].descriptorPath.clear();
    ASSERT_TRUE(StartLinuxGunReading());
    PumpLinuxGuns();
    ASSERT_EQ(said(), 1) << ::testing::PrintToString(lines);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const int before = said();
        Unplug(1);
        PumpLinuxGuns();
        ASSERT_EQ(devices[1].handle, nullptr);
        devices[1].present = true;
        devices[1].nodePath = step.node;
        devices[1].descriptorPath = step.descriptor != nullptr ? step.descriptor : "";
        now += kLinuxGunRetryMilliseconds;
        PumpLinuxGuns();
        ASSERT_NE(devices[1].handle, nullptr) << "open again";
        EXPECT_EQ(said() - before, step.said ? 1 : 0) << ::testing::PrintToString(lines);
        EXPECT_TRUE(lines.back().find("is read again") != std::string::npos) << lines.back();
    }
    CancelReads();
}

// A gun named by a link is read from the event node that the link leads to, found from the
// folders' listings; a link that leads to any other file is not followed, and nothing but the
// event node is opened.
TEST_F(LinuxGunReaderTest, ALinkIsReadOnlyFromTheEventNodeItLeadsTo) {
    const struct {
        const char* name;
        const char* node;   // where the link leads
        bool present;       // false: the link leads to nothing (the gun is away)
        bool swapped;       // another device has the node by the time it is opened
        const char* line;   // the one line said, or null
        std::vector<std::string> opened;
    } cases[] = {
        {"an event node", "Z:\\dev\\input\\event12", true, false, nullptr,
         {"Z:\\dev\\input\\event12"}},
        {"a mouse node", "Z:\\dev\\input\\mouse3", true, false,
         "cannot be read: its link leads to /dev/input/mouse3, which is not an event node (only "
         "event nodes are read); it is read as soon as it can be",
         {}},
        {"a file elsewhere", "Z:\\dev\\shm\\gun", true, false,
         "cannot be read: its link leads to no node of /dev/input, so to no event node", {}},
        {"nothing", "Z:\\dev\\input\\event12", false, false,
         "cannot be read: the device is not present (plug the gun in)", {}},
        {"an event node taken by another device before the open", "Z:\\dev\\input\\event12",
         true, true, "cannot be read: the device is not present", {"Z:\\dev\\input\\event12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        saved[0].clear();
        devices[1].nodePath = c.node;
        devices[1].present = c.present;
        devices[1].swappedAtOpen = c.swapped;
        ASSERT_TRUE(StartLinuxGunReading());
        EXPECT_EQ(DevicesOpened(), c.opened);
        if (c.line == nullptr) {
            EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
            EXPECT_NE(devices[1].handle, nullptr);
        } else {
            ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
            EXPECT_NE(lines[0].find("player 2's gun (/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-"
                                    "event-mouse) "),
                      std::string::npos)
                << lines[0];
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
            EXPECT_EQ(devices[1].handle, nullptr);
            EXPECT_EQ(linuxGunReaders[1].state, LinuxGunState::kClosed);
        }
        for (FakeDevice& device : devices) {
            if (device.handle != nullptr) fakes().CloseHandle(device.handle);
        }
        EXPECT_TRUE(listings.empty()) << "every folder listed is closed";
    }
}

// A link that leads elsewhere is told once, tried again each second at the cost of two folder
// listings, and read as soon as it leads to an event node.
TEST_F(LinuxGunReaderTest, ALinkThatLeadsToAnEventNodeAgainIsReadAgain) {
    saved[0].clear();
    devices[1].nodePath = "Z:\\dev\\input\\mouse3";
    ASSERT_TRUE(StartLinuxGunReading());
    ASSERT_EQ(lines.size(), 1u);
    for (int retry = 0; retry < 3; ++retry) {
        now += kLinuxGunRetryMilliseconds;
        PumpLinuxGuns();
    }
    EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(DevicesOpened().empty()) << ::testing::PrintToString(DevicesOpened());

    devices[1].nodePath = "Z:\\dev\\input\\event12";
    now += kLinuxGunRetryMilliseconds;
    PumpLinuxGuns();
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[1].find("is read again"), std::string::npos) << lines[1];
    Deliver(1, kPull);
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[1].triggerHeld, 1);
    CancelReads();
}

// While a gun named by a link is away, a try to open it again lists the link's folder and opens
// no device; when it is back, at another node, only that node and its descriptor are opened.
TEST_F(LinuxGunReaderTest, AReopenOpensOnlyTheNodeThatTheLinkLeadsTo) {
    ASSERT_TRUE(StartLinuxGunReading());
    PumpLinuxGuns();
    Unplug(1);
    PumpLinuxGuns();
    ASSERT_EQ(devices[1].handle, nullptr);
    const size_t unplugged = openings.size();
    for (int retry = 0; retry < 5; ++retry) {
        now += kLinuxGunRetryMilliseconds;
        PumpLinuxGuns();
    }
    ASSERT_EQ(openings.size() - unplugged, 5u) << "one folder listing a try";
    for (size_t i = unplugged; i < openings.size(); ++i) {
        EXPECT_EQ(openings[i].path, "Z:\\dev\\input\\by-path");
    }

    // Plugged in again, the gun gets another node.
    devices[1].present = true;
    devices[1].nodePath = "Z:\\dev\\input\\event13";
    devices[1].descriptorPath = "Z:\\sys\\class\\input\\event13\\device\\device\\report_descriptor";
    const size_t back = openings.size();
    now += kLinuxGunRetryMilliseconds;
    PumpLinuxGuns();
    std::vector<std::string> paths;
    for (size_t i = back; i < openings.size(); ++i) paths.push_back(openings[i].path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Z:\\dev\\input\\by-path", "Z:\\dev\\input",
                                               "Z:\\dev\\input\\event13", devices[1].descriptorPath}));
    Deliver(1, Read({AbsX(512), AbsY(1023), Trigger(1), Syn()}));
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[1].triggerHeld, 1);
    EXPECT_EQ(playerSlots[1].rawY, 768) << "the range of the new node's descriptor";
    CancelReads();
}

// Which guns are read: only Linux input device names of players in use, in raw mode, under Wine.
TEST_F(LinuxGunReaderTest, OnlyPlayersNamedByADeviceInRawModeUnderWineAreRead) {
    const struct {
        const char* name;
        const char* multiGun;
        int32_t numPlayers;
        const char* player1;
        const char* player2;
        bool wine;
        bool reading;
    } cases[] = {
        {"both", "raw", 2, "/dev/input/event7",
         "/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-event-mouse", true, true},
        {"player 1 only", "raw", 2, "/dev/input/event7", "", true, true},
        {"not under Wine", "raw", 2, "/dev/input/event7", "", false, false},
        {"switch mode", "switch", 2, "/dev/input/event7", "", true, false},
        {"player 2 not in use", "raw", 1, "", "/dev/input/event7", true, false},
        {"a Raw Input name", "raw", 2, "\\\\?\\HID#VID_0B9A&PID_016A#7&1&0&0000#{x}", "", true, false},
        {"refused paths", "raw", 2, "/dev/input/mouse0", "/dev/input/../../etc/passwd", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::strcpy(shimState.multiGun, c.multiGun);
        shimState.numPlayers = c.numPlayers;
        saved[0] = c.player1;
        saved[1] = c.player2;
        underWine = c.wine;
        EXPECT_EQ(StartLinuxGunReading(), c.reading);
        EXPECT_EQ(devices[0].opens, c.reading ? 1 : 0);
        EXPECT_EQ(devices[1].opens, c.reading && c.player2[0] != '\0' ? 1 : 0);
        if (c.reading) {
            for (FakeDevice& device : devices) {
                if (device.handle != nullptr) fakes().CloseHandle(device.handle);
            }
            continue;
        }
        // Nothing more is asked of the platform, at any poll or message.
        fakes().CreateFileA = nullptr;
        fakes().GetOverlappedResult = nullptr;
        fakes().GetTickCount = nullptr;
        PumpLinuxGuns();
        GameWindowProc(kWindow, WM_NULL, 0, 0);
    }
}

// An idle gun costs the poll no call: a read in flight is seen to be pending from its record. Only
// one poll in kLinuxGunPumpsPerLook looks at the reads in flight, which asks for the time.
TEST_F(LinuxGunReaderTest, AnIdleGunCostsThePollNoCall) {
    ASSERT_TRUE(StartLinuxGunReading());
    PumpLinuxGuns();
    fakes().ReadFile = nullptr;
    fakes().GetOverlappedResult = nullptr;
    fakes().CreateFileA = nullptr;
    int asked = 0;
    fakes().GetTickCount = [&asked, this] {
        ++asked;
        return now;
    };
    for (int poll = 0; poll < 100; ++poll) PumpLinuxGuns();
    EXPECT_LE(asked, 2 * (100 / static_cast<int>(kLinuxGunPumpsPerLook) + 1));
}

// Unplugged with the trigger held: the key is let go, the handle closed, the player told; tries
// to open it again wait a second between them; plugged back in, it plays again.
TEST_F(LinuxGunReaderTest, AnUnpluggedGunLetsGoAndIsReadAgainWhenItComesBack) {
    ASSERT_TRUE(StartLinuxGunReading());
    PumpLinuxGuns();
    Deliver(0, kPull);
    PumpLinuxGuns();
    ASSERT_EQ(playerSlots[0].triggerHeld, 1);

    Unplug(0);
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    EXPECT_EQ(devices[0].handle, nullptr);
    EXPECT_TRUE(LineSays("player 1's gun (/dev/input/event7) is gone")) << ::testing::PrintToString(lines);
    EXPECT_NE(devices[1].inFlight, nullptr) << "player 2's gun reads on";

    now += kLinuxGunRetryMilliseconds - 1;
    PumpLinuxGuns();
    EXPECT_EQ(devices[0].opens, 1) << "no try before a second has passed";
    now += 1;
    PumpLinuxGuns();
    now += kLinuxGunRetryMilliseconds;
    PumpLinuxGuns();
    // Gone, and then not there at each try: one change, one line.
    EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);

    devices[0].present = true;
    now += kLinuxGunRetryMilliseconds;
    PumpLinuxGuns();
    EXPECT_EQ(devices[0].opens, 2);
    EXPECT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_TRUE(LineSays("player 1's gun (/dev/input/event7) is read again"));
    Deliver(0, kPull);
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
}

// Each change of a gun that goes away is one line: unplugged, back without permission, then
// readable again; the tries in between say nothing.
TEST_F(LinuxGunReaderTest, EachChangeOfAGunIsOneLine) {
    ASSERT_TRUE(StartLinuxGunReading());
    PumpLinuxGuns();
    const struct {
        const char* step;
        bool present;
        DWORD openError;
        const char* line;  // the one line that the step adds, or null for none
    } steps[] = {
        {"unplugged", false, 0, "player 1's gun (/dev/input/event7) is gone: the device was unplugged"},
        {"still away", false, 0, nullptr},
        {"back, but not readable", true, ERROR_ACCESS_DENIED,
         "player 1's gun (/dev/input/event7) cannot be read: no permission"},
        {"still not readable", true, ERROR_ACCESS_DENIED, nullptr},
        {"away again", false, 0, "player 1's gun (/dev/input/event7) cannot be read: the device is not present"},
        {"readable", true, 0, "player 1's gun (/dev/input/event7) is read again"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        const size_t before = lines.size();
        if (!step.present) {
            Unplug(0);
        } else {
            devices[0].present = true;
        }
        devices[0].openError = step.openError;
        now += kLinuxGunRetryMilliseconds;
        PumpLinuxGuns();
        ASSERT_EQ(lines.size(), before + (step.line != nullptr ? 1 : 0)) << ::testing::PrintToString(lines);
        if (step.line != nullptr) {
            EXPECT_NE(lines.back().find(step.line), std::string::npos) << lines.back();
        }
    }
    CancelReads();
}

// The tries to open an unplugged gun again go by the millisecond tick, which wraps after 49 days:
// neither the retry time nor the tick passing the wrap may make the try come early or never.
TEST_F(LinuxGunReaderTest, AGunIsTriedAgainASecondLaterAcrossTheTicksWrap) {
    const struct {
        const char* name;
        DWORD unplugged;
    } cases[] = {
        {"far from the wrap", 50000},
        {"the retry time past the wrap", 0xFFFFFFFFu - 300},
        {"the tick past the wrap, the retry time before it", 0xFFFFFFFFu - 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(StartLinuxGunReading());
        PumpLinuxGuns();
        now = c.unplugged;
        Unplug(0);
        PumpLinuxGuns();
        ASSERT_EQ(devices[0].handle, nullptr);
        devices[0].present = true;  // back at once
        for (DWORD after : {DWORD{1}, DWORD{kLinuxGunRetryMilliseconds - 1}}) {
            now = c.unplugged + after;
            PumpLinuxGuns();
            EXPECT_EQ(devices[0].opens, 1) << "tried " << after << " ms after";
        }
        // A poll that comes late still finds the time come.
        now = c.unplugged + kLinuxGunRetryMilliseconds + 500;
        PumpLinuxGuns();
        EXPECT_EQ(devices[0].opens, 2);
        CancelReads();
    }
}

// A gun that cannot be opened at start-up is named with the cause and the fix, and read once it
// can be.
TEST_F(LinuxGunReaderTest, AGunThatCannotBeOpenedIsNamedWithTheCause) {
    const struct {
        DWORD error;
        bool present;
        const char* words;
    } cases[] = {
        {ERROR_ACCESS_DENIED, true, "no permission to read the device (README.txt: the udev rule"},
        {0, false, "the device is not present (plug the gun in)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        SetUp();
        devices[1].openError = c.error;
        devices[1].present = c.present;
        ASSERT_TRUE(StartLinuxGunReading());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("player 2's gun (/dev/input/by-path/pci-0000:00:14.0-usb-0:2:1.0-"
                                "event-mouse) cannot be read: "),
                  std::string::npos)
            << lines[0];
        EXPECT_NE(lines[0].find(c.words), std::string::npos) << lines[0];
        devices[1].openError = 0;
        devices[1].present = true;
        now += kLinuxGunRetryMilliseconds;
        PumpLinuxGuns();
        Deliver(1, kPull);
        PumpLinuxGuns();
        EXPECT_EQ(playerSlots[1].triggerHeld, 1);
        CancelReads();
    }
}

// Reads that complete at once, and a read of nothing (the device ended).
TEST_F(LinuxGunReaderTest, ReadsThatCompleteAtOnceAreTakenAFewAtATime) {
    devices[0].immediate = true;
    ASSERT_TRUE(StartLinuxGunReading());
    for (int i = 0; i < 10; ++i) Deliver(0, i % 2 == 0 ? kPull : kRelease);
    PumpLinuxGuns();
    EXPECT_EQ(devices[0].reads, kLinuxGunReadsPerPump) << "a flood cannot hold the poll";
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    PumpLinuxGuns();
    EXPECT_EQ(devices[0].reads, 11);
    EXPECT_NE(devices[0].inFlight, nullptr);

    Complete(devices[0], Bytes{});
    PumpLinuxGuns();
    EXPECT_EQ(devices[0].handle, nullptr);
    EXPECT_TRUE(LineSays("player 1's gun (/dev/input/event7) is gone"));
}

// A poll and a window message on two threads: one that finds the gun held by the other leaves it.
TEST_F(LinuxGunReaderTest, AGunHeldByAnotherThreadIsLeftToIt) {
    ASSERT_TRUE(StartLinuxGunReading());
    PumpLinuxGuns();
    Deliver(0, kPull);
    linuxGunReaders[0].claimed = 1;
    PumpLinuxGuns();
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
    linuxGunReaders[0].claimed = 0;
    GameWindowProc(kWindow, WM_NULL, 0, 0);
    EXPECT_EQ(playerSlots[0].triggerHeld, 1) << "the window's messages read the guns too";
}

}  // namespace
