// A hooked game window that takes guns' reports, for tests of the report path from its sources:
// Raw Input reports through the window procedure (each player's gun its own device) and the
// records of a Linux gun, on a 1024 x 768 desktop. Install it after AimTargets, whose window it
// uses.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "event_records.h"
#include "fake_platform.h"
#include "linux_gun.h"
#include "shim_state.h"
#include "window_hook.h"

namespace fake {

inline RAWINPUT gunWindowReport;

class GunWindow {
public:
    static constexpr LPARAM kInputHandle = 0x5150;

    void Install(Platform& fakes, HWND window) {
        window_ = window;
        fakes.GetPropA = [](HWND, LPCSTR) { return HANDLE{}; };
        fakes.CallWindowProcA = [](WNDPROC, HWND, UINT, WPARAM, LPARAM) { return LRESULT{0}; };
        fakes.GetTickCount = [] { return DWORD{100000}; };
        fakes.GetDesktopWindow = [] { return Desktop(); };
        fakes.GetWindowRect = [](HWND asked, LPRECT rect) {
            EXPECT_EQ(asked, Desktop());
            *rect = RECT{0, 0, 1024, 768};
            return BOOL{1};
        };
        realLibrary.GetRawInputData = &GetRawInputData;
        for (int player = 0; player < 2; ++player) {
            playerSlots[player].rawDevice = Device(player);
            // A gun without a report descriptor: its range is taken as 0..32767.
            StartLinuxGun(player, nullptr, 0);
        }
    }

    // One Raw Input report of the player's gun, through the window procedure.
    void Report(int player, USHORT flags, USHORT buttons, LONG x, LONG y) {
        gunWindowReport = {};
        gunWindowReport.header.dwType = RIM_TYPEMOUSE;
        gunWindowReport.header.hDevice = Device(player);
        gunWindowReport.data.mouse.usFlags = flags;
        gunWindowReport.data.mouse.usButtonFlags = buttons;
        gunWindowReport.data.mouse.lLastX = x;
        gunWindowReport.data.mouse.lLastY = y;
        GameWindowProc(window_, WM_INPUT, 0, kInputHandle);
    }

    // One read of the player's Linux gun.
    void Feed(int player, const std::vector<Event>& events) {
        const Bytes bytes = Read(events);
        FeedLinuxGun(player, bytes.data(), bytes.size());
    }

    static HANDLE Device(int player) { return reinterpret_cast<HANDLE>(0xA0 + 0x10 * player); }
    static HWND Desktop() { return reinterpret_cast<HWND>(0x2000); }

private:
    static UINT WINAPI GetRawInputData(HRAWINPUT, UINT, LPVOID data, PUINT, UINT) {
        std::memcpy(data, &gunWindowReport, sizeof gunWindowReport);
        return sizeof gunWindowReport;
    }

    HWND window_ = nullptr;
};

}  // namespace fake
