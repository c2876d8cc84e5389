// The hot paths' cost: each path runs many times between two callgrind client requests, so that a
// run under `valgrind --tool=callgrind` leaves one profile dump per path (named after it), from
// which run.sh reads instructions and heap allocations per call. The program itself prints, per
// path, the platform calls that one call makes, counted at the seam. Run outside valgrind, it
// prints the same counts (the requests do nothing there).
//
// A first call of each path, before the measured ones, settles what a path does once only.
#include <sys/mman.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "counting_platform.h"
#include "event_records.h"
#include "gun_position.h"
#include "linux_gun.h"
#include "linux_gun_reader.h"
#include "proxies.h"
#include "shim_state.h"
#include "stand_in_device.h"
#include "two_guns.h"
#include "window_hook.h"

namespace {

constexpr int kCalls = 200000;
constexpr size_t kMemorySize = 4096;
const HANDLE kGunDevice = reinterpret_cast<HANDLE>(0xA0);

BYTE realKeys[256];
BYTE gameKeys[256];
fake::StandInDevice realKeyboard;
fake::StandInProxy keyboard(KeyboardProxyTable, realKeyboard);
RAWINPUT report;

UINT WINAPI StandInGetRawInputData(HRAWINPUT, UINT, LPVOID data, PUINT size, UINT) {
    ++bench::seamCalls[bench::kGetRawInputData];
    std::memcpy(data, &report, sizeof report);
    return *size = sizeof report;
}

// The records as start-up leaves them for a two-gun profile with every key given, the window hooked.
void StartedWithTwoGuns(void* memory) {
    shimState = ShimState{};
    shimState.initialized = 1;
    ConfigureTwoGuns(bench::kGameWindow);
    shimState.scaleWidth = 320;
    shimState.scaleHeight = 240;
    std::strcpy(shimState.multiGun, "switch");
    std::strcpy(shimState.dataType, "short");
    const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory));
    for (int p = 0; p < 2; ++p) {
        playerSlots[p].gunXAddress = base + 16 * p;
        playerSlots[p].gunYAddress = base + 16 * p + 8;
    }
    realLibrary.GetRawInputData = &StandInGetRawInputData;
    realKeyboard.state = realKeys;
    realKeyboard.stateSize = sizeof realKeys;
    linuxGunReaders[0] = LinuxGunReader{};
    linuxGunReaders[1] = LinuxGunReader{};
    linuxGunsRead = 0;
}

void SetHeld(int32_t trigger, int32_t reload) {
    for (PlayerSlot& slot : playerSlots) {
        slot.triggerHeld = trigger;
        slot.reloadHeld = reload;
    }
}

void PollKeyboard() {
    keyboard.table()->GetDeviceState(keyboard.device(), sizeof gameKeys, gameKeys);
}

// The paths. Each is set up by its own `prepare`, then `run` is the one call that is measured.
struct Path {
    const char* name;
    void (*prepare)();
    void (*run)();
};

void Nothing() {}
void ControlAllocation() {
    void* volatile block = std::malloc(16);
    std::free(block);
}

void LayerOff() { shimState.enabled = 0; }
void TwoGunsIdle() { SetHeld(0, 0); }
void TwoGunsFiring() {
    SetHeld(1, 1);
    for (PlayerSlot& slot : playerSlots) slot.hideGunSight = 1;
}
// Both guns read from Linux input devices under Wine, with nothing coming: a read in flight each.
void TwoLinuxGunsIdle() {
    std::strcpy(shimState.multiGun, "raw");
    for (LinuxGunReader& gun : linuxGunReaders) {
        gun.state = LinuxGunState::kReading;
        gun.device = kGunDevice;
        gun.overlapped.Internal = 0x103;  // pending
    }
    linuxGunsRead = 1;
}
// One gun read from a Linux input device at 1000 Hz (player 1), the game polling at 60 Hz: 17
// frames wait at each poll, each moving the aim with the trigger held. The first came into the
// read in flight (Wine completes a read as soon as records come), the other 16 wait in the
// device's queue for the next read. The sight is shown, so that each report writes the aim.
constexpr int kFramesPerPoll = 17;
fake::Bytes gunFirstFrame;
fake::Bytes gunOtherFrames;
void OneLinuxGunAt1000Hz() {
    std::strcpy(shimState.multiGun, "raw");
    shimState.rawInputRegistered = 1;
    playerSlots[0].hideGunSight = 0;
    StartLinuxGun(0, nullptr, 0);
    LinuxGunReader& gun = linuxGunReaders[0];
    gun.state = LinuxGunState::kOpen;
    gun.device = kGunDevice;
    linuxGunsRead = 1;
    if (gunFirstFrame.empty()) {
        for (int frame = 0; frame < kFramesPerPoll; ++frame) {
            const fake::Bytes bytes =
                fake::Read({fake::AbsX(10000 + 37 * frame), fake::AbsY(20000 - 23 * frame), fake::Syn()});
            (frame == 0 ? gunFirstFrame : gunOtherFrames).insert(
                (frame == 0 ? gunFirstFrame : gunOtherFrames).end(), bytes.begin(), bytes.end());
        }
    }
    // The trigger went down before: it is held through every poll measured.
    const fake::Bytes pull = fake::Read({fake::AbsX(10000), fake::AbsY(20000), fake::Trigger(1), fake::Syn()});
    bench::QueueGunRecords(pull.data(), pull.size());
    PumpLinuxGuns();
}
void PollWith17Frames() {
    if (!bench::CompleteGunRead(gunFirstFrame.data(), gunFirstFrame.size())) {
        bench::QueueGunRecords(gunFirstFrame.data(), gunFirstFrame.size());
    }
    bench::QueueGunRecords(gunOtherFrames.data(), gunOtherFrames.size());
    PollKeyboard();
}
void TwoSightsParked() {
    SetHeld(0, 0);
    for (PlayerSlot& slot : playerSlots) slot.hideGunSight = 1;
}

