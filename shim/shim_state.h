// The shim's three records: the active game profile and run-time flags (ShimState), one slot per
// light gun (PlayerSlot), and the entry points bound from the platform (RealLibrary). They are
// plain statics with constant initialisation, so loading the library runs no code.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform_types.h"

// A word that one game thread writes and another reads. Loads and stores are relaxed: on x86 they
// are the same single moves as plain accesses, and the language sees no data race.
template <typename T>
class SharedWord {
public:
    constexpr SharedWord() noexcept : value_(T{}) {}
    constexpr SharedWord(T v) noexcept : value_(v) {}
    SharedWord(const SharedWord& other) noexcept : value_(other.load()) {}
    SharedWord& operator=(const SharedWord& other) noexcept {
        store(other.load());
        return *this;
    }
    SharedWord& operator=(T v) noexcept {
        store(v);
        return *this;
    }
    operator T() const noexcept { return load(); }
    T load(std::memory_order order = std::memory_order_relaxed) const noexcept {
        return value_.load(order);
    }
    void store(T v, std::memory_order order = std::memory_order_relaxed) noexcept {
        value_.store(v, order);
    }
    bool compare_exchange(T& expected, T desired) noexcept {
        return value_.compare_exchange_strong(expected, desired, std::memory_order_acq_rel,
                                              std::memory_order_acquire);
    }

private:
    std::atomic<T> value_;
};
static_assert(std::atomic<int32_t>::is_always_lock_free);

constexpr int kTextCapacity = 256;  // 255 characters and the terminator
constexpr int kPathCapacity = MAX_PATH;

struct ShimState {
    char iniPath[kPathCapacity] = {};
    char useConfig[kTextCapacity] = {};
    char windowClass[kTextCapacity] = {};
    char windowTitle[kTextCapacity] = {};
    char multiGun[kTextCapacity] = {};
    int32_t scaleWidth = 0;
    int32_t scaleHeight = 0;
    int32_t scaleOffsetX = 0;
    int32_t scaleOffsetY = 0;
    char dataType[kTextCapacity] = {};
    int32_t cancelMouseButtons = 0;
    int32_t cancelMouseMove = 0;
    int32_t numPlayers = 2;
    // Start-up guard: 0 before start-up, 1 once it has finished (release store, acquire load).
    SharedWord<int32_t> initialized = 0;
    int32_t profileActive = 0;
    SharedWord<int32_t> enabled = 1;
    int32_t f12WasDown = 0;
    SharedWord<HWND> gameWindow = nullptr;
    SharedWord<int32_t> rawInputRegistered = 0;
    // Id of the thread that runs start-up, 0 until one claims it; later first callers wait for it.
    SharedWord<DWORD> startupThread = 0;
    // Player 1's X address as the DxCtrl.dll search last stored it, 0 before; tells a found pair,
    // which later searches refresh, from one that the profile gave.
    SharedWord<uint32_t> dxCtrlAimX = 0;
};

struct PlayerSlot {
    int32_t triggerKey = 0;
    int32_t reloadKey = 0;
    int32_t startKey = 0;
    int32_t remapStartKey = 0;
    int32_t extra1Key = 0;
    int32_t extra2Key = 0;
    int32_t triggerDown = 0;
    int32_t reloadDown = 0;
    int32_t remapActive = 0;
    int32_t extra1Down = 0;
    int32_t extra2Down = 0;
    SharedWord<int32_t> triggerHeld = 0;
    SharedWord<int32_t> reloadHeld = 0;
    SharedWord<int32_t> extra1Held = 0;
    SharedWord<int32_t> extra2Held = 0;
    // Addresses in the game process; the target's addresses are 32-bit words.
    SharedWord<uint32_t> gunXAddress = 0;
    SharedWord<uint32_t> gunYAddress = 0;
    int32_t rawX = 0;
    int32_t rawY = 0;
    int32_t hideGunSight = 0;
    int32_t autoReload = 0;
    int32_t autoReloadPending = 0;
    HANDLE rawDevice = nullptr;
    uint32_t lastReloadTick = 0;
    int32_t extra1Latched = 0;
    // Per aim target, the address whose last store went through, 0 before the first and after one
    // that was refused: a store there needs no question to the platform. Written by both threads
    // that write the aim; a stale word costs at most one more question or one guarded fault.
    SharedWord<uint32_t> gunXStored = 0;
    SharedWord<uint32_t> gunYStored = 0;
};

struct RealLibrary {
    HRESULT(WINAPI* DllCanUnloadNow)() = nullptr;
    HRESULT(WINAPI* DllRegisterServer)() = nullptr;
    HRESULT(WINAPI* DllUnregisterServer)() = nullptr;
    HRESULT(WINAPI* DllGetClassObject)(REFCLSID, REFIID, LPVOID*) = nullptr;
    HRESULT(WINAPI* DirectInputCreateA)(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN) = nullptr;
    HRESULT(WINAPI* DirectInputCreateW)(HINSTANCE, DWORD, LPDIRECTINPUTW*, LPUNKNOWN) = nullptr;
    HRESULT(WINAPI* DirectInputCreateEx)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN) = nullptr;
    BOOL(WINAPI* RegisterRawInputDevices)(PCRAWINPUTDEVICE, UINT, UINT) = nullptr;
    UINT(WINAPI* GetRawInputDeviceList)(PRAWINPUTDEVICELIST, PUINT, UINT) = nullptr;
    UINT(WINAPI* GetRawInputDeviceInfoA)(HANDLE, UINT, LPVOID, PUINT) = nullptr;
    UINT(WINAPI* GetRawInputData)(HRAWINPUT, UINT, LPVOID, PUINT, UINT) = nullptr;
};

extern ShimState shimState;
extern PlayerSlot playerSlots[2];
extern RealLibrary realLibrary;

#ifdef _WIN32
// Every word that crosses threads is one aligned 32-bit word on the target.
static_assert(sizeof(SharedWord<int32_t>) == 4 && alignof(SharedWord<int32_t>) == 4);
static_assert(sizeof(SharedWord<HWND>) == 4 && alignof(SharedWord<HWND>) == 4);
static_assert(sizeof(PlayerSlot) == 27 * 4, "PlayerSlot is 27 32-bit words");
static_assert(offsetof(PlayerSlot, triggerHeld) == 11 * 4);
static_assert(offsetof(PlayerSlot, extra1Latched) == 24 * 4);
static_assert(offsetof(PlayerSlot, gunXStored) % 4 == 0 && offsetof(PlayerSlot, gunYStored) % 4 == 0);
static_assert(offsetof(ShimState, initialized) % 4 == 0 && offsetof(ShimState, gameWindow) % 4 == 0);
static_assert(sizeof(RealLibrary) == 11 * 4);
#endif
