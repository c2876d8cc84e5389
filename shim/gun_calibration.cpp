/*
 * Keeps the calibration made in the game for each player. LoadSavedCalibrations must run after
 * gunPictures hold the profile's calibration: it copies that calibration aside, then puts any
 * saved one in force. ArmCalibration sets two pending shots per player in use.
 * TakeCalibrationShot, called for each trigger pull, keeps the first corner's device values and,
 * on the second pull, puts both corners in force and saves them under the useConfig section.
 * ClearSavedCalibrations calls off pending shots, restores the copied profile calibration and
 * removes the saved keys.
 */
#include "gun_calibration.h"

#include <cstdio>
#include <cstring>

#include "debug_line.h"
#include "gun_axes.h"
#include "platform.h"
#include "profile_values.h"
#include "shim_state.h"

// Index 0 is player 1; only players that InUse accepts are armed or loaded, but clearing touches
// both.
constinit CalibrationShots calibrationShots[2] = {};
int32_t calibrationKeyWasDown = 0;

namespace {

// Always this name, in the folder of the Morvane.ini read: nothing that a profile says chooses
// which file the game opens.
constexpr char kCalibrationFileName[] = "MorvaneCalibration.ini";

// The calibration file's path, from shimState.iniPath. False when that has no folder or the path
// would not fit.
bool CalibrationPath(char (&path)[kPathCapacity]) {
    // For example, "C:\Game\Morvane.ini" has its last backslash at index 7, so folderLength is 8
    // and the folder keeps its trailing backslash.
    const char* lastBackslash = std::strrchr(shimState.iniPath, '\\');
    if (lastBackslash == nullptr) return false;
    const size_t folderLength = static_cast<size_t>(lastBackslash - shimState.iniPath) + 1;
    // sizeof kCalibrationFileName counts the terminating zero, so the second memcpy also ends the
    // path.
    if (folderLength + sizeof kCalibrationFileName > sizeof path) return false;
    std::memcpy(path, shimState.iniPath, folderLength);
    std::memcpy(path + folderLength, kCalibrationFileName, sizeof kCalibrationFileName);
    return true;
}

// The players whose slots are in use, as the gun report counts them.
bool InUse(int32_t player) { return player < shimState.numPlayers && player < 2; }

void KeyOf(int32_t player, char (&key)[32]) {
    // Player 0 gives "Player1Calibration", the same key the profile uses for its own calibration.
    std::snprintf(key, sizeof key, "Player%dCalibration", static_cast<int>(player + 1));
}

void Save(int32_t player, const int32_t (&edges)[kCalibrationEdges]) {
    char text[64];
    // The order is left, top, right, bottom, the order ParseProfileCalibration reads back at load.
    std::snprintf(text, sizeof text, "%ld,%ld,%ld,%ld", static_cast<long>(edges[kEdgeLeft]),
                  static_cast<long>(edges[kEdgeTop]), static_cast<long>(edges[kEdgeRight]),
                  static_cast<long>(edges[kEdgeBottom]));
    char key[32];
    KeyOf(player, key);
    char path[kPathCapacity];
    if (!CalibrationPath(path)) {
        SendDebugLine("player %d's calibration %s is in force, but there is no folder to save it in",
                      static_cast<int>(player + 1), text);
        return;
    }
    // The key goes to the calibration file, in the section named by useConfig, and never to
    // iniPath itself.
    if (!platform::WritePrivateProfileStringA(shimState.useConfig, key, text, path)) {
        SendDebugLine("player %d's calibration %s is in force, but could not be saved in %s",
                      static_cast<int>(player + 1), text, path);
        return;
    }
    SendDebugLine("player %d's calibration %s is in force and saved in %s ([%s] %s)",
                  static_cast<int>(player + 1), text, path, shimState.useConfig, key);
}

}  // namespace

void LoadSavedCalibrations() {
    char path[kPathCapacity];
    const bool hasPath = CalibrationPath(path);
    for (int32_t player = 0; InUse(player); ++player) {
        CalibrationShots& shots = calibrationShots[player];
        const GunPicture& picture = gunPictures[player];
        // This copy is taken even when there is no path, because ClearSavedCalibrations restores
        // from it later.
        shots.profileCalibrated = picture.calibrated;
        for (int i = 0; i < kCalibrationEdges; ++i) shots.profileEdges[i] = picture.edges[i];
        if (!hasPath) continue;
        char key[32];
        KeyOf(player, key);
        char text[1000];
        // A missing key yields the "" default, so the profile's calibration stays in force.
        platform::GetPrivateProfileStringA(shimState.useConfig, key, "", text, sizeof text, path);
        if (text[0] == '\0') continue;
        int32_t edges[kCalibrationEdges];
        // A saved value that cannot be parsed or spans no area stays in the file; it is reported
        // and skipped.
        if (!ParseProfileCalibration(text, edges) || !CalibrationHasArea(edges)) {
            SendDebugLine("%s \"%s\" in %s is no calibration, so it is not used", key, text, path);
            continue;
        }
        SetCalibration(player, edges);
    }
}

