// How a gun read from a Linux input device is read over time, against a fake event node that keeps
// its records as the kernel does (a queue of 128 records for a gun, readers given whole frames
// only, everything unread replaced by SYN_DROPPED when it overflows) and reads that go as Wine's
// do (a read takes at once what the queue holds, or stays in flight until records come; a read in
// flight completes through the thread that issued it, so never once that thread has ended), on
// fake threads: the library kept loaded before the first read, a read whose thread ended, a read
// cancelled by its thread's end as Windows does, and a device that reports at 1000 Hz.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "event_records.h"
#include "fake_aim_targets.h"
#include "fake_overlapped.h"
#include "linux_gun.h"
#include "linux_gun_reader.h"
#include "shim_test.h"

namespace {

using namespace fake;

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
const HWND kDesktop = reinterpret_cast<HWND>(0x2000);
const HMODULE kNtdll = reinterpret_cast<HMODULE>(0x7000);
const HMODULE kSelf = reinterpret_cast<HMODULE>(0x6000);
constexpr char kNodePath[] = "Z:\\dev\\input\\event7";
constexpr char kDescriptorPath[] = "Z:\\sys\\class\\input\\event7\\device\\device\\report_descriptor";
const HANDLE kDescriptorHandle = reinterpret_cast<HANDLE>(0x900);
constexpr size_t kRecordSize = 16;
// The kernel's queue for a gun with two axes: 8 frames of (1 + 2 + 7) records, to a power of two.
constexpr size_t kKernelQueue = 128;

// A gun that reports 0..1023 on a 1024 x 768 desktop: x is the desktop's x, y three quarters.
const Bytes kSmallRangeGun = {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x09, 0x30, 0x09, 0x31, 0x15,
                              0x00, 0x26, 0xFF, 0x03, 0x75, 0x10, 0x95, 0x02, 0x81, 0x02, 0xC0};

constexpr DWORD kGameThread = 0x100;
constexpr DWORD kInputThread = 0x200;
constexpr DWORD kNewInputThread = 0x300;

// One record as the kernel queues it (16 bytes: a 32-bit reader).
Bytes Record(const Event& event) { return Read({event}); }

// The desktop pixel that the gun's value (of 0..1023) aims at, on an axis of `pixels`: the value
// onto 0..65535 rounded half up, then scaled as an absolute Raw Input report is, each step rounded
// to a double as the shim's arithmetic is (the x87 unit of the 32-bit build would otherwise keep
// the product in extended precision: 767 where the shim gives 768).
int32_t Pixel(int32_t value, int32_t pixels) {
    const int64_t raw = (2 * static_cast<int64_t>(value) * 65535 + 1023) / 2046;
    const volatile double product = static_cast<double>(pixels) * static_cast<double>(raw);
    const volatile double scaled = product * (1.0 / 65535);
    return static_cast<int32_t>(scaled);
}

class LinuxGunReadLoopTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        lines.clear();
        pins.clear();
        canPin = true;
        hasDescriptor = true;
        now = 50000;
        lastError = 0;
        thread = kGameThread;
        ended.clear();
        threadHandles.clear();
        threadOpens = waits = 0;
        device = nullptr;
        opens = reads = dropped = overflows = 0;
        queue.clear();
        readable = 0;
        inFlight = nullptr;
        target = nullptr;
        targetSize = 0;
        issuer = 0;
        aims.writes = 0;
        aims.beforeWrite = nullptr;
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
        fakes().GetModuleHandleA = [](LPCSTR name) {
            return std::strcmp(name, "ntdll.dll") == 0 ? kNtdll : HMODULE{};
        };
        fakes().GetProcAddress = [](HMODULE module, LPCSTR name) {
            const bool wine = module == kNtdll && std::strcmp(name, "wine_get_version") == 0;
            return wine ? reinterpret_cast<FARPROC>(0x7100) : FARPROC{};
        };
        fakes().GetModuleHandleExA = [this](DWORD flags, LPCSTR, HMODULE* module) {
            pins.push_back({flags, reads});
            *module = kSelf;
            return canPin ? BOOL{1} : BOOL{0};
        };
        fakes().GetPrivateProfileStringA = [](LPCSTR, LPCSTR key, LPCSTR fallback, LPSTR out,
                                              DWORD size, LPCSTR) {
            const char* value = std::strcmp(key, "Player1Device") == 0 ? "/dev/input/event7" : fallback;
            std::snprintf(out, size, "%s", value);
            return static_cast<DWORD>(std::strlen(out));
        };
        fakes().CreateFileA = [this](LPCSTR path, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD,
                                     DWORD flags, HANDLE) {
            if (path == std::string(kDescriptorPath)) {
                return hasDescriptor ? kDescriptorHandle : INVALID_HANDLE_VALUE;
            }
            EXPECT_EQ(path, std::string(kNodePath));
            EXPECT_NE(flags & FILE_FLAG_OVERLAPPED, 0u);
            EXPECT_EQ(device, nullptr) << "opened twice";
            ++opens;
            device = reinterpret_cast<HANDLE>(0x500 + opens);
            return device;
        };
        fakes().ReadFile = [this](HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                                  LPOVERLAPPED overlapped) {
            if (file == kDescriptorHandle) {
                std::memcpy(buffer, kSmallRangeGun.data(), kSmallRangeGun.size());
                *read = static_cast<DWORD>(kSmallRangeGun.size());
                return BOOL{1};
            }
            return ReadNode(file, static_cast<uint8_t*>(buffer), size, read, overlapped);
        };
        fakes().GetOverlappedResult = [this](HANDLE file, LPOVERLAPPED overlapped, LPDWORD bytes,
                                             BOOL) {
            EXPECT_EQ(file, device);
            return OverlappedResult(*overlapped, bytes, lastError);
        };
        fakes().CloseHandle = [this](HANDLE handle) {
            if (handle == kDescriptorHandle) return BOOL{1};
            if (threadHandles.erase(handle) == 1) return BOOL{1};
            EXPECT_EQ(handle, device) << "a handle never opened";
            if (inFlight != nullptr) {
                // Only a read that can never complete may be left behind by a close.
                EXPECT_TRUE(ended.count(issuer) == 1) << "closed with a live read in flight";
                inFlight = nullptr;
                ++dropped;
            }
            device = nullptr;
            return BOOL{1};
        };
        fakes().GetCurrentThreadId = [this] { return thread; };
        fakes().OpenCurrentThread = [this] {
            ++threadOpens;
            const HANDLE handle = reinterpret_cast<HANDLE>(0x70000 + thread + threadOpens);
            threadHandles[handle] = thread;
            return handle;
        };
        fakes().WaitForSingleObject = [this](HANDLE handle, DWORD milliseconds) {
            EXPECT_EQ(milliseconds, 0u) << "a wait in the game's thread";
            ++waits;
            const auto kept = threadHandles.find(handle);
            EXPECT_NE(kept, threadHandles.end()) << "a wait on a handle not held";
            if (kept == threadHandles.end()) return static_cast<DWORD>(0xFFFFFFFFu);  // failed
            return ended.count(kept->second) == 1 ? static_cast<DWORD>(WAIT_OBJECT_0)
                                                  : static_cast<DWORD>(WAIT_TIMEOUT);
        };
        std::strcpy(shimState.multiGun, "raw");
        shimState.numPlayers = 1;
        shimState.rawInputRegistered = 1;
        playerSlots[0].hideGunSight = 0;
        playerSlots[0].rawX = 512;
        playerSlots[0].rawY = 384;
    }

    BOOL ReadNode(HANDLE file, uint8_t* buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
        EXPECT_EQ(file, device) << "a read of a handle not open";
        EXPECT_NE(overlapped, nullptr);
        EXPECT_EQ(inFlight, nullptr) << "two reads in flight";
        ++reads;
        if (Readable() > 0) {
            *read = Take(buffer, size);
            overlapped->Internal = 0;
            overlapped->InternalHigh = *read;
            return BOOL{1};
        }
        overlapped->Internal = kStatusPending;
        inFlight = overlapped;
        target = buffer;
        targetSize = size;
        issuer = thread;
        lastError = ERROR_IO_PENDING;
        return BOOL{0};
    }

    // Records whole frames may be read up to (the kernel hands out no part of a frame).
    size_t Readable() const { return readable; }

    DWORD Take(uint8_t* buffer, DWORD size) {
        const size_t records = std::min<size_t>(readable, size / kRecordSize);
        for (size_t i = 0; i < records; ++i) {
            std::memcpy(buffer + i * kRecordSize, queue.front().data(), kRecordSize);
            queue.pop_front();
        }
        readable -= records;
        return static_cast<DWORD>(records * kRecordSize);
    }

    // The kernel queues one event: when the queue is full, what is unread is dropped for
    // SYN_DROPPED and the newest event; a SYN_REPORT makes the frames before it readable, and
    // then a read in flight is completed with them, through its thread if that still runs.
    void Emit(const Event& event) {
        queue.push_back(Record(event));
        if (queue.size() == kKernelQueue) {
            ++overflows;
            queue.clear();
            queue.push_back(Record({linux_input::kEvSyn, linux_input::kSynDropped, 0}));
            queue.push_back(Record(event));
            readable = 0;
        }
        if (event.type == linux_input::kEvSyn && event.code == linux_input::kSynReport) {
            readable = queue.size();
            CompleteInFlight();
        }
    }
    void EmitFrame(const std::vector<Event>& events) {
        for (const Event& event : events) Emit(event);
        Emit(Syn());
    }
    void CompleteInFlight() {
        if (inFlight == nullptr || readable == 0 || ended.count(issuer) == 1) return;
        const DWORD bytes = Take(target, targetSize);
        inFlight->InternalHigh = bytes;
        inFlight->Internal = 0;
        inFlight = nullptr;
    }

    // The thread ends. As Windows does, its read in flight may be cancelled at its end; as Wine
    // does, it may be left in flight for good.
    void EndThread(DWORD which, bool cancelsItsReads) {
        ended.insert(which);
        if (cancelsItsReads && inFlight != nullptr && issuer == which) {
            inFlight->Internal = kStatusCancelled;
            inFlight->InternalHigh = 0;
            inFlight = nullptr;
        }
    }

    // A poll or message on `on`, at `at` milliseconds.
    void PumpOn(DWORD on, DWORD at) {
        thread = on;
        now = at;
        PumpLinuxGuns();
    }
    // Enough pumps on `on` at `at` for one of them to look at the reads in flight.
    void PumpsOn(DWORD on, DWORD at) {
        for (uint32_t i = 0; i < kLinuxGunPumpsPerLook; ++i) PumpOn(on, at);
    }

    void Start() {
        thread = kGameThread;
        ASSERT_TRUE(StartLinuxGunReading());
        PumpOn(kGameThread, now);
        ASSERT_NE(inFlight, nullptr) << "a read is in flight";
    }

    AimTargets aims;
    std::vector<std::string> lines;
    struct Pin {
        DWORD flags;
        int readsBefore;
    };
    std::vector<Pin> pins;
    bool canPin = true;
    bool hasDescriptor = true;  // false: a device that is not HID (uinput, a gun's own driver)
    DWORD now = 50000;
    DWORD lastError = 0;
    DWORD thread = kGameThread;
    std::set<DWORD> ended;
    std::map<HANDLE, DWORD> threadHandles;
    int threadOpens = 0;
    int waits = 0;
    HANDLE device = nullptr;
    int opens = 0;
    int reads = 0;
    int dropped = 0;
    int overflows = 0;
    std::deque<Bytes> queue;
    size_t readable = 0;
    LPOVERLAPPED inFlight = nullptr;
    uint8_t* target = nullptr;
    DWORD targetSize = 0;
    DWORD issuer = 0;
};

