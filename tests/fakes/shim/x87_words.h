// The x87 unit's control and status words, read and set directly, for tests that play a game which
// left the unit in some state: on the target, and on an x86-64 host in code built for x87 math.
#pragma once

#include <cstdint>

#if (defined(__i386__) || defined(__x86_64__)) && !defined(__SSE2_MATH__)
namespace x87test {

// Status word flags and control word masks share their bit positions.
constexpr uint16_t kInvalid = 0x01;
constexpr uint16_t kZeroDivide = 0x04;
constexpr uint16_t kPrecision = 0x20;
constexpr uint16_t kExceptionBits = 0x3F;
constexpr uint16_t kPrecisionControl = 0x0300;
constexpr uint16_t kSingle = 0x0000;

inline uint16_t Control() {
    uint16_t control = 0;
    asm volatile("fnstcw %0" : "=m"(control) : : "memory");
    return control;
}
inline uint16_t Status() {
    uint16_t status = 0;
    asm volatile("fnstsw %0" : "=m"(status) : : "memory");
    return status;
}
// Clears the exception flags first, so that unmasking leaves nothing pending.
inline void SetControl(uint16_t control) {
    asm volatile("fnclex\n\tfldcw %0" : : "m"(control) : "memory");
}
inline void ClearFlags() { asm volatile("fnclex" : : : "memory"); }

}  // namespace x87test
#endif
