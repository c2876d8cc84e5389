// Calibration made in the game. With the layer on, Ctrl+F11 arms it: each player's next two trigger
// pulls are its shots, the picture's top-left corner and then its bottom-right, and reach the game
// as nothing. The calibration they give is in force at once and saved for the game's profile in
// MorvaneCalibration.ini, in the folder of the Morvane.ini that was read: the profile file itself is
// MorvaneConfig's alone. Ctrl+Shift+F11 clears what was saved, and the profile's own
// PlayerNCalibration (or none) is in force again. Below the sources: the gun report hands it the
// pulls, the keyboard proxy the keys.
#pragma once

#include <cstdint>

#include "gun_picture.h"
#include "shim_state.h"

struct CalibrationShots {
    // Shots still to take: 2 (the top-left corner next), 1 (the bottom-right corner), 0 (none).
    // Armed and cleared at a keyboard poll, taken by the thread of the player's reports.
    SharedWord<int32_t> pending = 0;
    // The top-left shot's device values.
    int32_t firstX = 0;
    int32_t firstY = 0;
    // The profile's own calibration, in force again once the saved one is cleared.
    int32_t profileCalibrated = 0;
    int32_t profileEdges[kCalibrationEdges] = {};
};

// Index 0 for player 1, as playerSlots.
extern CalibrationShots calibrationShots[2];
// From the poll that acted on Ctrl+F11 until F11 is released (Ctrl may go first): what that
// press did.
constexpr int32_t kCalibrationKeyUp = 0;
constexpr int32_t kCalibrationKeyArmed = 1;
constexpr int32_t kCalibrationKeyCleared = 2;
extern int32_t calibrationKeyWasDown;

// Start-up, after LoadGunPictures: keeps each player's calibration from the profile, then puts the
// one saved for this game in force instead, where there is one.
void LoadSavedCalibrations();

// Ctrl+F11: the next two pulls of each player's gun are calibration shots.
void ArmCalibration();

// Ctrl+Shift+F11: the calibration saved for this game is removed for both players, and the
// profile's own is in force again; shots still pending are called off.
void ClearSavedCalibrations();

// A trigger pull of the player's gun, whose last absolute position gunPictures holds when
// `absolute`. True when it was a calibration shot: then it is no pull for the game. A relative
// gun cannot be calibrated: its pull calls the shots off and goes on as a pull.
bool TakeCalibrationShot(int32_t player, bool absolute);
