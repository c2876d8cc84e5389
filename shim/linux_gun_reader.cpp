#include "linux_gun_reader.h"

#include <cstdio>
#include <cstring>

#include "debug_line.h"
#include "input_event_decoder.h"
#include "linux_gun.h"
#include "linux_input_codes.h"
#include "linux_input_link.h"
#include "linux_input_names.h"
#include "platform.h"

LinuxGunReader linuxGunReaders[2] = {};
SharedWord<int32_t> linuxGunsRead;
SharedWord<uint32_t> linuxGunPumps;

namespace {

constexpr DWORD kErrorPathNotFound = 3;
// A link that leads to no event node (an application's own error code: bit 29 set).
constexpr DWORD kErrorNotEventNode = 0x20000001;

// What an error means to the player, as one change: a gun unplugged and a gun not plugged in are
// both away, so a gun that goes away is told once, not again when the first try to open it finds
// nothing there.
enum class GunTrouble : int32_t { kNone, kAway, kNoPermission, kNotEventNode, kUnreadable };

GunTrouble TroubleOf(DWORD error) {
    switch (error) {
    case 0:
        return GunTrouble::kNone;
    case ERROR_FILE_NOT_FOUND:
    case kErrorPathNotFound:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case ERROR_INVALID_HANDLE:
        return GunTrouble::kAway;
    case ERROR_ACCESS_DENIED:
        return GunTrouble::kNoPermission;
    case kErrorNotEventNode:
        return GunTrouble::kNotEventNode;
    default:
        return GunTrouble::kUnreadable;
    }
}

// Whether `now` has reached `at` on the wrapping millisecond clock.
bool Reached(DWORD now, DWORD at) { return static_cast<int32_t>(now - at) >= 0; }

HANDLE OpenForReading(const char* path) {
    return platform::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
}

// The descriptor that the kernel publishes for event node N, when it belongs to a HID device; 0
// bytes when it cannot be read (a device that is not HID, such as one made by uinput).
size_t ReadReportDescriptor(int32_t number, uint8_t* bytes, size_t capacity) {
    char path[kPathCapacity];
    if (!WinePathOfReportDescriptor(static_cast<uint32_t>(number), path, sizeof path)) return 0;
    HANDLE file = OpenForReading(path);
    if (file == INVALID_HANDLE_VALUE || file == nullptr) return 0;
    DWORD read = 0;
    if (!platform::ReadFile(file, bytes, static_cast<DWORD>(capacity), &read, nullptr)) read = 0;
    platform::CloseHandle(file);
    return read <= capacity ? read : 0;
}

// The event node that the gun's name leads to now, opened for overlapped reads: the node that the
// profile names, or the one that its link leads to. Only an event node is opened: a link that
// leads elsewhere is not followed. INVALID_HANDLE_VALUE, with the reason in *error (and for a link
// to another node, that node's name in `other`), when it cannot be opened.
HANDLE OpenEventNode(const LinuxGunReader& gun, int32_t* number, DWORD* error,
                     char (&other)[kInputNodeNameCapacity]) {
    *number = gun.eventNumber;
    const char* path = gun.winePath;
    LinkTarget target = {};
    char node[kPathCapacity];
    if (gun.eventNumber < 0) {
        target = FindLinkTarget(gun.linuxPath);
        if (target.kind != LinkTargetKind::kEventNode) {
            *error = target.kind == LinkTargetKind::kMissing ? ERROR_FILE_NOT_FOUND
                                                             : kErrorNotEventNode;
            std::memcpy(other, target.node, sizeof other);
            return INVALID_HANDLE_VALUE;
        }
        char name[32];
        std::snprintf(name, sizeof name, "/dev/input/event%d", static_cast<int>(target.eventNumber));
        if (!WinePathOfInputDevice(name, node, sizeof node)) {
            *error = ERROR_FILE_NOT_FOUND;
            return INVALID_HANDLE_VALUE;
        }
        *number = target.eventNumber;
        path = node;
    }
    HANDLE device = platform::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE || device == nullptr) {
        *error = platform::GetLastError();
        return INVALID_HANDLE_VALUE;
    }
    // Unplugged and plugged in again between the listing and the open, the gun may have another
    // node now, and another device this one: tried again at the next retry.
    ULONGLONG index = 0;
    if (gun.eventNumber < 0 && platform::GetFileInternalIndex(device, &index) != FALSE &&
        index != target.index) {
        platform::CloseHandle(device);
        *error = ERROR_FILE_NOT_FOUND;
        return INVALID_HANDLE_VALUE;
    }
    return device;
}

