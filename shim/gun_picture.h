// Where a gun's aim falls against the game's picture, per player: the calibration that maps an
// absolute gun through the picture (PlayerNCalibration: the device values at the picture's edges),
// whether a trigger pull aimed off the picture is a reload press (PlayerNOffscreenReload), and
// what decides both, the last absolute position that each axis of the gun reported. Below the
// sources, beside gun buttons: the gun report fills it and asks it, and gun buttons keeps the pull
// that it turned into a reload.
#pragma once

#include <cstdint>

#include "platform_types.h"
#include "shim_state.h"

// The order of a calibration's values, as PlayerNCalibration gives them.
enum CalibrationEdge : int32_t { kEdgeLeft, kEdgeTop, kEdgeRight, kEdgeBottom, kCalibrationEdges };

struct GunPicture {
    // PlayerNOffscreenReload: a trigger pull aimed off the picture, or at the edge of the gun's
    // range (where guns hold a pointer that leaves it), is a reload press instead.
    int32_t offscreenReload = 0;
    // 1 while the trigger pull that became a reload is held: its release lets the reload go.
    int32_t offscreenPull = 0;
    // The axes (kGunAxisX, kGunAxisY) that an absolute report has given since start-up, and their
    // last values: as an absolute Raw Input coordinate (0..65535 over the gun's range) and in the
    // device's own units (the same for a Raw Input gun). Written by the thread that applies the
    // player's reports, as the raw aim is.
    int32_t knownAxes = 0;
    int32_t rawX = 0;
    int32_t rawY = 0;
    int32_t deviceX = 0;
    int32_t deviceY = 0;
    // The calibration in force: 1 while `edges` hold one. Changed at a poll or a report of another
    // thread than the one that maps this gun's reports, so each word is shared; `calibrated` is
    // stored last with release order and loaded first with acquire order. A report mapped while
    // the calibration changes may take edges of both, once.
    SharedWord<int32_t> calibrated = 0;
    SharedWord<int32_t> edges[kCalibrationEdges];
    // Said once in a debug line: the gun reports relative moves, so its calibration is not used.
    int32_t relativeSaid = 0;
};

// Index 0 for player 1, as playerSlots.
extern GunPicture gunPictures[2];

// Start-up, profile accepted: each player's PlayerNOffscreenReload and PlayerNCalibration from the
// game's section. A calibration that is not four numbers, or that spans no width or no height, is
// not used (a debug line says why): the gun aims over the whole desktop as without one.
void LoadGunPictures();

// Puts a usable calibration in force for the player, or, with null, none.
void SetCalibration(int32_t player, const int32_t* edges);

// With a calibration in force and the game's window known: the screen point where the device
// values last reported (gunPictures) fall when the calibrated picture is the window's client area,
// (v - left) / (right - left) of its width and the same for the height; only the axes in `axes`
// are set. False otherwise, and nothing is set: the desktop rule holds.
bool AimThroughPicture(int32_t player, int32_t axes, int32_t& screenX, int32_t& screenY);

// A relative report of the player's gun: says once that a calibration in force is not used.
void NoteRelativeReport(int32_t player);

// An absolute report's values for the axes in `axes`: `raw` as the report gives them, `device` in
// the device's own units.
void NoteAbsolutePosition(int32_t player, int32_t axes, POINT raw, POINT device);

// Whether the player's pull is aimed off the picture, for a gun that reports absolute positions
// (with a calibration in force: a device value at or past the calibrated picture's edges; without:
// a value at the edge of the gun's range, 0 or 65535 as a Raw Input coordinate) or relative moves
// (the summed aim in `screen` is at or past the desktop's edge).
bool PullOffPicture(int32_t player, bool absolute, POINT screen);

// Whether a switch-mode pull at this client point is at or past the client area's border.
bool ClientPointOffPicture(POINT client);
