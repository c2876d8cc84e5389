// The double-precision switch of the x87 unit: the words it sets and gives back, and, wherever this
// file is built for x87 arithmetic (the target, and the x86-64 host, whose own x87 unit runs it
// there), the aim's scaling under the precisions that games leave and arithmetic that divides by
// zero under the exception masks that such a game leaves.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "double_precision.h"
#include "x87_words.h"

namespace {

struct ControlCase {
    uint16_t game;
    uint16_t inside;
};

TEST(DoublePrecisionSwitch, ControlWordInsideIsDoubleToNearestWithEveryExceptionMasked) {
    const ControlCase cases[] = {
        {0x037F, 0x027F},  // the platform's default: extended precision, all masked
        {0x007F, 0x027F},  // 24-bit precision, as Direct3D leaves it
        {0x1332, 0x123F},  // invalid, zero divide and overflow unmasked; infinity control kept
        {0x0C40, 0x027F},  // rounding toward zero, nothing masked
    };
    for (const ControlCase& c : cases) {
        EXPECT_EQ(x87::DoublePrecisionControl(c.game), c.inside) << std::hex << c.game;
    }
}

struct StatusCase {
    uint16_t game;
    uint16_t current;
    uint16_t after;
};

TEST(DoublePrecisionSwitch, StatusAfterIsTheGamesWithTheCurrentStackTop) {
    const StatusCase cases[] = {
        {0x0000, 0x0005, 0x0000},  // zero divide and invalid raised inside: dropped
        {0x0000, 0x3804, 0x3800},  // the stack top stays as it is
        {0x0020, 0x0025, 0x0020},  // the game's own precision flag survives
        {0x4700, 0x0001, 0x4700},  // the game's condition codes too
        {0x8085, 0x0000, 0x8085},  // and an exception that the game has pending
    };
    for (const StatusCase& c : cases) {
        EXPECT_EQ(x87::StatusAfterSwitch(c.game, c.current), c.after)
            << std::hex << c.game << " " << c.current;
    }
}

#if (defined(__i386__) || defined(__x86_64__)) && !defined(__SSE2_MATH__)

// The shim's two scalings, truncated inside the switch as the shim does. The result type is this
// file's own, so no other program's (SSE-built) copy of the switch can stand in for this one.
struct Scaled {
    int64_t aim;      // position / span x scale
    int64_t desktop;  // width x report x (1/65535)
};

__attribute__((noipa)) Scaled Scale(int32_t position, int64_t span, double scale, double width,
                                    int32_t report) {
    return {static_cast<int64_t>(position / static_cast<double>(span) * scale),
            static_cast<int64_t>(width * report * (1.0 / 65535))};
}

struct ScalingCase {
    int32_t position;
    int64_t span;
    double scale;
    double width;
    int32_t report;
    Scaled expected;
};

// The results just below an integer in double reach it if rounded to 24 bits (all but the full
// report) or kept at 64 bits (the aims); a full report gives the full height at any precision.
TEST(DoublePrecisionSwitch, ScalingRoundsAsDoubleWhateverPrecisionTheGameLeft) {
    const uint16_t gameControls[] = {
        0x007F,  // 24 bits, as Direct3D leaves it
        0x027F,  // double
        0x037F,  // extended, the unit's setting at reset
    };
    const ScalingCase cases[] = {
        {29, 800, 800.0, 1024.0, 65471, {28, 1022}},
        {58, 800, 800.0, 768.0, 65535, {57, 768}},
    };
    const uint16_t saved = x87test::Control();
    for (const uint16_t gameControl : gameControls) {
        for (const ScalingCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "control word 0x" << std::hex << gameControl
                                            << std::dec << ", " << c.position << "/" << c.span);
            x87test::SetControl(gameControl);
            const Scaled scaled = InDoublePrecision(Scale, c.position, c.span, c.scale, c.width,
                                                    c.report);
            const uint16_t controlAfter = x87test::Control();
            x87test::SetControl(saved);
            EXPECT_EQ(scaled.aim, c.expected.aim);
            EXPECT_EQ(scaled.desktop, c.expected.desktop);
            EXPECT_EQ(controlAfter, gameControl) << "the game's control word is given back";
        }
    }
}

struct Quotients {
    double byZero;
    double zeroByZero;
};

volatile double zero = 0.0;

__attribute__((noipa)) Quotients DivideByZero(double numerator) {
    return {numerator / zero, zero / zero};
}

// A game that unmasked the x87 exceptions: the switch must neither trap nor leave anything pending.
TEST(DoublePrecisionSwitch, DivisionByZeroDoesNotTrapAGameThatUnmaskedExceptions) {
    const uint16_t saved = x87test::Control();
    const uint16_t gameControl = static_cast<uint16_t>(saved & ~x87test::kExceptionBits);
    x87test::SetControl(gameControl);  // every exception unmasked
    const Quotients quotients = InDoublePrecision(DivideByZero, 1.0);
    const uint16_t controlAfter = x87test::Control();
    const uint16_t statusAfter = x87test::Status();
    x87test::SetControl(saved);

    EXPECT_TRUE(std::isinf(quotients.byZero));
    EXPECT_TRUE(std::isnan(quotients.zeroByZero));
    EXPECT_EQ(controlAfter, gameControl);
    EXPECT_EQ(statusAfter & x87test::kExceptionBits, 0) << "left pending: " << std::hex << statusAfter;
}

TEST(DoublePrecisionSwitch, TheGamesOwnFlagsAreGivenBack) {
    x87test::ClearFlags();
    volatile double three = 3.0;
    volatile double third = 1.0 / three;  // inexact: the game's own precision flag
    (void)third;
    const uint16_t gameStatus = x87test::Status();
    ASSERT_EQ(gameStatus & x87test::kExceptionBits, x87test::kPrecision);
    InDoublePrecision(DivideByZero, 2.0);
    const uint16_t statusAfter = x87test::Status();
    x87test::ClearFlags();
    EXPECT_EQ(statusAfter, gameStatus);
}

#endif

}  // namespace
