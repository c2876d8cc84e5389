// The gallery's rules and picture: targets drift across the field; a fire key shoots at the
// player's aim variables, a reload key refills six rounds, the two extra keys throw a grenade
// (held) and set off a bomb. Everything that happens is logged for the tests.
#include "gallery.h"

#include <cstdio>

namespace gallery {
namespace {

// Keeps the gallery's state for two players and five targets between frames. PlayStart places the
// aims and targets, PlayFrame takes each poll's 256-byte key state and compares it with the
// previous poll's copy to find presses and releases, PlayDraw paints the current state onto a
// device context, and PlaySummary logs and prints the totals. Aim positions are read from the
// shared aim record at each shot and each draw, so a change to it between frames moves both the
// crosshair and where shots land.
constexpr int kRounds = 6;
constexpr int kTargets = 5;
// Bullet holes form a ring of this many slots: later shots overwrite the oldest holes.
constexpr int kHoles = 24;

struct Player {
    bool joined = false;
    int ammo = kRounds;
    int shots = 0;
    int hits = 0;
    int dry = 0;
    int reloads = 0;
    int grenades = 0;
    int bombs = 0;
    bool grenadeOn = false;
};

struct Target {
    int x, y, dx, radius;
    bool down;
};

Player players[2];
Target targets[kTargets];
POINT holes[kHoles];
int holeCount = 0;
// Starts all zero, so a key already held at the first poll counts as a press.
uint8_t previous[256];

int AimX(int player) { return player == 0 ? aim.player1X : aim.player2X; }
int AimY(int player) { return player == 0 ? aim.player1Y : aim.player2Y; }

void Shoot(int index, unsigned poll) {
    Player& p = players[index];
    int x = AimX(index), y = AimY(index);
    // A dry shot counts neither as a shot nor as a hole.
    if (p.ammo == 0) {
        ++p.dry;
        Log("dry p=%d poll=%u aim=%d,%d", index + 1, poll, x, y);
        return;
    }
    --p.ammo;
    ++p.shots;
    int hit = 0;
    for (Target& t : targets) {
        int ddx = x - t.x, ddy = y - t.y;
        // Squared distances avoid a square root: with radius 14, an aim 10 right and 9 below a
        // centre gives 181 <= 196, a hit, while 10 and 10 give 200, a miss. Only the first
        // standing target in range falls.
        if (!t.down && ddx * ddx + ddy * ddy <= t.radius * t.radius) {
            t.down = true;
            hit = 1;
            ++p.hits;
            break;
        }
    }
    // holeCount keeps growing while the slot wraps: the 25th shot (holeCount 24) lands in slot 0.
    holes[holeCount % kHoles] = POINT{x, y};
    ++holeCount;
    Log("fire p=%d poll=%u shot=%d aim=%d,%d ammo=%d hit=%d", index + 1, poll, p.shots, x, y, p.ammo, hit);
}

}  // namespace

void PlayStart() {
    aim.player1X = kFieldWidth / 3;
    aim.player1Y = kFieldHeight / 2;
    aim.player2X = kFieldWidth * 2 / 3;
    aim.player2Y = kFieldHeight / 2;
    for (int i = 0; i < kTargets; ++i) {
        // Target i starts at x = 40 + 60i on one of three rows, so target 3 sits at 220,50 and
        // drifts right (odd i moves +1, even i moves -1).
        targets[i] = Target{40 + i * 60, 50 + (i % 3) * 60, (i % 2) ? 1 : -1, 14, false};
    }
}

void PlayFrame(const uint8_t keys[256], unsigned poll, DWORD now) {
    for (int code = 0; code < 256; ++code) {
        bool down = keys[code] & 0x80, was = previous[code] & 0x80;
        if (down != was) Log("key%s code=0x%02x poll=%u", down ? "down" : "up", code, poll);
    }
    for (int index = 0; index < 2; ++index) {
        const Controls& c = kControls[index];
        Player& p = players[index];
        // A press is the high bit set now but not in the previous poll, so a held key acts only
        // once.
        auto pressed = [&](uint8_t code) { return (keys[code] & 0x80) && !(previous[code] & 0x80); };
        auto released = [&](uint8_t code) { return !(keys[code] & 0x80) && (previous[code] & 0x80); };
        // Joining changes only the drawn hint; none of the keys below check it.
        if (pressed(c.start) && !p.joined) {
            p.joined = true;
            Log("start p=%d poll=%u", index + 1, poll);
        }
        // Reload first: an automatic reload arrives in the same poll as its shot.
        if (pressed(c.reload)) {
            p.ammo = kRounds;
            ++p.reloads;
            Log("reload p=%d poll=%u", index + 1, poll);
        }
        if (pressed(c.fire)) Shoot(index, poll);
        if (pressed(c.grenade)) {
            p.grenadeOn = true;
            ++p.grenades;
            Log("grenade p=%d on poll=%u", index + 1, poll);
        }
        if (released(c.grenade)) {
            p.grenadeOn = false;
            Log("grenade p=%d off poll=%u", index + 1, poll);
        }
        if (pressed(c.bomb)) {
            ++p.bombs;
            for (Target& t : targets) t.down = true;
            Log("bomb p=%d poll=%u", index + 1, poll);
        }
    }
    // This must come after every edge test above, or no press or release would ever be seen.
    for (int code = 0; code < 256; ++code) previous[code] = keys[code];

    // Each entry is cut to 16 bytes, which is why the list holds kTargets * 16 plus a terminator.
    if (poll % 8 == 0 && LogEnabled()) {
        char list[kTargets * 16 + 1] = "";
        char* at = list;
        for (const Target& t : targets) {
            if (!t.down) at += std::snprintf(at, 16, "%s%d:%d", at == list ? "" : ",", t.x, t.y);
        }
        Log("targets poll=%u standing=%s", poll, at == list ? "-" : list);
    }
    // Targets drift one field unit every other frame and stand up again at the edge.
    if (poll % 2 == 0) {
        for (Target& t : targets) {
            t.x += t.dx;
            // A target passing the edge turns back and stands up again: at x 10 moving -1 it
            // reaches 9, its direction becomes +1 and it is no longer down.
            if (t.x < 10 || t.x > kFieldWidth - 10) {
                t.dx = -t.dx;
                t.down = false;
            }
        }
    }
    (void)now;
}

void PlayDraw(HDC dc) {
    RECT all{0, 0, kClientWidth, kClientHeight};
    HBRUSH sky = CreateSolidBrush(RGB(24, 32, 56));
    FillRect(dc, &all, sky);
    DeleteObject(sky);
    // Whole-number scale from field units to pixels, applied to every position drawn below.
    const int sx = kClientWidth / kFieldWidth, sy = kClientHeight / kFieldHeight;

    HBRUSH up = CreateSolidBrush(RGB(230, 200, 60));
    HBRUSH down = CreateSolidBrush(RGB(90, 80, 60));
    HPEN edge = CreatePen(PS_SOLID, 2, RGB(250, 250, 250));
    // The shared pen and each brush are put back before being deleted, because GDI objects should
    // not be deleted while selected into a context.
    HGDIOBJ oldPen = SelectObject(dc, edge);
    for (const Target& t : targets) {
        HGDIOBJ oldBrush = SelectObject(dc, t.down ? down : up);
        Ellipse(dc, (t.x - t.radius) * sx, (t.y - t.radius) * sy, (t.x + t.radius) * sx, (t.y + t.radius) * sy);
        SelectObject(dc, oldBrush);
    }
    SelectObject(dc, oldPen);
    DeleteObject(up);
    DeleteObject(down);
    DeleteObject(edge);

    HBRUSH hole = CreateSolidBrush(RGB(10, 10, 10));
    for (int i = 0; i < holeCount && i < kHoles; ++i) {
        RECT r{holes[i].x * sx - 3, holes[i].y * sy - 3, holes[i].x * sx + 3, holes[i].y * sy + 3};
        FillRect(dc, &r, hole);
    }
    DeleteObject(hole);

    const COLORREF colours[2] = {RGB(255, 70, 70), RGB(80, 170, 255)};
    for (int index = 0; index < 2; ++index) {
        int x = AimX(index) * sx, y = AimY(index) * sy;
        HPEN pen = CreatePen(PS_SOLID, 2, colours[index]);
        HGDIOBJ oldP = SelectObject(dc, pen);
        // A hollow brush keeps the crosshair ring from covering the targets under it.
        HGDIOBJ oldB = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, x - 12, y - 12, x + 12, y + 12);
        MoveToEx(dc, x - 18, y, nullptr);
        LineTo(dc, x + 18, y);
        MoveToEx(dc, x, y - 18, nullptr);
        LineTo(dc, x, y + 18);
        SelectObject(dc, oldB);
        SelectObject(dc, oldP);
        DeleteObject(pen);
    }

