// The hooked game window of the shim's fuzz targets: a 640 x 480 client area whose origin is at
// 100, 50 on the screen, as the aim writes ask for it.
#pragma once

#include "fake_platform.h"
#include "fuzz_support.h"

namespace fuzz {

const HWND kGameWindow = reinterpret_cast<HWND>(0x1000);

inline void InstallGameWindow(fake::Platform& fakes) {
    fakes.GetClientRect = [](HWND window, LPRECT rect) {
        FUZZ_CHECK(window == kGameWindow);
        *rect = RECT{0, 0, 640, 480};
        return BOOL{1};
    };
    fakes.ScreenToClient = [](HWND window, LPPOINT point) {
        FUZZ_CHECK(window == kGameWindow);
        point->x -= 100;
        point->y -= 50;
        return BOOL{1};
    };
}

}  // namespace fuzz