// Closes the gun's other nodes, which cancels their reads in flight: the gun is opened again no
// sooner than a quarter of a second later (see LookAtRead), when whatever the system still writes
// into their records as it cancels them has landed.
void CloseSiblings(LinuxGunReader& gun) {
    const int32_t count = gun.siblingCount;
    gun.siblingCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        LinuxGunSibling& node = gun.siblings[i];
        if (node.device != nullptr) platform::CloseHandle(node.device);
        node.device = nullptr;
        node.state = LinuxGunState::kNone;
    }
}

// Called only once the gun's read has ended (failed, or read nothing): no read is in flight that
// could still write into the buffer.
void Close(int32_t player, LinuxGunReader& gun, DWORD error, DWORD now) {
    platform::CloseHandle(gun.device);
    gun.device = nullptr;
    CloseSiblings(gun);
    gun.state = LinuxGunState::kClosed;
    gun.lastError = error;
    gun.retryAt = now + kLinuxGunRetryMilliseconds;
    StopLinuxGun(player);
    SendDebugLine("player %d's gun (%s) is gone: %s; it is read again when it comes back",
                  player + 1, gun.linuxPath, DescribeLinuxGunError(error));
}

// Opens the other event nodes of the gun's device (the named node is event node `named`), each for
// overlapped reads. One that cannot be opened is passed over with a debug line: the gun plays on
// from the rest.
void OpenSiblings(int32_t player, LinuxGunReader& gun, int32_t named) {
    int32_t numbers[kLinuxGunSiblings];
    const int32_t found = FindSiblingEventNodes(named, numbers, kLinuxGunSiblings);
    int32_t count = 0;
    char opened[kLinuxGunSiblings * 24] = {};
    for (int32_t i = 0; i < found && i < kLinuxGunSiblings; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/dev/input/event%d", static_cast<int>(numbers[i]));
        char path[kPathCapacity];
        HANDLE device = INVALID_HANDLE_VALUE;
        if (WinePathOfInputDevice(name, path, sizeof path)) {
            device = platform::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        }
        if (device == INVALID_HANDLE_VALUE || device == nullptr) {
            SendDebugLine("player %d's gun (%s): its other node %s cannot be read: %s; the gun is "
                          "read without it",
                          player + 1, gun.linuxPath, name,
                          DescribeLinuxGunError(platform::GetLastError()));
            continue;
        }
        LinuxGunSibling& node = gun.siblings[count++];
        node.eventNumber = numbers[i];
        node.device = device;
        node.overlapped = OVERLAPPED{};
        node.state = LinuxGunState::kOpen;
        const size_t used = std::strlen(opened);
        std::snprintf(opened + used, sizeof opened - used, "%s%s", used == 0 ? "" : ", ", name);
    }
    gun.siblingCount = count;
    if (found > kLinuxGunSiblings) {
        SendDebugLine("player %d's gun (%s) has %d other nodes: only the first %d are read",
                      player + 1, gun.linuxPath, static_cast<int>(found),
                      static_cast<int>(kLinuxGunSiblings));
    }
    if (count > 0) {
        SendDebugLine("player %d's gun (%s) is read with its other nodes: %s", player + 1,
                      gun.linuxPath, opened);
    }
}