    SetBkMode(dc, TRANSPARENT);
    for (int index = 0; index < 2; ++index) {
        const Player& p = players[index];
        char text[128];
        int n = std::snprintf(text, sizeof text, "P%d  hits %d/%d  ammo %d%s%s", index + 1, p.hits, p.shots, p.ammo,
                              p.grenadeOn ? "  GRENADE" : "", p.joined ? "" : "  (press start)");
        SetTextColor(dc, colours[index]);
        TextOutA(dc, 8 + index * 330, kClientHeight - 24, text, n);
    }
}

void PlaySummary() {
    for (int index = 0; index < 2; ++index) {
        const Player& p = players[index];
        Log("summary p=%d shots=%d hits=%d dry=%d reloads=%d grenades=%d bombs=%d aim=%d,%d", index + 1, p.shots,
            p.hits, p.dry, p.reloads, p.grenades, p.bombs, AimX(index), AimY(index));
        std::printf("player %d: %d shots, %d hits, %d reloads, %d grenades, %d bombs, aim %d,%d\n", index + 1,
                    p.shots, p.hits, p.reloads, p.grenades, p.bombs, AimX(index), AimY(index));
    }
    // Flushed so the printed totals reach the output before the process ends.
    std::fflush(stdout);
}

}  // namespace gallery
