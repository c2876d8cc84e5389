#include "gun_position.h"

#include <cstring>

#include "aim_representation.h"
#include "double_precision.h"
#include "game_memory.h"
#include "platform.h"
#include "shim_state.h"

namespace {

// DxCtrl.dll's layout, counted from its load address and from its device records.
constexpr uintptr_t kDeviceTablePointerOffset = 9342;
constexpr int kDeviceTableEntries = 15;
constexpr uint32_t kRecordNameOffset = 4;
constexpr uint32_t kKeyboardAimOffset = 1740;
constexpr uint32_t kOtherDeviceAimOffset = 4644;
constexpr uint32_t kAimYAfterX = 4;
constexpr char kKeyboardName[] = "<LOC>Keyboard";
constexpr char kMouseName[] = "<LOC>Mouse";

// One value in the game's representation, ready to be stored.
struct StoredValue {
    unsigned char bytes[8];
    uint32_t size;
};

// Truncation toward zero; a value that is not finite or does not fit gives -2^63, whose low bits
// are all zero. The range is tested before the cast, which would otherwise be undefined.
int64_t TruncateToInt64(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (value >= -kTwoTo63 && value < kTwoTo63) {
        return static_cast<int64_t>(value);
    }
    return INT64_MIN;
}

template <typename T>
StoredValue Bytes(T value) {
    StoredValue stored{};
    std::memcpy(stored.bytes, &value, sizeof value);
    stored.size = sizeof value;
    return stored;
}

// The integer forms keep the low bits of the truncated value: no clamping, a wide value wraps.
StoredValue Represent(double value, Representation representation) {
    switch (representation) {
        case Representation::Float:
            return Bytes(static_cast<float>(value));
        case Representation::Double:
            return Bytes(value);
        case Representation::Int32:
            return Bytes(static_cast<uint32_t>(static_cast<uint64_t>(TruncateToInt64(value))));
        case Representation::Byte:
            return Bytes(static_cast<uint8_t>(static_cast<uint64_t>(TruncateToInt64(value))));
        case Representation::Short:
            break;
    }
    return Bytes(static_cast<uint16_t>(static_cast<uint64_t>(TruncateToInt64(value))));
}

// Both values of one write, ready to be stored.
struct StoredAim {
    StoredValue x;
    StoredValue y;
};

// Division first, then the scale, then the offset, each rounded to double, and the conversion to
// the game's representation: all of it inside InDoublePrecision, whose masked exceptions let a zero
// client size give its infinity or not-a-number instead of trapping in a game that unmasked them.
__attribute__((noipa)) StoredAim ScaleToGame(int32_t x, int32_t y, int64_t width, int64_t height,
                                             Representation representation) {
    const double aimX = static_cast<double>(x) / static_cast<double>(width) *
                            static_cast<double>(shimState.scaleWidth) +
                        static_cast<double>(shimState.scaleOffsetX);
    const double aimY = static_cast<double>(y) / static_cast<double>(height) *
                            static_cast<double>(shimState.scaleHeight) +
                        static_cast<double>(shimState.scaleOffsetY);
    return {Represent(aimX, representation), Represent(aimY, representation)};
}

enum class DeviceKind { Keyboard, Mouse, Other, Unreadable };

// Equal, different, or not decidable because a byte that a whole-string comparison would read is
// not readable.
int CompareName(const char* name, size_t readable, const char* expected) {
    for (size_t i = 0;; ++i) {
        if (i >= readable) return -1;
        if (name[i] != expected[i]) return 0;
        if (expected[i] == '\0') return 1;
    }
}

DeviceKind ClassifyDevice(uint32_t record) {
    // Only the bytes that a whole-string comparison with the two names reads are needed, and a name
    // is told apart from both within the length of the longer one.
    const uintptr_t nameAddress = static_cast<uint32_t>(record + kRecordNameOffset);
    char name[sizeof kKeyboardName];
    const size_t readable = AccessibleGameBytes(nameAddress, sizeof name, GameAccess::Read);
    if (readable > 0) {
        std::memcpy(name, reinterpret_cast<const void*>(nameAddress), readable);
    }
    const int keyboard = CompareName(name, readable, kKeyboardName);
    if (keyboard < 0) return DeviceKind::Unreadable;
    if (keyboard > 0) return DeviceKind::Keyboard;
    const int mouse = CompareName(name, readable, kMouseName);
    if (mouse < 0) return DeviceKind::Unreadable;
    if (mouse > 0) return DeviceKind::Mouse;
    return DeviceKind::Other;
}

// The table's address sits in DxCtrl.dll's code; it is made readable for the read only.
bool ReadDeviceTableAddress(uintptr_t at, uint32_t& table) {
    LPVOID place = reinterpret_cast<LPVOID>(at);
    DWORD previous = 0;
    if (platform::VirtualProtect(place, sizeof table, PAGE_EXECUTE_READ, &previous)) {
        std::memcpy(&table, reinterpret_cast<const void*>(at), sizeof table);
        DWORD ignored = 0;
        platform::VirtualProtect(place, sizeof table, previous, &ignored);
        return true;
    }
    // The protection could not be changed: read it all the same if it is readable.
    return ReadGameValue(at, table);
}

}  // namespace