// ---- The library is kept loaded before the first read ----

// A read in flight is written into the library's memory: start-up pins the library before it
// opens a gun, so that a game that frees it before its window is ever hooked leaves no read into
// unmapped memory or a later copy.
TEST_F(LinuxGunReadLoopTest, StartUpKeepsTheLibraryLoadedBeforeTheFirstRead) {
    Start();
    ASSERT_EQ(pins.size(), 1u);
    EXPECT_EQ(pins[0].flags, static_cast<DWORD>(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                 GET_MODULE_HANDLE_EX_FLAG_PIN));
    EXPECT_EQ(pins[0].readsBefore, 0);
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(lines.empty()) << lines[0];
}

// Where the library cannot be kept loaded, no gun is read: not opened, no read at any poll.
TEST_F(LinuxGunReadLoopTest, ALibraryThatCannotBeKeptLoadedReadsNoGun) {
    canPin = false;
    EXPECT_FALSE(StartLinuxGunReading());
    EXPECT_EQ(opens, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Morvane: the guns named by Linux input devices are not read"),
              std::string::npos)
        << lines[0];
    fakes().CreateFileA = nullptr;
    fakes().ReadFile = nullptr;
    fakes().GetTickCount = nullptr;
    for (uint32_t i = 0; i < 2 * kLinuxGunPumpsPerLook; ++i) PumpLinuxGuns();
    EXPECT_EQ(reads, 0);
}

