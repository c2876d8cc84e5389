// Whether this machine's x87 unit rounds to the precision its control word sets, whichever way
// the word was set, as every x86 processor does. QEMU's software emulation does not always follow
// a change of the word, so tests of the switch to double precision can only be skipped there.
#pragma once

#if defined(__i386__) && !defined(__SSE2_MATH__)
#include <cstdint>

inline constexpr const char* kPrecisionControlIgnored =
    "this x87 unit does not round as its control word says (an emulator)";

// 1 + 2^-30 computed with the precision control bits `precision` (0x000 24 bits, 0x200 53, 0x300 64).
inline long double OnePlusTinyAt(uint16_t precision) {
    static const double tiny = 0x1p-30;
    uint16_t saved = 0;
    asm volatile("fnstcw %0" : "=m"(saved) : : "memory");
    const uint16_t wanted = static_cast<uint16_t>((saved & ~0x0300u) | precision);
    long double sum = 0;
    asm volatile("fldcw %2\n\tfld1\n\tfaddl %1\n\tfstpt %0\n\tfldcw %3"
                 : "=m"(sum)
                 : "m"(tiny), "m"(wanted), "m"(saved)
                 : "st", "memory");
    return sum;
}

inline bool FpuHonoursPrecisionControl() {
    return OnePlusTinyAt(0x000) == 1.0L && OnePlusTinyAt(0x200) != 1.0L && OnePlusTinyAt(0x300) != 1.0L &&
           OnePlusTinyAt(0x000) == 1.0L;
}
#endif
