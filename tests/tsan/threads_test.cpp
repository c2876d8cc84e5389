// The game's threads calling the shim at once, under ThreadSanitizer: many first calls of the
// exports together; a window thread pressing and releasing the guns' buttons while a polling thread
// injects their keys and parks the sights; F12 switching the layer while buttons are pressed and
// the mouse is polled. The sanitizer fails the program at the first data race; the tests check
// what each thread must see. Every fake here is safe to call from several threads.
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "entry_points.h"
#include "ini_file.h"
#include "proxies.h"
#include "shim_state.h"
#include "shim_test.h"
#include "stand_in_device.h"
#include "temp_file.h"
#include "window_hook.h"

namespace {

const HWND kWindow = reinterpret_cast<HWND>(0x1000);
constexpr LRESULT kGameResult = 0x4321;
constexpr int32_t kTrigger[2] = {0x1E, 0x24};
constexpr int32_t kReload[2] = {0x1F, 0x25};
constexpr int32_t kExtra1[2] = {0x20, 0x26};
constexpr int32_t kExtra2[2] = {0x21, 0x27};
constexpr int32_t kStart[2] = {0x02, 0x03};
constexpr int32_t kRemapStart[2] = {0x3B, 0x3C};

// A thread that waits longer than this for another has met a hang: the program stops.
constexpr auto kDeadline = std::chrono::seconds(60);

void WaitUntil(const std::atomic<bool>& flag, std::chrono::steady_clock::time_point deadline) {
    while (!flag.load()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "a thread waited past its deadline\n");
            std::abort();
        }
        std::this_thread::yield();
    }
}

DWORD ThreadId() {
    static std::atomic<DWORD> next{1};
    thread_local const DWORD id = next++;
    return id;
}

LRESULT CALLBACK GameProcedure(HWND, UINT, WPARAM, LPARAM) { return kGameResult; }

// One page of the game's memory below 4 GiB for the aim values, described as writable.
class AimMemory {
public:
    AimMemory() {
        base_ = ::mmap(nullptr, kSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
        EXPECT_NE(base_, MAP_FAILED);
    }
    ~AimMemory() { ::munmap(base_, kSize); }
    uint32_t At(size_t offset) const {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base_) + offset);
    }
    void Install(fake::Platform& fakes) {
        fakes.VirtualQuery = [this](LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T) -> SIZE_T {
            *info = MEMORY_BASIC_INFORMATION{};
            const uintptr_t at = reinterpret_cast<uintptr_t>(address);
            const uintptr_t base = reinterpret_cast<uintptr_t>(base_);
            info->BaseAddress = base_;
            info->RegionSize = kSize;
            const bool inside = at >= base && at < base + kSize;
            info->State = inside ? MEM_COMMIT : MEM_FREE;
            info->Protect = inside ? PAGE_READWRITE : PAGE_NOACCESS;
            return sizeof *info;
        };
        // The platform's guarded store, one relaxed atomic store per byte: the window thread and
        // the polling thread may store the same aim variable at once, and the later store wins.
        // That is the design (the game reads its variables whenever it likes, with no lock the
        // shim could take), so here it is modelled rather than reported.
        fakes.StoreGuarded = [this](LPVOID target, LPCVOID bytes, SIZE_T size) -> BOOL {
            const uintptr_t at = reinterpret_cast<uintptr_t>(target);
            const uintptr_t base = reinterpret_cast<uintptr_t>(base_);
            if (at < base || at + size > base + kSize) return FALSE;
            for (SIZE_T i = 0; i < size; ++i) {
                __atomic_store_n(static_cast<unsigned char*>(target) + i,
                                 static_cast<const unsigned char*>(bytes)[i], __ATOMIC_RELAXED);
            }
            return TRUE;
        };
    }

private:
    static constexpr size_t kSize = 4096;
    void* base_ = nullptr;
};