void PressTrigger() { GameWindowProc(bench::kGameWindow, WM_LBUTTONDOWN, 0, MAKELPARAM(320, 240)); }
void ReleaseTrigger() { GameWindowProc(bench::kGameWindow, WM_LBUTTONUP, 0, 0); }

void RawMode() {
    shimState.rawInputRegistered = 1;
    std::strcpy(shimState.multiGun, "raw");
    playerSlots[0].rawDevice = kGunDevice;
    report = RAWINPUT{};
    report.header.dwType = RIM_TYPEMOUSE;
    report.header.dwSize = sizeof report;
    report.header.hDevice = kGunDevice;
    report.data.mouse.usFlags = MOUSE_MOVE_ABSOLUTE;
    report.data.mouse.lLastX = 30000;
    report.data.mouse.lLastY = 20000;
}
void RawModeTriggerPull() {
    RawMode();
    report.data.mouse.usButtonFlags = RI_MOUSE_LEFT_BUTTON_DOWN;
}
void PassMessage() { GameWindowProc(bench::kGameWindow, WM_NULL, 0, 0); }
void SendReport() { GameWindowProc(bench::kGameWindow, WM_INPUT, 0, 0x5150); }

template <const char* kType>
void DataType() {
    std::strcpy(shimState.dataType, kType);
}
void WriteParkedAim() { WriteGunPosition(0, 10000, 10000, 1); }

constexpr char kFloat[] = "float", kInt[] = "int", kLong[] = "long", kDouble[] = "double",
               kByte[] = "byte", kShort[] = "short";

const Path kPaths[] = {
    {"empty loop", &Nothing, &Nothing},
    {"control: one malloc and free", &Nothing, &ControlAllocation},
    {"keyboard poll, layer off", &LayerOff, &PollKeyboard},
    {"keyboard poll, two guns idle", &TwoGunsIdle, &PollKeyboard},
    {"keyboard poll, two guns firing", &TwoGunsFiring, &PollKeyboard},
    {"keyboard poll, two Linux input guns idle", &TwoLinuxGunsIdle, &PollKeyboard},
    {"keyboard poll, 17 frames per poll from one gun at 1000 Hz", &OneLinuxGunAt1000Hz, &PollWith17Frames},
    {"window message, passed on", &Nothing, &PassMessage},
    {"window message, two Linux input guns idle", &TwoLinuxGunsIdle, &PassMessage},
    {"keyboard poll, two sights parked", &TwoSightsParked, &PollKeyboard},
    {"window, switch mode, trigger press", &Nothing, &PressTrigger},
    {"window, switch mode, trigger release", &Nothing, &ReleaseTrigger},
    {"window, raw mode, report", &RawMode, &SendReport},
    {"window, raw mode, report with trigger pull", &RawModeTriggerPull, &SendReport},
    {"WriteGunPosition float", &DataType<kFloat>, &WriteParkedAim},
    {"WriteGunPosition int", &DataType<kInt>, &WriteParkedAim},
    {"WriteGunPosition long", &DataType<kLong>, &WriteParkedAim},
    {"WriteGunPosition double", &DataType<kDouble>, &WriteParkedAim},
    {"WriteGunPosition byte", &DataType<kByte>, &WriteParkedAim},
    {"WriteGunPosition short", &DataType<kShort>, &WriteParkedAim},
};

// Out of line, so that every path's loop is the same code around one indirect call.
__attribute__((noinline)) void Repeat(void (*run)(), int calls) {
    for (int i = 0; i < calls; ++i) run();
}

}  // namespace

int main() {
    void* memory = ::mmap(nullptr, kMemorySize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    if (memory == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    bench::SetGameMemory(memory, kMemorySize);
    std::printf("calls per path\t%d\n", kCalls);
    for (const Path& path : kPaths) {
        StartedWithTwoGuns(memory);
        path.prepare();
        path.run();
        uint64_t before[bench::kSeamCallCount];
        std::memcpy(before, bench::seamCalls, sizeof before);
        CALLGRIND_ZERO_STATS;
        Repeat(path.run, kCalls);
        CALLGRIND_DUMP_STATS_AT(path.name);
        // One line per path: its name, then each platform call it made, per call.
        std::printf("path\t%s", path.name);
        for (int c = 0; c < bench::kSeamCallCount; ++c) {
            const uint64_t made = bench::seamCalls[c] - before[c];
            if (made != 0) std::printf("\t%s=%.2f", bench::kSeamCallNames[c], double(made) / kCalls);
        }
        std::printf("\n");
    }
    return 0;
}
