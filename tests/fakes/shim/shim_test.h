// Base fixture of the shim's unit tests: fresh records and no fake operations at the start.
#pragma once

#include <gtest/gtest.h>

#include "fake_platform.h"

class ShimTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake::ResetPlatform();
        fake::ResetShimRecords();
    }
    void TearDown() override {
        fake::ResetPlatform();
        fake::ResetShimRecords();
    }
    fake::Platform& fakes() { return fake::platform(); }
};