class ThreadsTest : public ShimTest {
protected:
    // The records as start-up leaves them for a two-gun profile in switch mode, the window hooked.
    void StartedWithTwoGuns() {
        shimState.initialized = 1;
        shimState.profileActive = 1;
        shimState.gameWindow = kWindow;
        shimState.numPlayers = 2;
        std::strcpy(shimState.multiGun, "switch");
        std::strcpy(shimState.dataType, "int");
        shimState.scaleWidth = 640;
        shimState.scaleHeight = 480;
        shimState.cancelMouseButtons = 1;
        shimState.cancelMouseMove = 1;
        for (int p = 0; p < 2; ++p) {
            PlayerSlot& slot = playerSlots[p];
            slot.triggerKey = kTrigger[p];
            slot.reloadKey = kReload[p];
            slot.extra1Key = kExtra1[p];
            slot.extra2Key = kExtra2[p];
            slot.startKey = kStart[p];
            slot.remapStartKey = kRemapStart[p];
            slot.hideGunSight = 1;
            slot.autoReload = p;
            slot.gunXAddress = aims.At(8 * p);
            slot.gunYAddress = aims.At(8 * p + 4);
        }
        aims.Install(fakes());
        fakes().GetClientRect = [](HWND, LPRECT rect) {
            *rect = RECT{0, 0, 640, 480};
            return BOOL{1};
        };
        fakes().ScreenToClient = [](HWND, LPPOINT point) {
            point->x -= 100;
            point->y -= 50;
            return BOOL{1};
        };
        fakes().GetTickCount = [] {
            static std::atomic<DWORD> tick{1000};
            return tick += 150;  // so that every other reload press is a double press
        };
        fakes().GetPropA = [](HWND, LPCSTR) { return reinterpret_cast<HANDLE>(&GameProcedure); };
        fakes().CallWindowProcA = [](WNDPROC previous, HWND window, UINT message, WPARAM wParam,
                                     LPARAM lParam) { return previous(window, message, wParam, lParam); };
    }

    // The window thread: each gun's trigger, reload, double reload and trigger-with-reload, pressed
    // and released `rounds` times; everything is released at the end.
    static void PressButtons(int rounds) {
        const LPARAM position = MAKELPARAM(320, 240);
        for (int i = 0; i < rounds; ++i) {
            GameWindowProc(kWindow, WM_LBUTTONDOWN, 0, position);
            GameWindowProc(kWindow, WM_MBUTTONDOWN, 0, position);
            GameWindowProc(kWindow, WM_MOUSEMOVE, 0, position);
            GameWindowProc(kWindow, WM_LBUTTONUP, 0, 0);
            GameWindowProc(kWindow, WM_MBUTTONUP, 0, 0);
            GameWindowProc(kWindow, WM_RBUTTONDOWN, 0, 0);
            GameWindowProc(kWindow, WM_XBUTTONDOWN, 0, 0);
            GameWindowProc(kWindow, WM_LBUTTONDOWN, MK_RBUTTON, position);  // extra1
            GameWindowProc(kWindow, WM_MBUTTONDOWN, MK_XBUTTON1, position);
            GameWindowProc(kWindow, WM_RBUTTONUP, 0, 0);
            GameWindowProc(kWindow, WM_XBUTTONUP, 0, 0);
            GameWindowProc(kWindow, WM_LBUTTONUP, 0, 0);
            GameWindowProc(kWindow, WM_MBUTTONUP, 0, 0);
            GameWindowProc(kWindow, WM_RBUTTONDOWN, 0, 0);  // ends extra1
            GameWindowProc(kWindow, WM_RBUTTONUP, 0, 0);
            GameWindowProc(kWindow, WM_XBUTTONDOWN, 0, 0);
            GameWindowProc(kWindow, WM_XBUTTONUP, 0, 0);
        }
    }

    static bool IsGunKey(int key) {
        for (int p = 0; p < 2; ++p) {
            for (int32_t gunKey : {kTrigger[p], kReload[p], kExtra1[p], kExtra2[p], kStart[p], kRemapStart[p]}) {
                if (gunKey == key) return true;
            }
        }
        return false;
    }

