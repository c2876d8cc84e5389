// The bodies of a strict fake operation: forward to the test's std::function, or fail the test
// ("unexpected call") and return a zero value when the test did not set one.
#pragma once

#include <gtest/gtest.h>

#define FAKE_CALL_OF(fakes, name, ...)                                  \
    do {                                                                \
        auto& op = (fakes).name;                                        \
        if (!op) {                                                      \
            ADD_FAILURE() << "unexpected platform call: " #name;       \
            return {};                                                  \
        }                                                               \
        return op(__VA_ARGS__);                                         \
    } while (0)

// The same for an operation that returns nothing.
#define FAKE_VOID_CALL_OF(fakes, name, ...)                             \
    do {                                                                \
        auto& op = (fakes).name;                                        \
        if (!op) {                                                      \
            ADD_FAILURE() << "unexpected platform call: " #name;       \
            return;                                                     \
        }                                                               \
        op(__VA_ARGS__);                                                \
    } while (0)
