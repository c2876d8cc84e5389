/*
 * Pins down how profile text becomes numbers, through three readers and one check.
 * ParseProfileNumber takes leading blanks, a sign and a base prefix (0x for hex, a leading 0 for
 * octal), stops at the first character that is not a digit, gives 0 when no digit is found and
 * saturates at the signed 32-bit ends. ScanProfileDecimal reads base ten only and reports whether
 * a number started the text. ParseProfileCalibration wants exactly four comma-separated decimals
 * and otherwise writes nothing. CalibrationHasArea needs differing left and right values and
 * differing top and bottom values.
 */
#include <gtest/gtest.h>

#include <array>

#include "profile_values.h"

namespace {

struct NumberCase {
    const char* text;
    int32_t value;
};

class NumberRule : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberRule, ReadsTheText) {
    EXPECT_EQ(ParseProfileNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Worked cases: "019" is octal 01 cut off at the 9, so 1; "0x80000000" is 2147483648, one past the
// largest int32, so it saturates to 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Profile, NumberRule,
    ::testing::Values(
        // Bases.
        NumberCase{"10", 10}, NumberCase{"010", 8}, NumberCase{"0x10", 16}, NumberCase{"0X1f", 31},
        NumberCase{"0x280", 640}, NumberCase{"640", 640}, NumberCase{"0640", 416},
        NumberCase{"0", 0}, NumberCase{"0xAbC", 0xabc},
        // Blanks, signs and what follows the digits.
        NumberCase{" 10", 10}, NumberCase{"\t\r\n\v\f 10", 10}, NumberCase{"10abc", 10},
        NumberCase{"+7", 7}, NumberCase{"-1", -1}, NumberCase{"-0x10", -16}, NumberCase{"-010", -8},
        NumberCase{"019", 1}, NumberCase{"0x1g", 1}, NumberCase{"1 2", 1},
        // No digit at all.
        NumberCase{"", 0}, NumberCase{"abc", 0}, NumberCase{"0x", 0}, NumberCase{"-", 0},
        NumberCase{"+-1", 0}, NumberCase{"- 1", 0}, NumberCase{"0xg", 0},
        // Saturation at the signed 32-bit ends.
        NumberCase{"2147483647", 2147483647}, NumberCase{"2147483648", 2147483647},
        NumberCase{"0x7FFFFFFF", 2147483647}, NumberCase{"0x80000000", 2147483647},
        NumberCase{"0xFFFFFFFF", 2147483647}, NumberCase{"99999999999999999999999", 2147483647},
        NumberCase{"-2147483648", INT32_MIN}, NumberCase{"-2147483649", INT32_MIN},
        NumberCase{"-0x80000000", INT32_MIN}, NumberCase{"-0x123456789abcdef0123", INT32_MIN},
        NumberCase{"037777777777", 2147483647}, NumberCase{"017777777777", 2147483647}));

struct DecimalCase {
    const char* text;
    // Whether ScanProfileDecimal is expected to return true.
    bool taken;
    int32_t value;  // when taken
};

class DecimalRule : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalRule, TakesALeadingDecimalNumberOrLeavesTheValue) {
    const DecimalCase& c = GetParam();
    // The sentinel shows that the value is written only when a number is taken; any false case
    // must leave 12345 in place.
    const int32_t untouched = 12345;
    int32_t value = untouched;
    EXPECT_EQ(ScanProfileDecimal(c.text, &value), c.taken) << '"' << c.text << '"';
    EXPECT_EQ(value, c.taken ? c.value : untouched) << '"' << c.text << '"';
}

// Decimal scanning stops at the x of "0x1" after reading 0, so that case is still taken, while "-"
// has a sign and no digit and is not.
INSTANTIATE_TEST_SUITE_P(
    Profile, DecimalRule,
    ::testing::Values(DecimalCase{"1", true, 1}, DecimalCase{"2", true, 2}, DecimalCase{"0", true, 0},
                      DecimalCase{"  -3", true, -3}, DecimalCase{"+4x", true, 4},
                      // No base prefix: "0x1" is 0 followed by text, "010" is ten.
                      DecimalCase{"0x1", true, 0}, DecimalCase{"010", true, 10},
                      DecimalCase{"99999999999", true, 2147483647},
                      DecimalCase{"-99999999999", true, INT32_MIN},
                      // No number at the start: the value stays.
                      DecimalCase{"", false, 0}, DecimalCase{"abc", false, 0},
                      DecimalCase{"-", false, 0}, DecimalCase{"x1", false, 0}));

struct CalibrationCase {
    const char* text;
    bool taken;
    // Ignored for untaken cases, whose {} only fills the field.
    std::array<int32_t, 4> values;  // when taken
};

class CalibrationRule : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(CalibrationRule, TakesFourDecimalNumbersOrLeavesTheValues) {
    const CalibrationCase& c = GetParam();
    // Any write before a late failure would show here: for "1,2,3" the array must still hold 11,
    // 22, 33, 44, so the first three values are not kept.
    const std::array<int32_t, 4> untouched = {11, 22, 33, 44};
    std::array<int32_t, 4> values = untouched;
    EXPECT_EQ(ParseProfileCalibration(c.text, values.data()), c.taken) << '"' << c.text << '"';
    EXPECT_EQ(values, c.taken ? c.values : untouched) << '"' << c.text << '"';
}

// "1 2,3,4,5" fails because blanks may surround a number but not split it, and "0x10" fails
// because reading stops at the x, where a comma is needed.
INSTANTIATE_TEST_SUITE_P(
    Profile, CalibrationRule,
    ::testing::Values(
        CalibrationCase{"0,0,65535,65535", true, {0, 0, 65535, 65535}},
        CalibrationCase{" -32768 ,+5,\t32767, 0 ", true, {-32768, 5, 32767, 0}},
        CalibrationCase{"57343,0,8192,65535", true, {57343, 0, 8192, 65535}},
        // Decimal only: a leading 0 is no octal, and "0x10" is not a number here.
        CalibrationCase{"010,0,1,1", true, {10, 0, 1, 1}},
        CalibrationCase{"0x10,0,1,1", false, {}},
        CalibrationCase{"99999999999,-99999999999,1,1", true, {2147483647, INT32_MIN, 1, 1}},
        CalibrationCase{"", false, {}}, CalibrationCase{"1,2,3", false, {}},
        CalibrationCase{"1,2,3,4,5", false, {}}, CalibrationCase{"1,2,3,4x", false, {}},
        CalibrationCase{"1,,3,4", false, {}}, CalibrationCase{"1 2,3,4,5", false, {}},
        CalibrationCase{"1;2;3;4", false, {}}, CalibrationCase{"- 1,2,3,4", false, {}}));

// Edge order does not matter: {10,10,0,0} has area, and only equal opposite edges fail the check.
TEST(CalibrationArea, OnlyWithAWidthAndAHeight) {
    const int32_t normal[4] = {0, 0, 10, 10};
    const int32_t reversed[4] = {10, 10, 0, 0};
    const int32_t noWidth[4] = {5, 0, 5, 10};
    const int32_t noHeight[4] = {0, 7, 10, 7};
    EXPECT_TRUE(CalibrationHasArea(normal));
    EXPECT_TRUE(CalibrationHasArea(reversed));
    EXPECT_FALSE(CalibrationHasArea(noWidth));
    EXPECT_FALSE(CalibrationHasArea(noHeight));
}

}  // namespace
