// The double-precision switch of the x87 unit: the words it sets and gives back, and, on the
// target, arithmetic that divides by zero under the exception masks that such a game leaves.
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

#if defined(__i386__) && !defined(__SSE2_MATH__)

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