// Without a gun named by a Linux input device nothing is pinned.
TEST_F(LinuxGunReadLoopTest, NoGunNamedByADeviceKeepsNothingLoaded) {
    fakes().GetPrivateProfileStringA = [](LPCSTR, LPCSTR, LPCSTR fallback, LPSTR out, DWORD size,
                                          LPCSTR) {
        std::snprintf(out, size, "%s", fallback);
        return static_cast<DWORD>(std::strlen(out));
    };
    EXPECT_FALSE(StartLinuxGunReading());
    EXPECT_TRUE(pins.empty());
}

// ---- A read whose thread has ended ----

// The game's input thread issues a read and ends; another thread polls on. Where Wine would never
// complete the read, the gun would be silent for good: once the read has been in flight a while, a
// poll finds its thread ended and closes the device (which drops the read); a quarter of a second
// later (whatever Wine still writes as it cancels the read has landed by then) the gun is opened
// again and read on, without a line.
TEST_F(LinuxGunReadLoopTest, AReadWhoseThreadEndedIsDroppedAndTheGunReadAgain) {
    thread = kInputThread;
    ASSERT_TRUE(StartLinuxGunReading());
    PumpOn(kInputThread, 50000);
    EmitFrame({AbsX(100), AbsY(100), Trigger(1)});
    PumpOn(kInputThread, 50010);
    ASSERT_EQ(playerSlots[0].triggerHeld, 1);
    ASSERT_EQ(issuer, kInputThread);
    EndThread(kInputThread, false);

    // Records come and wait in the queue: the read in flight cannot take them.
    EmitFrame({AbsX(600), AbsY(200)});
    PumpsOn(kNewInputThread, 50010 + kLinuxGunStalledMilliseconds - 1);
    EXPECT_EQ(opens, 1) << "left alone while it has not been in flight for long";
    EXPECT_EQ(playerSlots[0].rawX, Pixel(100, 1024));

    const DWORD dropAt = 50010 + kLinuxGunStalledMilliseconds;
    PumpsOn(kNewInputThread, dropAt);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(device, nullptr) << "closed";
    EXPECT_EQ(playerSlots[0].triggerHeld, 0) << "what it held is let go: its records were lost";
    PumpOn(kNewInputThread, dropAt + kLinuxGunStalledMilliseconds - 1);
    EXPECT_EQ(opens, 1) << "not opened again before a quarter of a second";
    PumpOn(kNewInputThread, dropAt + kLinuxGunStalledMilliseconds);
    EXPECT_EQ(opens, 2) << "opened again";
    EXPECT_EQ(issuer, kNewInputThread) << "the next read is the polling thread's";
    EXPECT_NE(inFlight, nullptr);
    EXPECT_TRUE(lines.empty()) << lines[0];

    EmitFrame({AbsX(700), AbsY(300), Trigger(1)});
    PumpOn(kNewInputThread, dropAt + 300);
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
    EXPECT_EQ(playerSlots[0].rawX, Pixel(700, 1024));
}