void ArmCalibration() {
    if (std::strcmp(shimState.multiGun, "raw") != 0) {
        SendDebugLine("calibration is for guns that report absolute positions in raw mode; switch "
                      "mode has none to calibrate");
        return;
    }
    for (int32_t player = 0; InUse(player); ++player) {
        // A second Ctrl+F11 restarts at the top-left corner and drops a first shot already taken.
        calibrationShots[player].pending = 2;
    }
    SendDebugLine("calibration: each player shoots the top-left corner of the game's picture, then "
                  "its bottom-right corner");
}

void ClearSavedCalibrations() {
    char path[kPathCapacity];
    const bool hasPath = CalibrationPath(path);
    // No file, nothing saved: the key is not removed from a file made for it.
    const bool saved = hasPath && platform::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
    bool removed = true;
    for (int32_t player = 0; player < 2; ++player) {
        CalibrationShots& shots = calibrationShots[player];
        shots.pending = 0;
        // With nullptr, SetCalibration leaves calibrated at 0, and the gun aims over the whole
        // desktop.
        SetCalibration(player, shots.profileCalibrated != 0 ? shots.profileEdges : nullptr);
        if (!saved) continue;
        char key[32];
        KeyOf(player, key);
        // The write comes before "&& removed", so it runs for each player even after an earlier
        // failure.
        removed = platform::WritePrivateProfileStringA(shimState.useConfig, key, nullptr, path) &&
                  removed;
    }
    if (!saved) {
        SendDebugLine("no calibration made in the game is saved; the profile's is in force");
    } else if (!removed) {
        SendDebugLine("the calibrations saved in %s ([%s]) could not be removed; the profile's is "
                      "in force until the game starts again",
                      path, shimState.useConfig);
    } else {
        SendDebugLine("the calibrations saved in %s ([%s]) are cleared; the profile's is in force",
                      path, shimState.useConfig);
    }
}

bool TakeCalibrationShot(int32_t player, bool absolute) {
    CalibrationShots& shots = calibrationShots[player];
    const int32_t pending = shots.pending;
    // False means the pull reaches the game as an ordinary pull.
    if (pending == 0) return false;
    if (!absolute) {
        shots.pending = 0;
        SendDebugLine("player %d's gun reports relative moves, so it cannot be calibrated",
                      static_cast<int>(player + 1));
        return false;
    }
    const GunPicture& picture = gunPictures[player];
    // The pull is still used up, but pending stays the same, so the same corner is asked for
    // again.
    if ((picture.knownAxes & kGunBothAxes) != kGunBothAxes) {
        SendDebugLine("player %d's gun has not given both axes yet: shoot that corner again",
                      static_cast<int>(player + 1));
        return true;
    }
    if (pending == 2) {
        shots.firstX = picture.deviceX;
        shots.firstY = picture.deviceY;
        shots.pending = 1;
        SendDebugLine("player %d's top-left corner is at %ld,%ld: now the bottom-right corner",
                      static_cast<int>(player + 1), static_cast<long>(picture.deviceX),
                      static_cast<long>(picture.deviceY));
        return true;
    }
    // Pending is cleared before the area check, so a failed pair needs a new Ctrl+F11.
    shots.pending = 0;
    const int32_t edges[kCalibrationEdges] = {shots.firstX, shots.firstY, picture.deviceX,
                                              picture.deviceY};
    if (!CalibrationHasArea(edges)) {
        SendDebugLine("player %d's two corners %ld,%ld and %ld,%ld span no width or no height, so "
                      "the calibration is not changed (Ctrl+F11 to try again)",
                      static_cast<int>(player + 1), static_cast<long>(edges[kEdgeLeft]),
                      static_cast<long>(edges[kEdgeTop]), static_cast<long>(edges[kEdgeRight]),
                      static_cast<long>(edges[kEdgeBottom]));
        return true;
    }
    // The calibration is put in force before it is saved, so it applies even when Save cannot
    // write the file.
    SetCalibration(player, edges);
    Save(player, edges);
    return true;
}
