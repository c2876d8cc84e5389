// Reading the guns named by Linux input devices, under Wine: each device is opened through Wine's
// Z: drive for overlapped reads, and the reads that have completed are taken at each keyboard poll
// and each message of the game window, so that the game's threads are never blocked and the shim
// needs no thread or timer of its own. A device that goes away (unplugged) is closed, its held
// buttons released, and it is opened again once it can be.
//
// A read in flight is written by the system into this library's memory whenever records come, and
// under Wine it is completed through the thread that issued it. So the library is kept loaded from
// start-up on (a game may free it before its window is ever found), and a read whose thread has
// ended, which Wine may never complete, is dropped and the device opened again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "linux_gun.h"
#include "platform_types.h"
#include "shim_state.h"

// One read takes whole records of either size (384 of 16 bytes, 256 of 24): the kernel hands out
// only whole records, as many as fit, so one read empties a device's queue (the kernel's holds 8
// frames of the device's size, rounded up to a power of two and at least 64 records: 128 for a gun
// with two axes, which one that reports at 1000 Hz fills in about 40 ms).
constexpr size_t kLinuxGunReadSize = 6144;
// A HID report descriptor is at most this long (the kernel's own bound).
constexpr size_t kReportDescriptorCapacity = 4096;
// How long a gun that cannot be opened waits before the next try. Opening a missing file is cheap
// but not free under Wine (a call to its server), so not at every poll.
constexpr DWORD kLinuxGunRetryMilliseconds = 1000;
// At most this many completed reads are taken per gun at one poll or message: each read that
// completes at once is followed by the next, so that what the device queued since the last poll is
// all taken, but a device that floods cannot hold the game's thread.
constexpr int32_t kLinuxGunReadsPerPump = 8;
// A read in flight this long is looked at: when the thread that issued it has ended, it is dropped,
// and the device opened again as long after.
constexpr DWORD kLinuxGunStalledMilliseconds = 250;
// Every this many polls and messages (a power of two) the reads in flight are looked at: the polls
// and messages between two looks cost a count and a test more, and no call.
constexpr uint32_t kLinuxGunPumpsPerLook = 16;
// The threads whose handles a gun keeps, so that it can tell whether the thread of a read in
// flight has ended: the last ones that issued its reads (a keyboard poll's and a window's).
constexpr int32_t kLinuxGunThreadsKept = 2;

enum class LinuxGunState : int32_t {
    kNone = 0,     // the player's gun is not named by a Linux input device
    kClosed = 1,   // named, not open (not yet, not readable, or gone): tried again at retryAt
    kOpen = 2,     // open, no read in flight
    kReading = 3,  // a read is in flight
};

// Another event node of a gun's device, read beside the one that the profile names for the gun's
// buttons on it. Opened with the named node, closed with it; one that fails is closed alone, and
// found again at the gun's next open.
struct LinuxGunSibling {
    // Read without the claim by the idle check of every poll; written only under it.
    SharedWord<LinuxGunState> state{LinuxGunState::kNone};  // kNone: no node here
    int32_t eventNumber = -1;
    HANDLE device = nullptr;
    OVERLAPPED overlapped = {};
    DWORD issuer = 0;
    DWORD lookAt = 0;
    uint8_t buffer[kLinuxGunReadSize] = {};
};

struct LinuxGunReader {
    char linuxPath[kPathCapacity] = {};  // as the profile names it
    char winePath[kPathCapacity] = {};   // the same device on Wine's Z: drive
    int32_t eventNumber = -1;            // N of /dev/input/eventN; -1 for a by-id or by-path link,
                                         // whose node is looked up at each open
    // Read without the claim by the idle check of every poll; written only under it.
    SharedWord<LinuxGunState> state{LinuxGunState::kNone};
    HANDLE device = nullptr;
    OVERLAPPED overlapped = {};
    // The read in flight: the thread that issued it, and when to look at it (kReading only).
    DWORD issuer = 0;
    DWORD lookAt = 0;
    // Handles of the threads that issued the latest reads, the newest first, and their ids.
    DWORD threadIds[kLinuxGunThreadsKept] = {};
    HANDLE threads[kLinuxGunThreadsKept] = {};
    DWORD retryAt = 0;
    DWORD lastError = 0;  // why it was last closed or not opened; 0 while open
    // The event node that was opened last without a report descriptor, once said in a debug line;
    // -1 while the gun as last opened had one (or before its first open). A reopen of the same node
    // without one changes nothing for the player and says nothing.
    int32_t commonRangeNode = -1;
    // Held by the thread that reads the gun (a keyboard poll and a window message may come on two
    // threads); a thread that finds it held leaves the gun to the other.
    SharedWord<int32_t> claimed;
    uint8_t buffer[kLinuxGunReadSize] = {};
    // 1 when the gun's other nodes are read too: the profile gives its trigger or reload code
    // (Player%dTriggerCode, Player%dReloadCode), which may be on any node of the device. A profile
    // that gives neither reads the named node alone, whose BTN_LEFT and BTN_RIGHT the defaults are.
    int32_t readsSiblings = 0;
    // The other nodes open, the first siblingCount of `siblings`. Read without the claim by the
    // idle check; written only under it.
    SharedWord<int32_t> siblingCount;
    LinuxGunSibling siblings[kLinuxGunSiblings];
};