// A gun without a report descriptor says so when it is opened; the reopen after a dropped read is
// the same device, and says nothing more.
TEST_F(LinuxGunReadLoopTest, AGunWithoutADescriptorSaysSoOnceAcrossADroppedRead) {
    hasDescriptor = false;
    thread = kInputThread;
    ASSERT_TRUE(StartLinuxGunReading());
    PumpOn(kInputThread, 50000);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("player 1's gun (/dev/input/event7) has no report descriptor"),
              std::string::npos)
        << lines[0];
    EndThread(kInputThread, false);
    const DWORD dropAt = 50000 + kLinuxGunStalledMilliseconds;
    PumpsOn(kNewInputThread, dropAt);
    ASSERT_EQ(dropped, 1);
    PumpOn(kNewInputThread, dropAt + kLinuxGunStalledMilliseconds);
    EXPECT_EQ(opens, 2) << "opened again";
    EXPECT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
}

// A read whose thread lives on is left in flight however long the gun is quiet, and is looked at
// a few times a second at most, by a wait that does not wait.
TEST_F(LinuxGunReadLoopTest, AQuietGunWhoseThreadLivesIsLeftAlone) {
    thread = kInputThread;
    ASSERT_TRUE(StartLinuxGunReading());
    PumpOn(kInputThread, 50000);
    for (DWORD at = 50000; at <= 52000; at += 4) PumpOn(kGameThread, at);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(reads, 1);
    EXPECT_GE(waits, 1);
    EXPECT_LE(waits, static_cast<int>(2000 / kLinuxGunStalledMilliseconds) + 1);
    // Polls on the thread that issued the read need no wait to know that it lives.
    const int before = waits;
    for (DWORD at = 52000; at <= 53000; at += 4) PumpOn(kInputThread, at);
    EXPECT_EQ(waits, before);
    EmitFrame({AbsX(10), AbsY(10), Trigger(1)});
    PumpOn(kGameThread, 53001);
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
}

