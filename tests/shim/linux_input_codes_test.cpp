// The trigger and reload codes of a Linux gun as the profile gives them: a kernel name in any case,
// or a number; anything else is no code.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "linux_input_codes.h"

namespace {

TEST(LinuxInputCodesTest, NamesAndNumbersGiveTheirCodes) {
    const struct {
        const char* text;
        bool known;
        uint16_t code;
    } cases[] = {
        {"BTN_LEFT", true, 0x110},
        {"BTN_RIGHT", true, 0x111},
        {"btn_trigger", true, 0x120},
        {"Btn_Thumb", true, 0x121},
        {"BTN_THUMB2", true, 0x122},
        {"BTN_TOP", true, 0x123},
        {"BTN_SOUTH", true, 0x130},
        {"BTN_A", true, 0x130},
        {"BTN_SIDE", true, 0x113},
        {"BTN_EXTRA", true, 0x114},
        {"KEY_SPACE", true, 57},
        {"KEY_F12", true, 88},
        {"272", true, 0x110},
        {"0x121", true, 0x121},
        {"0X13b", true, 0x13B},
        {"0289", true, 289},  // decimal, not octal
        {"767", true, 0x2FF},
        // Not codes: unknown names, nothing, 0 (KEY_RESERVED), past KEY_MAX, numbers with more.
        {"BTN_FOO", false, 0},
        {"BTN_LEFTX", false, 0},
        {"BTN_", false, 0},
        {"", false, 0},
        {"0", false, 0},
        {"768", false, 0},
        {"0x300", false, 0},
        {"0x", false, 0},
        {"12abc", false, 0},
        {"-1", false, 0},
        {"99999999999", false, 0},
        {"0xFFFFFFFFFFFF", false, 0},
        {" BTN_LEFT", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        uint16_t code = 0xBEEF;
        EXPECT_EQ(ParseLinuxKeyCode(c.text, &code), c.known);
        EXPECT_EQ(code, c.known ? c.code : 0xBEEF) << "untouched when unknown";
    }
    uint16_t code = 0;
    EXPECT_FALSE(ParseLinuxKeyCode(nullptr, &code));
}

// A code's name is its usual one, where the kernel has several; each name read back gives the code.
TEST(LinuxInputCodesTest, ACodeIsNamedByItsUsualName) {
    const struct {
        uint16_t code;
        const char* name;
    } cases[] = {
        {0x110, "BTN_LEFT"}, {0x120, "BTN_TRIGGER"}, {0x121, "BTN_THUMB"},
        {0x130, "BTN_SOUTH"}, {0x100, "BTN_0"},      {57, "KEY_SPACE"},
        {0x2C0, nullptr},     {0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const char* name = LinuxKeyCodeName(c.code);
        if (c.name == nullptr) {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name);
        uint16_t back = 0;
        EXPECT_TRUE(ParseLinuxKeyCode(name, &back));
        EXPECT_EQ(back, c.code);
    }
}

}  // namespace