// Opens the device; false, with the reason kept, when it cannot be. A failure that is a new change
// for the player is said in a debug line (a gun left unplugged is told once, not every second).
bool Open(int32_t player, LinuxGunReader& gun, DWORD now) {
    int32_t number = -1;
    DWORD error = 0;
    char other[kInputNodeNameCapacity] = {};
    HANDLE device = OpenEventNode(gun, &number, &error, other);
    if (device == INVALID_HANDLE_VALUE) {
        if (TroubleOf(error) != TroubleOf(gun.lastError)) {
            char reason[128];
            if (other[0] != '\0') {
                std::snprintf(reason, sizeof reason,
                              "its link leads to /dev/input/%s, which is not an event node (only "
                              "event nodes are read)",
                              other);
            }
            SendDebugLine("player %d's gun (%s) cannot be read: %s; it is read as soon as it can be",
                          player + 1, gun.linuxPath,
                          other[0] != '\0' ? reason : DescribeLinuxGunError(error));
        }
        gun.lastError = error;
        gun.retryAt = now + kLinuxGunRetryMilliseconds;
        return false;
    }
    uint8_t descriptor[kReportDescriptorCapacity];
    const size_t length = ReadReportDescriptor(number, descriptor, sizeof descriptor);
    StartLinuxGun(player, descriptor, length);
    // Said once per change: at the first open, or when the device that is opened is another node,
    // or had a descriptor when it was last open; not at each reopen of the same device.
    if (length == 0 && number != gun.commonRangeNode) {
        SendDebugLine("player %d's gun (%s) has no report descriptor that can be read: its aim's "
                      "range is taken as 0..32767",
                      player + 1, gun.linuxPath);
    }
    gun.commonRangeNode = length == 0 ? number : -1;
    if (gun.lastError != 0) {
        SendDebugLine("player %d's gun (%s) is read again", player + 1, gun.linuxPath);
    }
    gun.device = device;
    gun.overlapped = OVERLAPPED{};
    gun.lastError = 0;
    gun.state = LinuxGunState::kOpen;
    if (gun.readsSiblings != 0) OpenSiblings(player, gun, number);
    return true;
}

// The calling thread has issued the gun's read in flight: it is remembered, with a handle to it
// (kept for the next reads it issues), so that a look at the read can tell whether it has ended.
void NoteIssuer(LinuxGunReader& gun, DWORD& issuer, DWORD& lookAt) {
    const DWORD self = platform::GetCurrentThreadId();
    issuer = self;
    lookAt = platform::GetTickCount() + kLinuxGunStalledMilliseconds;
    int32_t kept = 0;
    while (kept < kLinuxGunThreadsKept && gun.threadIds[kept] != self) ++kept;
    if (kept == 0 && gun.threads[0] != nullptr) return;
    HANDLE handle = nullptr;
    if (kept < kLinuxGunThreadsKept) {
        handle = gun.threads[kept];
    } else {
        // Not among the threads kept: the oldest makes room (its handle goes, not its thread).
        kept = kLinuxGunThreadsKept - 1;
        if (gun.threads[kept] != nullptr) platform::CloseHandle(gun.threads[kept]);
    }
    if (handle == nullptr) handle = platform::OpenCurrentThread();
    for (; kept > 0; --kept) {
        gun.threadIds[kept] = gun.threadIds[kept - 1];
        gun.threads[kept] = gun.threads[kept - 1];
    }
    gun.threadIds[0] = self;
    gun.threads[0] = handle;
}

// Whether the thread that issued the gun's read in flight has ended, by its handle; false when it
// is the calling thread or when no handle to it could be had.
bool IssuerHasEnded(const LinuxGunReader& gun, DWORD issuer) {
    if (issuer == platform::GetCurrentThreadId()) return false;
    for (int32_t kept = 0; kept < kLinuxGunThreadsKept; ++kept) {
        if (gun.threadIds[kept] != issuer || gun.threads[kept] == nullptr) continue;
        return platform::WaitForSingleObject(gun.threads[kept], 0) == WAIT_OBJECT_0;
    }
    return false;
}

