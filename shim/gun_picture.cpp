#include "gun_picture.h"

#include <cstdio>
#include <cstring>

#include "debug_line.h"
#include "gun_axes.h"
#include "platform.h"
#include "profile_values.h"
#include "shim_state.h"

constinit GunPicture gunPictures[2] = {};

namespace {

// An absolute Raw Input coordinate at the edge of the gun's range, or past it.
constexpr LONG kRawAbsoluteMaximum = 65535;

bool AtRangeEdge(int32_t value) { return value <= 0 || value >= kRawAbsoluteMaximum; }

// A client area larger than this on either side is no game's: nothing is mapped onto it, which
// also keeps the products below within 64 bits.
constexpr int64_t kLargestClientSide = 1 << 20;
// A mapped point is held within this far from the client area, so that its screen point fits.
constexpr int64_t kFarthestClientPoint = 1 << 30;

// `value` between the edges' values (either way round) as a pixel of `size`: the floor of
// (value - from) x size / (to - from), held within kFarthestClientPoint.
int32_t ThroughEdges(int32_t value, int32_t from, int32_t to, int64_t size) {
    int64_t numerator = (static_cast<int64_t>(value) - from) * size;
    int64_t denominator = static_cast<int64_t>(to) - from;
    // Never from a calibration put in force; but one read while another replaces it may mix the
    // two, and a division by zero would end the game.
    if (denominator == 0) return 0;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    int64_t pixel = numerator / denominator;
    if (numerator % denominator != 0 && numerator < 0) --pixel;
    if (pixel > kFarthestClientPoint) pixel = kFarthestClientPoint;
    if (pixel < -kFarthestClientPoint) pixel = -kFarthestClientPoint;
    return static_cast<int32_t>(pixel);
}

// A client point on the screen, held within 32 bits.
int32_t OnScreen(int64_t clientEdge, int32_t pixel, int64_t origin) {
    const int64_t screen = clientEdge + pixel - origin;
    if (screen > INT32_MAX) return INT32_MAX;
    if (screen < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(screen);
}

// At or past either edge's value, whichever way round they are.
bool AtOrPastEdges(int32_t value, int32_t first, int32_t second) {
    const int32_t low = first < second ? first : second;
    const int32_t high = first < second ? second : first;
    return value <= low || value >= high;
}

void LoadCalibration(int player) {
    char key[64];
    char text[1000];
    std::snprintf(key, sizeof key, "Player%dCalibration", player);
    platform::GetPrivateProfileStringA(shimState.useConfig, key, "", text, sizeof text,
                                       shimState.iniPath);
    if (text[0] == '\0') return;
    int32_t edges[kCalibrationEdges];
    if (!ParseProfileCalibration(text, edges)) {
        SendDebugLine("%s \"%s\" is not <left>,<top>,<right>,<bottom> (four whole numbers), so "
                      "player %d's gun aims over the whole desktop",
                      key, text, player);
        return;
    }
    if (!CalibrationHasArea(edges)) {
        SendDebugLine("%s %s spans no width or no height, so player %d's gun aims over the whole "
                      "desktop",
                      key, text, player);
        return;
    }
    SetCalibration(player - 1, edges);
    if (std::strcmp(shimState.multiGun, "raw") != 0) {
        SendDebugLine("%s is for a gun that reports absolute positions in raw mode; switch mode "
                      "ignores it",
                      key);
    }
}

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
        LoadCalibration(player);
    }
}

void SetCalibration(int32_t player, const int32_t* edges) {
    GunPicture& picture = gunPictures[player];
    picture.calibrated.store(0, std::memory_order_release);
    if (edges == nullptr) return;
    for (int i = 0; i < kCalibrationEdges; ++i) picture.edges[i] = edges[i];
    picture.calibrated.store(1, std::memory_order_release);
}

bool AimThroughPicture(int32_t player, int32_t axes, int32_t& screenX, int32_t& screenY) {
    const GunPicture& picture = gunPictures[player];
    if (picture.calibrated.load(std::memory_order_acquire) == 0) return false;
    const HWND window = shimState.gameWindow;
    RECT client = {};
    if (window == nullptr || !platform::GetClientRect(window, &client)) return false;
    const int64_t width = static_cast<int64_t>(client.right) - client.left;
    const int64_t height = static_cast<int64_t>(client.bottom) - client.top;
    if (width <= 0 || height <= 0 || width > kLargestClientSide || height > kLargestClientSide) {
        return false;
    }
    // The client area's place on the screen, from the one conversion the aim writes use too, so
    // that they give back exactly the client point mapped here.
    POINT origin = {0, 0};
    if (!platform::ScreenToClient(window, &origin)) return false;
    if (axes & kGunAxisX) {
        screenX = OnScreen(client.left,
                           ThroughEdges(picture.deviceX, picture.edges[kEdgeLeft],
                                        picture.edges[kEdgeRight], width),
                           origin.x);
    }
    if (axes & kGunAxisY) {
        screenY = OnScreen(client.top,
                           ThroughEdges(picture.deviceY, picture.edges[kEdgeTop],
                                        picture.edges[kEdgeBottom], height),
                           origin.y);
    }
    return true;
}

void NoteRelativeReport(int32_t player) {
    GunPicture& picture = gunPictures[player];
    if (picture.relativeSaid != 0 || picture.calibrated.load() == 0) return;
    picture.relativeSaid = 1;
    SendDebugLine("player %d's gun reports relative moves, so Player%dCalibration is not used",
                  player + 1, player + 1);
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
    // An axis that no report has given yet says nothing.
    const bool knownX = (picture.knownAxes & kGunAxisX) != 0;
    const bool knownY = (picture.knownAxes & kGunAxisY) != 0;
    if (absolute && picture.calibrated.load(std::memory_order_acquire) != 0) {
        return (knownX && AtOrPastEdges(picture.deviceX, picture.edges[kEdgeLeft],
                                        picture.edges[kEdgeRight])) ||
               (knownY && AtOrPastEdges(picture.deviceY, picture.edges[kEdgeTop],
                                        picture.edges[kEdgeBottom]));
    }
    if (absolute) {
        return (knownX && AtRangeEdge(picture.rawX)) || (knownY && AtRangeEdge(picture.rawY));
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