// As Windows does, a thread's end cancels its read: the read is issued again at once, the gun
// stays open, nothing is said.
TEST_F(LinuxGunReadLoopTest, AReadCancelledByItsThreadsEndIsIssuedAgain) {
    thread = kInputThread;
    ASSERT_TRUE(StartLinuxGunReading());
    PumpOn(kInputThread, 50000);
    EmitFrame({AbsX(100), AbsY(100), Trigger(1)});
    PumpOn(kInputThread, 50010);
    EndThread(kInputThread, true);
    PumpOn(kGameThread, 50020);
    EXPECT_EQ(opens, 1);
    EXPECT_NE(inFlight, nullptr);
    EXPECT_EQ(issuer, kGameThread);
    EXPECT_EQ(playerSlots[0].triggerHeld, 1) << "a cancelled read loses no record";
    EXPECT_TRUE(lines.empty()) << lines[0];
    EmitFrame({Trigger(0)});
    PumpOn(kGameThread, 50030);
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
}

// The threads that issue reads are known by handles kept for the next reads: a poll thread and a
// window thread that take turns open one each, once; a third thread makes the oldest one go.
TEST_F(LinuxGunReadLoopTest, TheThreadsOfReadsAreKeptByHandleAndLetGo) {
    thread = kGameThread;
    ASSERT_TRUE(StartLinuxGunReading());
    DWORD at = 50000;
    for (int turn = 0; turn < 10; ++turn) {
        PumpOn(turn % 2 == 0 ? kGameThread : kInputThread, at++);
        EmitFrame({AbsX(turn), AbsY(turn)});
    }
    EXPECT_EQ(threadOpens, 2);
    EXPECT_EQ(threadHandles.size(), 2u);
    PumpOn(kNewInputThread, at++);
    EXPECT_EQ(threadOpens, 3);
    EXPECT_EQ(threadHandles.size(), 2u) << "the oldest handle is closed";
}

// ---- A device that reports at 1000 Hz ----

// Everything that waits at a poll is taken at it: the read in flight, then reads that complete at
// once until the queue is empty, and a read goes out again.
TEST_F(LinuxGunReadLoopTest, EverythingReadyIsTakenInOnePump) {
    Start();
    for (int frame = 0; frame < 40; ++frame) EmitFrame({AbsX(frame), AbsY(frame)});
    ASSERT_EQ(overflows, 0);
    ASSERT_GT(Readable(), 100u);
    PumpOn(kGameThread, 50016);
    EXPECT_EQ(Readable(), 0u);
    EXPECT_NE(inFlight, nullptr);
    EXPECT_EQ(playerSlots[0].rawX, Pixel(39, 1024));
}

// A gun at 1000 Hz with the trigger held and the aim moving, a game that polls at 60 Hz: the
// kernel's queue never overflows, so the trigger stays held at every poll (full-auto fire goes
// on), and at the end the aim is the gun's last position.
TEST_F(LinuxGunReadLoopTest, AHeldTriggerStaysHeldWhileTheGunReportsAt1000Hz) {
    Start();
    EmitFrame({AbsX(0), AbsY(0), Trigger(1)});
    const DWORD start = now;
    DWORD nextPoll = start + 16;
    int32_t x = 0;
    int polls = 0;
    for (DWORD ms = 1; ms <= 3000; ++ms) {
        x = static_cast<int32_t>(ms % 1000);
        EmitFrame({AbsX(x), AbsY(1023 - x)});
        if (start + ms < nextPoll) continue;
        PumpOn(kGameThread, start + ms);
        ++polls;
        nextPoll += polls % 3 == 0 ? 16 : 17;  // 60 Hz
        ASSERT_EQ(playerSlots[0].triggerHeld, 1) << "at poll " << polls;
    }
    EXPECT_EQ(overflows, 0);
    PumpOn(kGameThread, start + 3001);
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
    EXPECT_EQ(playerSlots[0].rawX, Pixel(x, 1024));
    EXPECT_EQ(playerSlots[0].rawY, Pixel(1023 - x, 768));
}

