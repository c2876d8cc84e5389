// The x87 unit rounds every result to the precision in its control word: extended by default,
// often 24 bits in Direct3D games. Arithmetic that must round as double runs through
// InDoublePrecision, with the game's setting put back afterwards. `compute` must be out of line
// (__attribute__((noipa))) so that no part of it moves across the switch.
#pragma once

#include <cstdint>
#include <type_traits>

template <typename Result, typename... Args>
Result InDoublePrecision(Result (*compute)(Args...), std::type_identity_t<Args>... args) {
#if defined(__i386__) && !defined(__SSE2_MATH__)
    uint16_t gameControl = 0;
    asm volatile("fnstcw %0" : "=m"(gameControl) : : "memory");
    // Precision control 10 (double), rounding control 00 (to nearest).
    const uint16_t doubleControl = static_cast<uint16_t>((gameControl & ~0x0F00u) | 0x0200u);
    asm volatile("fldcw %0" : : "m"(doubleControl) : "memory");
    const Result result = compute(args...);
    asm volatile("fldcw %0" : : "m"(gameControl) : "memory");
    return result;
#else
    return compute(args...);
#endif
}