// Takes what one node's reads have brought, handing the bytes to take(bytes, length), and starts
// the next read, as long as reads complete at once, a bounded number of times. 0 while the node
// reads on; else the error that ended it (a read of nothing: the device has ended, as a Unix read
// that returns 0). The named node and the others alike (LinuxGunReader and LinuxGunSibling).
template <typename Node, typename Take>
DWORD ReadNode(LinuxGunReader& gun, Node& node, Take&& take) {
    for (int32_t taken = 0; taken < kLinuxGunReadsPerPump; ++taken) {
        DWORD bytes = 0;
        if (node.state == LinuxGunState::kReading) {
            if (linux_gun_reader_detail::InFlight(node.overlapped)) break;
            if (!platform::GetOverlappedResult(node.device, &node.overlapped, &bytes, FALSE)) {
                const DWORD error = platform::GetLastError();
                if (error == ERROR_IO_INCOMPLETE) break;
                node.state = LinuxGunState::kOpen;  // the failed read is over: nothing to cancel
                // Cancelled because the thread that issued it ended (Windows cancels a thread's
                // reads when it ends): the device is fine, and the next read goes out now.
                if (error == ERROR_OPERATION_ABORTED) continue;
                return error;
            }
        } else {
            node.overlapped = OVERLAPPED{};
            if (!platform::ReadFile(node.device, node.buffer, sizeof node.buffer, &bytes,
                                    &node.overlapped)) {
                const DWORD error = platform::GetLastError();
                if (error == ERROR_IO_PENDING) {
                    node.state = LinuxGunState::kReading;
                    NoteIssuer(gun, node.issuer, node.lookAt);
                    break;
                }
                // Cancelled as it went out: tried again at the next poll or message.
                if (error == ERROR_OPERATION_ABORTED) break;
                return error;
            }
        }
        node.state = LinuxGunState::kOpen;
        if (bytes == 0) return ERROR_DEVICE_NOT_CONNECTED;
        take(node.buffer, bytes <= sizeof node.buffer ? bytes : sizeof node.buffer);
    }
    return 0;
}

// Takes what the gun's named node has brought; then moves the aim once for all that was taken.
void Read(int32_t player, LinuxGunReader& gun) {
    const DWORD error = ReadNode(gun, gun, [player](const uint8_t* bytes, size_t length) {
        GatherLinuxGunRead(player, bytes, length);
    });
    if (error != 0) {
        Close(player, gun, error, platform::GetTickCount());
        return;
    }
    ApplyLinuxGunMove(player);
}

// A look at the gun's read in flight, once it has been in flight a while: when the thread that
// issued it has ended, Wine may never complete it (a read completes through its own thread), and
// the gun would stay silent for good. Closing the device cancels the read; the gun is opened again
// a quarter of a second later, through the usual tries, so that whatever Wine may still write into
// the read's record as it cancels it (where it hands the completion to another thread) lands
// before the next read goes out there. Its held buttons are let go, as after a gap in its records,
// and nothing is said: nothing changed for the player. (On Windows a thread's reads are cancelled
// when it ends, and Read issues the next.)
void DropReads(int32_t player, LinuxGunReader& gun, DWORD now) {
    platform::CloseHandle(gun.device);
    gun.device = nullptr;
    CloseSiblings(gun);
    gun.state = LinuxGunState::kClosed;
    gun.lastError = 0;
    gun.retryAt = now + kLinuxGunStalledMilliseconds;
    StopLinuxGun(player);
}

// Whether a read in flight is due for a look (then the next look is set) and the thread that issued
// it has ended.
bool Stranded(const LinuxGunReader& gun, DWORD issuer, DWORD& lookAt, DWORD now) {
    if (!Reached(now, lookAt)) return false;
    lookAt = now + kLinuxGunStalledMilliseconds;
    return IssuerHasEnded(gun, issuer);
}

void LookAtRead(int32_t player, LinuxGunReader& gun) {
    const DWORD now = platform::GetTickCount();
    if (Stranded(gun, gun.issuer, gun.lookAt, now)) DropReads(player, gun, now);
}