void WriteGunPosition(int32_t player, int32_t x, int32_t y, int32_t screenCoordinates) {
    const HWND window = shimState.gameWindow;
    // Without the window there is no client area to scale by: nothing is written.
    if (window == nullptr) {
        return;
    }
    // Asked afresh every time, so a resized window takes effect at once.
    RECT client{};
    if (!platform::GetClientRect(window, &client)) {
        return;
    }
    const int64_t width = static_cast<int64_t>(client.right) - client.left;
    const int64_t height = static_cast<int64_t>(client.bottom) - client.top;
    if (screenCoordinates != 0) {
        POINT point{x, y};
        if (!platform::ScreenToClient(window, &point)) {
            return;
        }
        x = point.x;
        y = point.y;
    }

    PlayerSlot& slot = playerSlots[player];
    if (slot.gunXAddress == 0 || slot.gunYAddress == 0) {
        ResolveDxCtrlTargets();
    }
    const uint32_t xAddress = slot.gunXAddress;
    const uint32_t yAddress = slot.gunYAddress;
    if (xAddress == 0 || yAddress == 0) {
        return;
    }

    const StoredAim aim = InDoublePrecision(ScaleToGame, x, y, width, height,
                                            RepresentationOf(shimState.dataType));
    // Each store is guarded on its own: a target that is not writable, or freed or protected since
    // the last write (a wrong profile, a device record freed by the game), is skipped, not written.
    WriteGameBytes(xAddress, aim.x.bytes, aim.x.size, slot.gunXStored);
    WriteGameBytes(yAddress, aim.y.bytes, aim.y.size, slot.gunYStored);
}

void ResolveDxCtrlTargets() {
    if (std::strcmp(shimState.useConfig, "DieHardTrilogy2") != 0) {
        return;
    }
    const HMODULE module = platform::GetModuleHandleA("DxCtrl.dll");
    if (module == nullptr) {
        return;
    }

    // Unreadable memory on the way counts as nothing found there.
    bool found = false;
    uint32_t aimX = 0;
    uint32_t table = 0;
    uint32_t entries[kDeviceTableEntries];
    if (ReadDeviceTableAddress(reinterpret_cast<uintptr_t>(module) + kDeviceTablePointerOffset,
                               table) &&
        ReadGameValue(table, entries)) {
        // A later record overrides an earlier one.
        for (const uint32_t record : entries) {
            if (record == 0) {
                continue;
            }
            switch (ClassifyDevice(record)) {
                case DeviceKind::Keyboard:
                    aimX = record + kKeyboardAimOffset;
                    found = true;
                    break;
                case DeviceKind::Other:
                    aimX = record + kOtherDeviceAimOffset;
                    found = true;
                    break;
                case DeviceKind::Mouse:
                case DeviceKind::Unreadable:
                    break;
            }
        }
    }

    // Only player 1's pair, and only a pair that the profile did not give whole: an incomplete one,
    // or one that an earlier search found (refreshed by every search, also those that player 2's
    // missing addresses prompt). A search that finds nothing leaves the pair as it was. One store
    // of each address, so the other thread never sees a record that a later entry overrides.
    if (!found) {
        return;
    }
    PlayerSlot& first = playerSlots[0];
    const uint32_t x = first.gunXAddress;
    const uint32_t y = first.gunYAddress;
    const uint32_t searched = shimState.dxCtrlAimX;
    if (x != 0 && y != 0 && !(x == searched && y == searched + kAimYAfterX)) {
        return;
    }
    shimState.dxCtrlAimX = aimX;
    first.gunXAddress = aimX;
    first.gunYAddress = aimX + kAimYAfterX;
}
