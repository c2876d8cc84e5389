// What every fuzz target shares: reading typed values from the fuzzer's bytes, a check that
// crashes (so libFuzzer keeps the input), and strict fakes that crash on an unexpected call.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A broken promise of the code under test: report it and abort, which libFuzzer records as a crash.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                              \
        }                                                                              \
    } while (0)

namespace fuzz {

// The fakes report an unexpected platform call as a test failure; here it must crash instead.
inline void CrashOnFakeFailure() { GTEST_FLAG_SET(break_on_failure, true); }

// Typed values taken one after another from the input; once it runs out every value is zero.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t left() const { return size_ - at_; }

    template <typename T>
    T Take() {
        T value{};
        const size_t n = sizeof(T) < left() ? sizeof(T) : left();
        std::memcpy(&value, data_ + at_, n);
        at_ += n;
        return value;
    }
    bool Bool() { return (Take<uint8_t>() & 1) != 0; }
    // A number from 0 to count - 1.
    uint32_t Below(uint32_t count) { return count == 0 ? 0 : Take<uint32_t>() % count; }
    // A number from low to high, both included.
    int32_t Between(int32_t low, int32_t high) {
        const uint32_t span = static_cast<uint32_t>(high - low) + 1;
        return static_cast<int32_t>(static_cast<uint32_t>(low) + Below(span));
    }
    // Up to `longest` bytes, the count taken first.
    std::vector<uint8_t> Bytes(size_t longest) {
        size_t n = Below(static_cast<uint32_t>(longest) + 1);
        if (n > left()) n = left();
        std::vector<uint8_t> bytes(data_ + at_, data_ + at_ + n);
        at_ += n;
        return bytes;
    }
    std::string Text(size_t longest) {
        const std::vector<uint8_t> bytes = Bytes(longest);
        return std::string(bytes.begin(), bytes.end());
    }
    // A text that the platform could hand over as a C string: no NUL inside.
    std::string CText(size_t longest) {
        std::string text = Text(longest);
        for (char& c : text) {
            if (c == '\0') c = '?';
        }
        return text;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace fuzz