    // One keyboard poll through the proxy, over a real state with the remap keys down or up; false
    // when a byte that belongs to no gun key came back changed, or a gun key holds another value
    // than the two the shim writes and the one delivered.
    static bool PollKeyboard(fake::StandInProxy& keyboard, fake::StandInDevice& real, BYTE* delivered,
                             bool f12Down) {
        delivered[DIK_F12] = f12Down ? 0x80 : 0;
        real.state = delivered;
        real.stateSize = 256;
        BYTE keys[256];
        keyboard.table()->GetDeviceState(keyboard.device(), sizeof keys, keys);
        for (int i = 0; i < 256; ++i) {
            if (i == DIK_F12) {
                if (keys[i] != 0) return false;
            } else if (!IsGunKey(i)) {
                if (keys[i] != delivered[i]) return false;
            } else if (keys[i] != 0 && keys[i] != 0x80 && keys[i] != delivered[i]) {
                return false;
            }
        }
        return true;
    }

    AimMemory aims;
};

TEST_F(ThreadsTest, ManyFirstCallsAtOnceStartUpOnceAndEveryCallerSeesItFinished) {
    hostini::TempFile profile(
        "[General]\r\nUseConfig=Gallery\r\n"
        "[Gallery]\r\nWindowClass=LumtraxGallery\r\nWindowTitle=Lumtrax Gallery\r\n"
        "ScaleWidth=320\r\nScaleHeight=240\r\nPlayer1Trigger=0x2C\r\nPlayer2Trigger=0x31\r\n");
    std::atomic<int> startUps{0};
    auto deadline = std::chrono::steady_clock::now();  // set before each round's threads start
    fakes().GetCurrentThreadId = &ThreadId;
    // A later first caller waits here for start-up to finish.
    fakes().Sleep = [&deadline](DWORD) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "start-up never finished\n");
            std::abort();
        }
        std::this_thread::yield();
    };
    fakes().GetSystemDirectoryA = [&startUps](LPSTR buffer, UINT) {
        ++startUps;
        std::strcpy(buffer, "C:\\Windows\\System32");
        return static_cast<UINT>(std::strlen(buffer));
    };
    fakes().LoadLibraryA = [](LPCSTR) { return reinterpret_cast<HMODULE>(0x7000); };
    // Only one entry point binds, and start-up says which are missing on the debug channel.
    fakes().OutputDebugStringA = [](LPCSTR) {};
    static HRESULT (*const canUnload)() = [] { return HRESULT{1}; };  // S_FALSE
    fakes().GetProcAddress = [](HMODULE, LPCSTR name) -> FARPROC {
        if (std::strcmp(name, "DllCanUnloadNow") != 0) return nullptr;
        return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(canUnload));
    };
    fakes().GetModuleFileNameA = [](HMODULE, LPSTR name, DWORD) {
        std::strcpy(name, "C:\\Games\\Gallery\\gallery.exe");
        return static_cast<DWORD>(std::strlen(name));
    };
    fakes().GetPrivateProfileStringA = [&profile](LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer,
                                                  DWORD size, LPCSTR) {
        return hostini::GetPrivateProfileStringA(section, key, fallback, buffer, size, profile.path());
    };
    fakes().FindWindowA = [](LPCSTR, LPCSTR) { return kWindow; };
    fakes().SetWindowLongA = [](HWND, int, LONG) { return LONG{0x3000}; };
    fakes().SetPropA = [](HWND, LPCSTR, HANDLE) { return BOOL{1}; };
    fakes().GetWindowLongA = [](HWND, int) { return LONG{0x3000}; };
    fakes().GetModuleHandleExA = [](DWORD, LPCSTR, HMODULE* module) {
        *module = reinterpret_cast<HMODULE>(0x6000);  // the shim, not the platform library
        return BOOL{1};
    };

    constexpr int kRounds = 20;
    constexpr int kThreads = 8;
    for (int round = 0; round < kRounds; ++round) {
        fake::ResetShimRecords();
        startUps = 0;
        std::atomic<bool> go{false};
        std::atomic<int> sawFinished{0};
        deadline = std::chrono::steady_clock::now() + kDeadline;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                WaitUntil(go, deadline);
                const HRESULT result = ShimDllCanUnloadNow();
                // What start-up wrote, read with no lock after the export returned.
                if (result == 1 && shimState.profileActive == 1 &&
                    std::strcmp(shimState.windowClass, "LumtraxGallery") == 0 &&
                    playerSlots[1].triggerKey == 0x31 && shimState.gameWindow == kWindow &&
                    realLibrary.DllCanUnloadNow != nullptr) {
                    ++sawFinished;
                }
            });
        }
        go = true;
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(startUps, 1) << "round " << round;
        EXPECT_EQ(sawFinished, kThreads) << "round " << round;
    }
}

