// The x87 unit rounds every result to the precision in its control word: extended by default,
// often 24 bits in Direct3D games. Arithmetic that must round as double runs through
// InDoublePrecision, with the game's setting put back afterwards. `compute` must be out of line
// (__attribute__((noipa))) so that no part of it moves across the switch, and must leave the
// register stack empty (it returns no floating-point value in a register).
//
// Some games unmask x87 exceptions (a division by zero then traps). Inside the switch all six are
// masked, so the arithmetic gives its infinity or not-a-number instead; what it raised is dropped
// before the game's control word comes back, and the game's own exception flags are restored as
// they were, so that nothing is left pending for the game's next instruction.
#pragma once

#include <cstdint>
#include <type_traits>

namespace x87 {

// Control word: exception masks (bits 0-5), precision control (bits 8-9), rounding (bits 10-11).
constexpr uint16_t kAllExceptionsMasked = 0x003F;
constexpr uint16_t kPrecisionAndRounding = 0x0F00;
constexpr uint16_t kDoubleToNearest = 0x0200;
// Status word: the stack top (bits 11-13) belongs to the register stack; every other bit (the
// exception flags, stack fault, error summary, busy, condition codes) is the game's.
constexpr uint16_t kStackTop = 0x3800;

// The control word inside the switch: double precision, round to nearest, every exception masked;
// the game's other bits (infinity control) kept.
constexpr uint16_t DoublePrecisionControl(uint16_t gameControl) {
    return static_cast<uint16_t>((gameControl & ~kPrecisionAndRounding) | kDoubleToNearest |
                                 kAllExceptionsMasked);
}

// The status word to leave behind: the game's, with the stack top as the unit has it now.
constexpr uint16_t StatusAfterSwitch(uint16_t gameStatus, uint16_t currentStatus) {
    return static_cast<uint16_t>((currentStatus & kStackTop) | (gameStatus & ~kStackTop));
}

// The unit's environment as FNSTENV stores it in 32-bit protected mode (and in 64-bit mode, where
// the host's tests run the switch too).
struct Environment {
    uint32_t control;  // low 16 bits
    uint32_t status;   // low 16 bits
    uint32_t rest[5];  // tag word, instruction and operand pointers
};
static_assert(sizeof(Environment) == 28);

}  // namespace x87

template <typename Result, typename... Args>
Result InDoublePrecision(Result (*compute)(Args...), std::type_identity_t<Args>... args) {
    static_assert(!std::is_floating_point_v<Result>,
                  "a floating-point result would be on the register stack when it is restored");
#if (defined(__i386__) || defined(__x86_64__)) && !defined(__SSE2_MATH__)
    uint16_t gameControl = 0;
    uint16_t gameStatus = 0;
    asm volatile("fnstcw %0" : "=m"(gameControl) : : "memory");
    asm volatile("fnstsw %0" : "=m"(gameStatus) : : "memory");
    // Nothing of the game's may be pending while the arithmetic runs; its flags come back below.
    asm volatile("fnclex" : : : "memory");
    const uint16_t doubleControl = x87::DoublePrecisionControl(gameControl);
    asm volatile("fldcw %0" : : "m"(doubleControl) : "memory");
    const Result result = compute(args...);
    // Control and status go back together, so no flag raised inside is pending under the game's
    // masks, not even for one instruction.
    x87::Environment environment;
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment.control = (environment.control & 0xFFFF0000u) | gameControl;
    environment.status = (environment.status & 0xFFFF0000u) |
                         x87::StatusAfterSwitch(gameStatus, static_cast<uint16_t>(environment.status));
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
    return result;
#else
    return compute(args...);
#endif
}