// The frames of one poll move the aim once: one report, one aim write, at the last position; the
// sight shown (written at each report) or hidden (written at a pull only) alike.
TEST_F(LinuxGunReadLoopTest, TheAimIsWrittenOncePerPollAtTheLastPosition) {
    for (int32_t hideGunSight = 0; hideGunSight <= 1; ++hideGunSight) {
        SCOPED_TRACE(hideGunSight ? "sight hidden" : "sight shown");
        SetUp();
        playerSlots[0].hideGunSight = hideGunSight;
        Start();
        EmitFrame({AbsX(10), AbsY(10), Trigger(1)});
        PumpOn(kGameThread, 50016);
        const int before = aims.writes;
        int desktopAsked = 0;
        fakes().GetWindowRect = [&desktopAsked](HWND, LPRECT rect) {
            ++desktopAsked;
            *rect = RECT{0, 0, 1024, 768};
            return BOOL{1};
        };
        for (int frame = 1; frame <= 17; ++frame) EmitFrame({AbsX(10 + frame), AbsY(20 + frame)});
        PumpOn(kGameThread, 50033);
        EXPECT_EQ(aims.writes - before, hideGunSight ? 0 : 1);
        EXPECT_EQ(desktopAsked, 1) << "one report";
        EXPECT_EQ(playerSlots[0].rawX, Pixel(27, 1024));
        EXPECT_EQ(playerSlots[0].rawY, Pixel(37, 768));
        if (!hideGunSight) {
            EXPECT_EQ(aims.Of(0), (Aim{Pixel(27, 1024) - AimTargets::kClientLeft,
                                       Pixel(37, 768) - AimTargets::kClientTop}));
        }
    }
}

// Presses and releases inside one poll's frames go through one by one and in order, each with the
// aim where the gun pointed at that frame; the moves between them are not reports of their own.
TEST_F(LinuxGunReadLoopTest, ButtonsInsideABurstGoThroughInOrderAtTheirAim) {
    playerSlots[0].hideGunSight = 1;  // the aim is written at each pull only
    Start();
    EmitFrame({AbsX(100), AbsY(0)});
    EmitFrame({AbsX(110), AbsY(0), Trigger(1)});
    EmitFrame({AbsX(120), AbsY(0)});
    EmitFrame({AbsX(130), AbsY(0), Trigger(0)});
    EmitFrame({AbsX(140), AbsY(0)});
    EmitFrame({AbsX(150), AbsY(0), Trigger(1)});
    EmitFrame({AbsX(160), AbsY(0)});
    std::vector<int32_t> pulls;
    aims.beforeWrite = [&] { pulls.push_back(playerSlots[0].rawX); };
    PumpOn(kGameThread, 50016);
    // A pull writes the aim twice (with the report, and as the pull's own): both where it was made.
    const int32_t first = Pixel(110, 1024);
    const int32_t second = Pixel(150, 1024);
    EXPECT_EQ(pulls, (std::vector<int32_t>{first, first, second, second}))
        << "each pull aimed where it was made";
    EXPECT_EQ(playerSlots[0].triggerHeld, 1);
    EXPECT_EQ(playerSlots[0].rawX, Pixel(160, 1024));
}

// The limit that no reading can lift: a game that does not poll for longer than the kernel's
// queue lasts (128 records: about 40 ms at 1000 Hz) loses records, and the SYN_DROPPED that
// stands for them lets go of the held trigger, which stays up until the gun presses it again.
TEST_F(LinuxGunReadLoopTest, AHitchLongerThanTheKernelsQueueLetsGoOfTheTrigger) {
    Start();
    EmitFrame({AbsX(0), AbsY(0), Trigger(1)});
    PumpOn(kGameThread, 50016);
    ASSERT_EQ(playerSlots[0].triggerHeld, 1);
    for (int32_t ms = 1; ms <= 60; ++ms) EmitFrame({AbsX(ms), AbsY(ms)});
    EXPECT_GE(overflows, 1);
    PumpOn(kGameThread, 50076);
    EXPECT_EQ(playerSlots[0].triggerHeld, 0);
}

}  // namespace