TEST_F(ThreadsTest, ButtonsPressedOnTheWindowThreadWhileTheKeyboardIsPolled) {
    StartedWithTwoGuns();
    fake::StandInDevice realKeyboard;
    fake::StandInProxy keyboard(KeyboardProxyTable, realKeyboard);

    std::atomic<bool> windowDone{false};
    std::atomic<int> badPolls{0};
    std::atomic<int> polls{0};
    std::thread window([&] {
        PressButtons(3000);
        windowDone = true;
    });
    std::thread poller([&] {
        BYTE delivered[256] = {};
        for (int i = 0; !windowDone || i < 100; ++i) {
            delivered[kRemapStart[i % 2]] = (i % 3 == 0) ? 0x80 : 0;
            if (!PollKeyboard(keyboard, realKeyboard, delivered, false)) ++badPolls;
            ++polls;
        }
    });
    window.join();
    poller.join();
    EXPECT_EQ(badPolls, 0) << "of " << polls << " polls";

    // Every button is up again: one poll releases what is still injected, the next leaves the
    // real keyboard's bytes alone.
    BYTE delivered[256] = {};
    ASSERT_TRUE(PollKeyboard(keyboard, realKeyboard, delivered, false));
    ASSERT_TRUE(PollKeyboard(keyboard, realKeyboard, delivered, false));
    for (int p = 0; p < 2; ++p) {
        const PlayerSlot& slot = playerSlots[p];
        EXPECT_EQ(slot.triggerHeld + slot.reloadHeld + slot.extra1Held + slot.extra2Held, 0) << p;
        EXPECT_EQ(slot.triggerDown + slot.reloadDown + slot.extra1Down + slot.extra2Down, 0) << p;
    }
}

TEST_F(ThreadsTest, F12SwitchesTheLayerWhileButtonsArePressedAndTheMouseIsPolled) {
    StartedWithTwoGuns();
    fakes().ShowCursor = [](BOOL) { return -1; };
    fake::StandInDevice realKeyboard, realMouse;
    fake::StandInProxy keyboard(KeyboardProxyTable, realKeyboard);
    fake::StandInProxy mouse(MouseProxyTable, realMouse);
    BYTE mouseState[16];
    std::memset(mouseState, 0x7F, sizeof mouseState);
    realMouse.state = mouseState;
    realMouse.stateSize = sizeof mouseState;

    std::atomic<bool> windowDone{false};
    std::atomic<int> badPolls{0};
    std::atomic<int> badMouseStates{0};
    std::thread window([&] {
        PressButtons(2000);
        windowDone = true;
    });
    // Each press of F12 is one poll with it down and one with it up: an even number of presses
    // leaves the layer on.
    std::thread poller([&] {
        BYTE delivered[256] = {};
        for (int i = 0; !windowDone || i % 4 != 0; ++i) {
            if (!PollKeyboard(keyboard, realKeyboard, delivered, i % 2 == 0)) ++badPolls;
        }
    });
    std::thread mousePoller([&] {
        while (!windowDone) {
            BYTE state[16];
            mouse.table()->GetDeviceState(mouse.device(), sizeof state, state);
            // All cleared while the layer is on, all as delivered while it is off; never a mix of
            // the two within one field group.
            const bool cleared = state[0] == 0 && state[12] == 0;
            const bool delivered = state[0] == 0x7F && state[12] == 0x7F;
            if (!cleared && !delivered) ++badMouseStates;
            DIDEVICEOBJECTDATA records[4];
            DWORD count = 4;
            mouse.table()->GetDeviceData(mouse.device(), sizeof records[0], records, &count, 0);
            mouse.table()->Acquire(mouse.device());
        }
    });
    window.join();
    poller.join();
    mousePoller.join();
    EXPECT_EQ(badPolls, 0);
    EXPECT_EQ(badMouseStates, 0);
    EXPECT_EQ(shimState.enabled, 1);
}

}  // namespace
