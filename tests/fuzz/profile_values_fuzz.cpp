// The profile's number and decimal rules over any text, held to what they promise: the number rule
// is C's automatic-base conversion saturated to 32 bits, and the decimal rule either takes a
// number (the same conversion in base 10) or refuses and leaves the value as it was.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "fuzz_support.h"
#include "profile_values.h"

namespace {

int32_t Saturated(long long value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Exactly the text and its terminator on the heap, so that a read past the end is caught.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const char* begin = text.data();

    const int32_t number = ParseProfileNumber(begin);
    FUZZ_CHECK(number == Saturated(std::strtoll(begin, nullptr, 0)));

    constexpr int32_t kUntouched = 0x5A5A5A5A;
    int32_t decimal = kUntouched;
    const bool scanned = ScanProfileDecimal(begin, &decimal);
    char* end = nullptr;
    const long long reference = std::strtoll(begin, &end, 10);
    FUZZ_CHECK(scanned == (end != begin));
    FUZZ_CHECK(decimal == (scanned ? Saturated(reference) : kUntouched));
    return 0;
}
