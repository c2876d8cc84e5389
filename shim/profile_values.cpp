/*
 * Parses profile values with shared helpers. Each number skips blanks and one sign, gathers digits
 * in 64 bits and clamps to the signed 32-bit range. The number parser also picks its base from the
 * prefix. The calibration parser reads four decimals between commas, and name matching folds only
 * A to Z.
 */
#include "profile_values.h"

namespace {

// 2147483648 is INT32_MIN's magnitude; a positive magnitude that reaches it clamps to INT32_MAX,
// 2147483647.
constexpr uint64_t kLargestMagnitude = 2147483648u;  // of a negative number; one less when positive

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The value of c as a digit of base, or -1.
int DigitValue(char c, int base) {
    int value;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else return -1;
    return value < base ? value : -1;
}

// Takes the digits of base at *text and applies the sign; a magnitude beyond 32 bits saturates.
// Returns false when there is no digit.
bool TakeDigits(const char* text, int base, bool negative, int32_t* value) {
    uint64_t magnitude = 0;
    bool any = false;
    for (int digit; (digit = DigitValue(*text, base)) >= 0; ++text) {
        any = true;
        // Growth stops once past the limit, so the 64 bits cannot overflow, while later digits are
        // still consumed.
        if (magnitude <= kLargestMagnitude) magnitude = magnitude * base + digit;
    }
    if (!any) return false;
    if (negative) {
        *value = magnitude >= kLargestMagnitude ? INT32_MIN : -static_cast<int32_t>(magnitude);
    } else {
        *value = magnitude >= kLargestMagnitude ? INT32_MAX : static_cast<int32_t>(magnitude);
    }
    return true;
}

char LowerCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Skips blanks and an optional sign.
const char* SkipBlanksAndSign(const char* text, bool* negative) {
    while (IsBlank(*text)) ++text;
    *negative = false;
    if (*text == '+' || *text == '-') *negative = *text++ == '-';
    return text;
}

}  // namespace

int32_t ParseProfileNumber(const char* text) {
    bool negative;
    text = SkipBlanksAndSign(text, &negative);
    int base = 10;
    // Example: "0x1F" reads 31, "017" reads 15, and "08" reads 0, since 8 is no octal digit; no
    // digit at all leaves 0.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    } else if (text[0] == '0') {
        base = 8;
    }
    int32_t value = 0;
    TakeDigits(text, base, negative, &value);
    return value;
}

bool ScanProfileDecimal(const char* text, int32_t* value) {
    bool negative;
    text = SkipBlanksAndSign(text, &negative);
    return TakeDigits(text, 10, negative, value);
}

bool ParseProfileCalibration(const char* text, int32_t values[4]) {
    int32_t parsed[4];
    for (int i = 0; i < 4; ++i) {
        bool negative;
        text = SkipBlanksAndSign(text, &negative);
        if (!TakeDigits(text, 10, negative, &parsed[i])) return false;
        while (DigitValue(*text, 10) >= 0) ++text;
        while (IsBlank(*text)) ++text;
        if (i < 3) {
            if (*text != ',') return false;
            ++text;
        }
    }
    if (*text != '\0') return false;
    for (int i = 0; i < 4; ++i) values[i] = parsed[i];
    return true;
}

bool CalibrationHasArea(const int32_t values[4]) {
    return values[0] != values[2] && values[1] != values[3];
}

bool SameProfileName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (LowerCase(*a) != LowerCase(*b)) return false;
    }
    // Equal only when both end together, so a name that is a prefix of the other does not match.
    return *a == *b;
}