// One of the gun's other nodes failed: it is closed alone, its held buttons let go, and the gun
// reads on from the rest; it is found again at the gun's next open.
void CloseSibling(int32_t player, LinuxGunReader& gun, int32_t sibling, DWORD error) {
    LinuxGunSibling& node = gun.siblings[sibling];
    platform::CloseHandle(node.device);
    node.device = nullptr;
    node.state = LinuxGunState::kClosed;
    StopLinuxGunSibling(player, sibling);
    SendDebugLine("player %d's gun (%s): its other node /dev/input/event%d is gone: %s; the gun "
                  "is read without it",
                  player + 1, gun.linuxPath, static_cast<int>(node.eventNumber),
                  DescribeLinuxGunError(error));
}

// Takes what the gun's other nodes have brought and starts their next reads; a read of theirs whose
// thread has ended is dropped with the gun's, as the named node's is (LookAtRead).
void ReadSiblings(int32_t player, LinuxGunReader& gun, bool look) {
    using linux_gun_reader_detail::InFlight;
    const int32_t count = gun.siblingCount;
    for (int32_t i = 0; i < count; ++i) {
        LinuxGunSibling& node = gun.siblings[i];
        const LinuxGunState state = node.state;
        if (state != LinuxGunState::kOpen && state != LinuxGunState::kReading) continue;
        if (state == LinuxGunState::kReading && InFlight(node.overlapped)) {
            if (!look) continue;
            const DWORD now = platform::GetTickCount();
            if (!Stranded(gun, node.issuer, node.lookAt, now)) continue;
            DropReads(player, gun, now);
            return;
        }
        const DWORD error = ReadNode(gun, node, [player, i](const uint8_t* bytes, size_t length) {
            GatherLinuxGunSiblingRead(player, i, bytes, length);
        });
        if (error != 0) CloseSibling(player, gun, i, error);
    }
}

void PumpGun(int32_t player, bool look) {
    using linux_gun_reader_detail::Idle;
    using linux_gun_reader_detail::InFlight;
    LinuxGunReader& gun = linuxGunReaders[player];
    if (Idle(gun) && !(look && gun.state == LinuxGunState::kReading)) return;
    int32_t free = 0;
    if (!gun.claimed.compare_exchange(free, 1)) return;
    if (gun.state == LinuxGunState::kReading && InFlight(gun.overlapped)) {
        if (look) LookAtRead(player, gun);
    } else {
        if (gun.state == LinuxGunState::kClosed) {
            const DWORD now = platform::GetTickCount();
            if (Reached(now, gun.retryAt)) Open(player, gun, now);
        }
        if (gun.state == LinuxGunState::kOpen || gun.state == LinuxGunState::kReading) {
            Read(player, gun);
        }
    }
    // Closing the gun leaves it no other node.
    if (gun.siblingCount != 0) ReadSiblings(player, gun, look);
    gun.claimed.store(0, std::memory_order_release);
}

}  // namespace

void NameLinuxGun(int32_t player, const char* linuxPath) {
    if (player < 0 || player >= 2) return;
    LinuxGunReader& gun = linuxGunReaders[player];
    gun.linuxPath[0] = '\0';
    gun.winePath[0] = '\0';
    gun.eventNumber = -1;
    gun.commonRangeNode = -1;
    gun.readsSiblings = 0;
    gun.state = LinuxGunState::kNone;
    if (linuxPath == nullptr) return;
    if (std::strlen(linuxPath) >= sizeof gun.linuxPath ||
        !WinePathOfInputDevice(linuxPath, gun.winePath, sizeof gun.winePath)) {
        return;
    }
    std::strcpy(gun.linuxPath, linuxPath);
    gun.eventNumber = EventNumberOfInputDevice(linuxPath);
    gun.state = LinuxGunState::kClosed;
}

