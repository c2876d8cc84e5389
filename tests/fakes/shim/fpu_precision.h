// Whether this machine's x87 unit rounds division and multiplication to the precision its control
// word sets, as every x86 processor does. QEMU's software emulation does not, so tests of the
// switch to double precision can only be skipped there.
#pragma once

#if defined(__i386__) && !defined(__SSE2_MATH__)
#include <cstdint>

inline constexpr const char* kPrecisionControlIgnored =
    "this x87 unit does not round as its control word says (an emulator)";

// 29 / 800 * 800 worked out with the precision control bits `precision` (0x200: double), kept
// whole: in double it is just below 29, with more bits it comes out at 29.
inline long double ScaledAt(uint16_t precision) {
    static const int32_t value = 29, span = 800;
    uint16_t saved = 0;
    asm volatile("fnstcw %0" : "=m"(saved) : : "memory");
    const uint16_t wanted = static_cast<uint16_t>((saved & ~0x0300u) | precision);
    long double result = 0;
    asm volatile("fldcw %3\n\tfildl %1\n\tfidivl %2\n\tfimull %2\n\tfstpt %0\n\tfldcw %4"
                 : "=m"(result)
                 : "m"(value), "m"(span), "m"(wanted), "m"(saved)
                 : "st", "memory");
    return result;
}

inline bool FpuHonoursPrecisionControl() { return ScaledAt(0x200) < 29.0L; }
#endif