// Index 0 for player 1, as playerSlots.
extern LinuxGunReader linuxGunReaders[2];
// 1 once start-up has found Wine and a gun named by a Linux input device: the only thing that the
// keyboard poll and the window procedure look at otherwise.
extern SharedWord<int32_t> linuxGunsRead;
// Polls and messages that pumped the guns, as a count that may miss a few when two threads pump at
// once: it says when to look at the reads in flight (kLinuxGunPumpsPerLook).
extern SharedWord<uint32_t> linuxGunPumps;

// The player's gun is the Linux input device at linuxPath (accepted by ClassifyDeviceName), or,
// with null, none.
void NameLinuxGun(int32_t player, const char* linuxPath);

// Whether this process runs under Wine (ntdll exports wine_get_version). Linux input devices are
// read only there: on Windows such a name finds no device, as an unknown Raw Input name does not.
bool RunningUnderWine();

// Start-up, profile accepted: names the guns whose PlayerNDevice is a Linux input device (raw
// mode, players up to NumPlayers) and, under Wine, keeps this library loaded for good, opens each
// gun and says in a debug line each one that cannot be read yet, and why. False when nothing is
// read this way (no gun named so, or not under Wine: on Windows such a name finds no device, and
// the missing-gun line says so; or the library cannot be kept loaded).
bool StartLinuxGunReading();

// Takes the completed reads of every open gun and starts the next ones; opens again a gun whose
// time to retry has come; now and then, drops a read whose thread has ended. Called at each
// keyboard poll and each message of the game window.
inline void PumpLinuxGuns();

// What a failed open or read means for the player, as words that complete "player 1's gun
// (/dev/input/...) ...".
const char* DescribeLinuxGunError(DWORD error);

namespace linux_gun_reader_detail {
// `look`: this pump also looks at the reads in flight.
void Pump(bool look);

constexpr ULONG_PTR kStatusPending = 0x103;  // OVERLAPPED::Internal while the read is in flight

// Whether the read is still in flight: the platform's own test of an overlapped read, whose record
// the system updates from elsewhere.
inline bool InFlight(const OVERLAPPED& overlapped) {
    return static_cast<volatile const ULONG_PTR&>(overlapped.Internal) == kStatusPending;
}

// Nothing to do for the gun: none named, or a read in flight that nothing has completed on each of
// its nodes (the common case). Read without the claim: a read that completes meanwhile is taken at
// the next poll.
inline bool Idle(const LinuxGunReader& gun) {
    const LinuxGunState state = gun.state;
    if (state == LinuxGunState::kNone) return true;
    if (state != LinuxGunState::kReading || !InFlight(gun.overlapped)) return false;
    const int32_t count = gun.siblingCount;
    for (int32_t i = 0; i < count; ++i) {
        const LinuxGunSibling& node = gun.siblings[i];
        const LinuxGunState nodeState = node.state;
        if (nodeState == LinuxGunState::kOpen) return false;
        if (nodeState == LinuxGunState::kReading && !InFlight(node.overlapped)) return false;
    }
    return true;
}
}  // namespace linux_gun_reader_detail

inline void PumpLinuxGuns() {
    using namespace linux_gun_reader_detail;
    if (linuxGunsRead.load() == 0) return;
    // Not a read-modify-write: two threads that pump at once may count one pump, which only puts
    // the next look a little later.
    const uint32_t pumps = linuxGunPumps.load() + 1;
    linuxGunPumps.store(pumps);
    const bool look = pumps % kLinuxGunPumpsPerLook == 0;
    if (!look && Idle(linuxGunReaders[0]) && Idle(linuxGunReaders[1])) return;
    Pump(look);
}
