#include "gun_picture.h"

#include <cstdio>

#include "gun_axes.h"
#include "platform.h"
#include "profile_values.h"
#include "shim_state.h"

GunPicture gunPictures[2] = {};

namespace {

// An absolute Raw Input coordinate at the edge of the gun's range, or past it.
constexpr LONG kRawAbsoluteMaximum = 65535;

bool AtRangeEdge(int32_t value) { return value <= 0 || value >= kRawAbsoluteMaximum; }

// A point at or past the border of the rectangle: its first or last row or column, or outside.
bool AtOrPastBorder(POINT point, const RECT& area) {
    return point.x <= area.left || point.y <= area.top || point.x >= area.right - 1 ||
           point.y >= area.bottom - 1;
}

}  // namespace

void LoadGunPictures() {
    for (int player = 1; player <= shimState.numPlayers && player <= 2; ++player) {
        char key[64];
        char text[1000];
        std::snprintf(key, sizeof key, "Player%dOffscreenReload", player);
        platform::GetPrivateProfileStringA(shimState.useConfig, key, "0", text, sizeof text,
                                           shimState.iniPath);
        gunPictures[player - 1].offscreenReload = ParseProfileNumber(text) != 0 ? 1 : 0;
    }
}

void NoteAbsolutePosition(int32_t player, int32_t axes, POINT raw, POINT device) {
    GunPicture& picture = gunPictures[player];
    if (axes & kGunAxisX) {
        picture.rawX = raw.x;
        picture.deviceX = device.x;
    }
    if (axes & kGunAxisY) {
        picture.rawY = raw.y;
        picture.deviceY = device.y;
    }
    picture.knownAxes |= axes & kGunBothAxes;
}

bool PullOffPicture(int32_t player, bool absolute, POINT screen) {
    const GunPicture& picture = gunPictures[player];
    if (absolute) {
        // An axis that no report has given yet says nothing.
        return ((picture.knownAxes & kGunAxisX) && AtRangeEdge(picture.rawX)) ||
               ((picture.knownAxes & kGunAxisY) && AtRangeEdge(picture.rawY));
    }
    RECT desktop = {};
    if (!platform::GetWindowRect(platform::GetDesktopWindow(), &desktop)) return false;
    // The edges at which the summed aim stops (gun report): 0, and the desktop's right and bottom.
    return AtOrPastBorder(screen, RECT{0, 0, desktop.right, desktop.bottom});
}

bool ClientPointOffPicture(POINT client) {
    const HWND window = shimState.gameWindow;
    RECT area = {};
    if (window == nullptr || !platform::GetClientRect(window, &area)) return false;
    return AtOrPastBorder(client, area);
}
