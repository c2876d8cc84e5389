// Both players' aim targets in fake game memory, for tests of the callers of WriteGunPosition. The
// values are stored as "int" through a 1 x 1 client area at scale 1, so each stored pair is the
// client point that WriteGunPosition was given, or the one it converted a screen point to (the
// client area begins at kClientLeft, kClientTop on the screen).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>

#include "fake_game_memory.h"
#include "fake_platform.h"
#include "shim_state.h"

namespace fake {

struct Aim {
    int32_t x, y;
    bool operator==(const Aim&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Aim& aim) {
    return out << "(" << aim.x << ", " << aim.y << ")";
}

class AimTargets {
public:
    static constexpr LONG kClientLeft = 100;
    static constexpr LONG kClientTop = 50;
    static constexpr int32_t kUnwritten = static_cast<int32_t>(0xA5A5A5A5);
    static constexpr Aim kUnwrittenAim{kUnwritten, kUnwritten};

    // Makes `window` the hooked game window, points both slots at fresh targets and fakes the
    // client area and the point conversion of that window.
    void Install(Platform& fakes, HWND window) {
        memory_.Install(fakes);
        memory_.Fill(0xA5);
        shimState.gameWindow = window;
        shimState.scaleWidth = 1;
        shimState.scaleHeight = 1;
        std::strcpy(shimState.dataType, "int");
        for (int player = 0; player < 2; ++player) {
            playerSlots[player].gunXAddress = memory_.At(16 * player);
            playerSlots[player].gunYAddress = memory_.At(16 * player + 4);
        }
        fakes.GetClientRect = [this, window](HWND asked, LPRECT rect) {
            EXPECT_EQ(asked, window);
            ++writes;
            if (beforeWrite) beforeWrite();
            *rect = RECT{0, 0, 1, 1};
            return BOOL{1};
        };
        fakes.ScreenToClient = [window](HWND asked, LPPOINT point) {
            EXPECT_EQ(asked, window);
            point->x -= kClientLeft;
            point->y -= kClientTop;
            return BOOL{1};
        };
    }
    void Clear() { memory_.Fill(0xA5); }

    Aim Of(int player) const {
        return {memory_.Get<int32_t>(16 * player), memory_.Get<int32_t>(16 * player + 4)};
    }

    // WriteGunPosition calls that reached the platform: each asks for the client area once, before
    // it stores (so beforeWrite sees the previous call's values in memory).
    int writes = 0;
    std::function<void()> beforeWrite;

private:
    GameMemory memory_{1};
};

}  // namespace fake
