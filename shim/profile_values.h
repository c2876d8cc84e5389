// The profile's value rules: numbers (decimal, "0x" hexadecimal, leading-"0" octal, saturating to
// signed 32 bits) and decimals (the "%d" scan); and how names are matched.
#pragma once
#include <cstdint>

int32_t ParseProfileNumber(const char* text);
// Returns true and stores the value when the text begins with a decimal number; otherwise leaves
// *value alone and returns false.
bool ScanProfileDecimal(const char* text, int32_t* value);

// A calibration, "<left>,<top>,<right>,<bottom>": four decimal numbers (each may have a sign and
// blanks around it, each saturating to 32 bits), separated by commas, nothing after the fourth.
// Stores them in order and returns true; false (values untouched) for any other text.
bool ParseProfileCalibration(const char* text, int32_t values[4]);
// Whether a calibration's values can map a picture: a width and a height, either way round.
bool CalibrationHasArea(const int32_t values[4]);

// Whether two section or key names are the same name: the profile finds names without regard to
// the case of the letters A to Z.
bool SameProfileName(const char* a, const char* b);