namespace {

// The player's trigger and reload codes, from [General] beside the device that they describe; a
// profile that gives either has the gun's other nodes read.
void ReadButtonCodes(int32_t player, LinuxGunReader& gun) {
    const char* const keys[2] = {"Player%dTriggerCode", "Player%dReloadCode"};
    uint16_t codes[2] = {linux_input::kBtnLeft, linux_input::kBtnRight};
    for (int32_t which = 0; which < 2; ++which) {
        char key[32];
        std::snprintf(key, sizeof key, keys[which], static_cast<int>(player + 1));
        char value[kTextCapacity];
        platform::GetPrivateProfileStringA("General", key, "", value, sizeof value,
                                           shimState.iniPath);
        if (value[0] == '\0') continue;
        gun.readsSiblings = 1;
        if (ParseLinuxKeyCode(value, &codes[which])) continue;
        SendDebugLine("%s=%s is no Linux key or button code (a kernel name such as BTN_TRIGGER, or "
                      "a number from 1 to %d): player %d's gun takes %s",
                      key, value, static_cast<int>(kLinuxKeyCodeMax), static_cast<int>(player + 1),
                      LinuxKeyCodeName(codes[which]));
    }
    SetLinuxGunCodes(player, codes[0], codes[1]);
}

}  // namespace

bool RunningUnderWine() {
    HMODULE ntdll = platform::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && platform::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool StartLinuxGunReading() {
    bool named = false;
    const bool raw = std::strcmp(shimState.multiGun, "raw") == 0;
    for (int32_t player = 0; player < 2; ++player) {
        NameLinuxGun(player, nullptr);
        if (!raw || player >= shimState.numPlayers) continue;
        char key[32];
        std::snprintf(key, sizeof key, "Player%dDevice", static_cast<int>(player + 1));
        char name[kPathCapacity];
        platform::GetPrivateProfileStringA("General", key, "", name, sizeof name,
                                           shimState.iniPath);
        if (ClassifyDeviceName(name).kind != DeviceNameKind::kLinuxInput) continue;
        NameLinuxGun(player, name);
        ReadButtonCodes(player, linuxGunReaders[player]);
        named = linuxGunReaders[player].state != LinuxGunState::kNone || named;
    }
    if (!named || !RunningUnderWine()) {
        NameLinuxGun(0, nullptr);
        NameLinuxGun(1, nullptr);
        return false;
    }
    // From the first read on, the system writes into this library's memory whenever records come:
    // a game that frees the library before its window is found (a launcher, a first probe of
    // DirectInput, a window that the profile does not name) must not leave a read in flight into
    // memory that is gone, or into a copy of the library loaded there later.
    HMODULE self = nullptr;
    if (!platform::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
            reinterpret_cast<LPCSTR>(&linuxGunReaders), &self)) {
        SendDebugLine("the guns named by Linux input devices are not read: this library cannot be "
                      "kept loaded while they are");
        NameLinuxGun(0, nullptr);
        NameLinuxGun(1, nullptr);
        return false;
    }
    const DWORD now = platform::GetTickCount();
    for (int32_t player = 0; player < 2; ++player) {
        LinuxGunReader& gun = linuxGunReaders[player];
        if (gun.state == LinuxGunState::kClosed) Open(player, gun, now);
    }
    linuxGunsRead.store(1, std::memory_order_release);
    return true;
}

const char* DescribeLinuxGunError(DWORD error) {
    switch (TroubleOf(error)) {
    case GunTrouble::kAway:
        return error == ERROR_FILE_NOT_FOUND || error == kErrorPathNotFound
                   ? "the device is not present (plug the gun in)"
                   : "the device was unplugged";
    case GunTrouble::kNoPermission:
        return "no permission to read the device (README.txt: the udev rule for light guns)";
    case GunTrouble::kNotEventNode:
        return "its link leads to no node of /dev/input, so to no event node (only event nodes are "
               "read)";
    default:
        return "the device cannot be read";
    }
}

namespace linux_gun_reader_detail {

void Pump(bool look) {
    PumpGun(0, look);
    PumpGun(1, look);
}

}  // namespace linux_gun_reader_detail
