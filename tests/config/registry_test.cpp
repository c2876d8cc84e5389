/*
 * Checks the registry helpers against a fake registry. Key paths are vetted before any open.
 * Stored values become text: REG_SZ as it is, REG_DWORD as &h with eight hex digits, and other
 * types as the default. Enumeration of subkeys and value names stops at the first failure and
 * keeps what it has gathered. Writes, key creation and deletes report their results, with system
 * error text taken from FormatMessageA and trimmed.
 */
#include <cstring>

#include "config_test.h"
#include "registry.h"

using config::GetRegistryValue;

namespace {

const char kKey[] = "SYSTEM\\CurrentControlSet\\Enum\\HID\\VID_1\\1&2";

class RegistryTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        registry.Install(fakes());
    }
    // Runs after each test, so a helper that leaves a key open fails that test.
    void TearDown() override {
        EXPECT_EQ(0, registry.openHandles()) << "a key was left open";
        ConfigTest::TearDown();
    }
    fake::Registry registry;
};

struct PathCase {
    const char* path;
    bool valid;
};

TEST(IsValidKeyPath, AcceptsPathsWithoutOuterOrDoubledBackslashes) {
    // The empty path counts as valid. A backslash at either end, or two in a row, make a path
    // invalid.
    const PathCase cases[] = {
        {"", true},
        {"SYSTEM", true},
        {"SYSTEM\\CurrentControlSet\\Enum", true},
        {"A B\\c d", true},
        {"\\", false},
        {"\\SYSTEM", false},
        {"SYSTEM\\", false},
        {"SYSTEM\\\\Enum", false},
        {"SYSTEM\\Enum\\USB\\", false},
    };
    for (const PathCase& c : cases) EXPECT_EQ(c.valid, config::IsValidKeyPath(c.path)) << '"' << c.path << '"';
}

struct ValueCase {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
    const char* expected;
};

// Copies exactly length bytes, so a length one past the text stores its NUL too.
std::vector<BYTE> Bytes(const char* text, std::size_t length) {
    return std::vector<BYTE>(text, text + length);
}

TEST_F(RegistryTest, GetRegistryValueTurnsStoredDataIntoText) {
    // "Gun" with 3 bytes has no NUL yet reads back whole. {0x78,0x56,0x34,0x12} is read
    // little-endian as 0x12345678 and written in upper-case hex padded to eight digits. No bytes
    // give the default, while a lone NUL gives an empty string. REG_EXPAND_SZ, REG_BINARY and
    // REG_MULTI_SZ give the default.
    const ValueCase cases[] = {
        {"text with its NUL", REG_SZ, Bytes("Wine HID device", 16), "Wine HID device"},
        {"text without a NUL", REG_SZ, Bytes("Gun", 3), "Gun"},
        {"only the NUL", REG_SZ, Bytes("", 1), ""},
        {"no bytes at all", REG_SZ, {}, "dflt"},
        {"spaces kept", REG_SZ, Bytes("  Gun  ", 8), "  Gun  "},
        {"dword 42", REG_DWORD, {0x2A, 0, 0, 0}, "&h0000002A"},
        {"dword with high bytes", REG_DWORD, {0x78, 0x56, 0x34, 0x12}, "&h12345678"},
        {"dword all ones", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}, "&hFFFFFFFF"},
        {"expandable text", REG_EXPAND_SZ, Bytes("%SystemRoot%", 13), "dflt"},
        {"binary", REG_BINARY, {1, 2, 3}, "dflt"},
        {"multi text", REG_MULTI_SZ, Bytes("a\0b\0", 5), "dflt"},
        {"1024 bytes fit", REG_SZ, std::vector<BYTE>(1024, 'x'), nullptr},
        {"1025 bytes do not", REG_SZ, std::vector<BYTE>(1025, 'x'), "dflt"},
    };
    for (const ValueCase& c : cases) {
        registry.SetValue(kKey, "Value", c.type, c.data);
        // A null expected text marks the 1024-byte case, whose text is 1024 x's. The 1025 bytes of
        // the next case overflow the 1024-byte buffer and give the default.
        const std::string expected = c.expected ? c.expected : std::string(1024, 'x');
        EXPECT_EQ(expected, GetRegistryValue(HKEY_LOCAL_MACHINE, kKey, "Value", "dflt")) << c.name;
    }
}

TEST_F(RegistryTest, GetRegistryValueFallsBackToTheDefault) {
    registry.SetText(kKey, "DeviceDesc", "Gun");
    EXPECT_EQ("dflt", GetRegistryValue(HKEY_LOCAL_MACHINE, kKey, "Missing", "dflt"));
    EXPECT_EQ("", GetRegistryValue(HKEY_LOCAL_MACHINE, kKey, "Missing"));
    // A key that does not exist gives the default, just as a missing value does.
    EXPECT_EQ("dflt", GetRegistryValue(HKEY_LOCAL_MACHINE, "SYSTEM\\NoSuchKey", "DeviceDesc", "dflt"));
    // Value names, like key paths, are found without regard to case.
    EXPECT_EQ("Gun", GetRegistryValue(HKEY_LOCAL_MACHINE, "system\\currentcontrolset\\enum\\hid\\vid_1\\1&2",
                                      "devicedesc", "dflt"));

    // An invalid path is never handed to the registry.
    registry.opened.clear();
    // A trailing or doubled backslash fails IsValidKeyPath, so nothing reaches the fake's list of
    // opened keys.
    EXPECT_EQ("dflt", GetRegistryValue(HKEY_LOCAL_MACHINE, std::string(kKey) + "\\", "DeviceDesc", "dflt"));
    EXPECT_EQ("dflt", GetRegistryValue(HKEY_LOCAL_MACHINE, "SYSTEM\\\\Enum", "DeviceDesc", "dflt"));
    EXPECT_TRUE(registry.opened.empty());
}

TEST_F(RegistryTest, GetRegistryValueAsksForQueryAccessAndABufferOf1024Bytes) {
    // Wraps the fake's functions to check their arguments, then passes each call on so that the
    // value is still found.
    auto open = fakes().RegOpenKeyExA;
    fakes().RegOpenKeyExA = [&](HKEY root, LPCSTR path, DWORD options, REGSAM access, PHKEY key) {
        EXPECT_EQ(HKEY_LOCAL_MACHINE, root);
        EXPECT_EQ(static_cast<REGSAM>(KEY_QUERY_VALUE), access);
        return open(root, path, options, access, key);
    };
    auto query = fakes().RegQueryValueExA;
    fakes().RegQueryValueExA = [&](HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                   LPDWORD size) {
        EXPECT_EQ(1024u, *size);
        return query(key, name, reserved, type, data, size);
    };
    registry.SetText(kKey, "DeviceDesc", "Gun");
    EXPECT_EQ("Gun", GetRegistryValue(HKEY_LOCAL_MACHINE, kKey, "DeviceDesc"));
}

TEST_F(RegistryTest, GetRegistrySubkeysListsDirectSubkeysInRegistryOrder) {
    registry.AddKey("SYSTEM\\Enum\\USB\\VID_1\\Zeta");
    registry.AddKey("SYSTEM\\Enum\\USB\\VID_1\\Alpha\\Child");
    registry.AddKey("SYSTEM\\Enum\\USB\\VID_1\\ Padded ");
    // Direct subkeys come back in registry order, not sorted, and " Padded " loses its outer
    // spaces. Alpha's Child is not listed, and a key with no subkeys or a key that does not exist
    // gives an empty list.
    EXPECT_EQ((std::vector<std::string>{"Zeta", "Alpha", "Padded"}),
              config::GetRegistrySubkeys(HKEY_LOCAL_MACHINE, "SYSTEM\\Enum\\USB\\VID_1"));
    EXPECT_TRUE(config::GetRegistrySubkeys(HKEY_LOCAL_MACHINE, "SYSTEM\\Enum\\USB\\VID_1\\Zeta").empty());
    EXPECT_TRUE(config::GetRegistrySubkeys(HKEY_LOCAL_MACHINE, "SYSTEM\\Enum\\USB\\VID_2").empty());

    registry.opened.clear();
    // An invalid path gives an empty list without opening anything.
    EXPECT_TRUE(config::GetRegistrySubkeys(HKEY_LOCAL_MACHINE, "SYSTEM\\Enum\\USB\\").empty());
    EXPECT_TRUE(registry.opened.empty());
}

TEST_F(RegistryTest, GetRegistrySubkeysKeepsWhatItGatheredWhenEnumerationFails) {
    registry.AddKey("SYSTEM\\K\\One");
    registry.AddKey("SYSTEM\\K\\Two");
    registry.AddKey("SYSTEM\\K\\Three");
    auto enumerate = fakes().RegEnumKeyA;
    fakes().RegEnumKeyA = [&](HKEY key, DWORD index, LPSTR name, DWORD size) -> LONG {
        EXPECT_EQ(1024u, size);
        // Index 2 fails with ERROR_ACCESS_DENIED, so Three is never read and the first two names
        // are kept.
        return index == 2 ? ERROR_ACCESS_DENIED : enumerate(key, index, name, size);
    };
    EXPECT_EQ((std::vector<std::string>{"One", "Two"}), config::GetRegistrySubkeys(HKEY_LOCAL_MACHINE, "SYSTEM\\K"));
}

TEST_F(RegistryTest, GetRegistryValueNamesStopsAtDataThatDoesNotFit) {
    registry.SetText("SOFTWARE\\K", "First", "1");
    registry.SetValue("SOFTWARE\\K", "Second", REG_DWORD, {2, 0, 0, 0});
    // 1025 bytes exceed the 1024-byte data buffer, so enumeration stops at Huge and never reaches
    // After.
    registry.SetValue("SOFTWARE\\K", "Huge", REG_BINARY, std::vector<BYTE>(1025, 0));
    registry.SetText("SOFTWARE\\K", "After", "4");
    EXPECT_EQ((std::vector<std::string>{"First", "Second"}),
              config::GetRegistryValueNames(HKEY_LOCAL_MACHINE, "SOFTWARE\\K"));
    EXPECT_TRUE(config::GetRegistryValueNames(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing").empty());
}

TEST_F(RegistryTest, SetRegistryValueCreatesTheKeyAndStoresTextOrNumber) {
    config::SetRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Lumtrax\\Test", "Name", "Gun", REG_SZ);
    config::SetRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Lumtrax\\Test", "Count", "42", REG_DWORD);
    config::SetRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Lumtrax\\Test", "Mask", "&hFF00FF00", REG_DWORD);
    config::SetRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Lumtrax\\Test", "Minus", "-1", REG_DWORD);
    config::SetRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Lumtrax\\Test", "Blob", "abc", REG_BINARY);
    config::SetRegistryValue(HKEY_LOCAL_MACHINE, "SOFTWARE\\Lumtrax\\Test", "Bad", "4x", REG_DWORD);

    const std::string key = "SOFTWARE\\Lumtrax\\Test";
    // ASSERT here so that the dereferences below cannot hit a null pointer.
    ASSERT_NE(nullptr, registry.FindValue(key, "Name"));
    EXPECT_EQ(Bytes("Gun", 4), registry.FindValue(key, "Name")->data);  // the NUL is stored and counted
    EXPECT_EQ((std::vector<BYTE>{42, 0, 0, 0}), registry.FindValue(key, "Count")->data);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), registry.FindValue(key, "Count")->type);
    // "&hFF00FF00" is read as hex, and "-1" is stored as all ones.
    EXPECT_EQ("&hFF00FF00", GetRegistryValue(HKEY_LOCAL_MACHINE, key, "Mask"));
    EXPECT_EQ("&hFFFFFFFF", GetRegistryValue(HKEY_LOCAL_MACHINE, key, "Minus"));
    // Nothing is stored for REG_BINARY, nor for REG_DWORD text that does not parse, such as "4x".
    EXPECT_EQ(nullptr, registry.FindValue(key, "Blob"));
    EXPECT_EQ(nullptr, registry.FindValue(key, "Bad"));
}

TEST_F(RegistryTest, WriteRegistryDataReportsWhatItDid) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(ERROR_SUCCESS, fakes().RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\W", 0, nullptr, 0, 0, nullptr,
                                                     &key, &disposition));
    // An empty string is stored as its single NUL, as checked below.
    EXPECT_EQ(ERROR_SUCCESS, config::WriteRegistryData(key, "Text", REG_SZ, ""));
    // An unsupported type returns 0 and stores nothing.
    EXPECT_EQ(0, config::WriteRegistryData(key, "Other", REG_MULTI_SZ, "a"));
    EXPECT_EQ(87, config::WriteRegistryData(key, "Bad", REG_DWORD, "ten"));
    // 4294967296 is 2^32, one past the largest DWORD, so it fails with 87, just as "ten" does.
    EXPECT_EQ(87, config::WriteRegistryData(key, "TooBig", REG_DWORD, "4294967296"));
    fakes().RegCloseKey(key);
    EXPECT_EQ(Bytes("", 1), registry.FindValue("SOFTWARE\\W", "Text")->data);
    EXPECT_EQ(nullptr, registry.FindValue("SOFTWARE\\W", "Other"));
}

TEST_F(RegistryTest, CreateRegistryKeyAsksForTheSixAccessRights) {
    auto create = fakes().RegCreateKeyExA;
    fakes().RegCreateKeyExA = [&](HKEY root, LPCSTR path, DWORD reserved, LPSTR className, DWORD options,
                                  REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY key, LPDWORD disposition) {
        EXPECT_EQ(nullptr, className);
        EXPECT_EQ(static_cast<DWORD>(REG_OPTION_NON_VOLATILE), options);
        // Exactly 0x3F is asked for, with no class name, no security attributes and the
        // non-volatile option.
        EXPECT_EQ(static_cast<REGSAM>(0x3F), access);
        EXPECT_EQ(nullptr, security);
        return create(root, path, reserved, className, options, access, security, key, disposition);
    };
    config::CreateRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\A\\B");
    EXPECT_TRUE(registry.HasKey("SOFTWARE\\A\\B"));
}

TEST_F(RegistryTest, DeletesReportTheFailureWithTheSystemsText) {
    fakes().FormatMessageA = [](DWORD flags, LPCVOID source, DWORD id, DWORD language, LPSTR buffer, DWORD size,
                                va_list* arguments) -> DWORD {
        // Checks how the text is asked for: from the system, with inserts ignored, language 0 and
        // a 255-byte buffer.
        EXPECT_EQ(static_cast<DWORD>(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS), flags);
        EXPECT_EQ(0u, language);
        EXPECT_EQ(255u, size);
        const char* text = id == ERROR_FILE_NOT_FOUND ? "File not found.\r\n" : "Access denied.\r\n";
        std::strcpy(buffer, text);
        return static_cast<DWORD>(std::strlen(text));
    };
    registry.AddKey("SOFTWARE\\D\\Child");
    registry.SetText("SOFTWARE\\D\\Child", "V", "x");

    auto missing = config::DeleteRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Nothing");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, missing->Number);
    EXPECT_EQ("File not found.\r\n", missing->Description);

    // In the fake, a key that still has a subkey cannot be deleted and gives ERROR_ACCESS_DENIED.
    auto parent = config::DeleteRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\D");
    ASSERT_TRUE(parent.has_value());
    EXPECT_EQ(ERROR_ACCESS_DENIED, parent->Number);

    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, fakes().RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\D\\Child", 0, 0, &key));
    // The first delete succeeds and returns no error; deleting the same value again gives
    // ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(config::DeleteRegistryValue(key, "V").has_value());
    auto again = config::DeleteRegistryValue(key, "V");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, again->Number);
    fakes().RegCloseKey(key);

    // Child has no subkeys, so it is deleted.
    EXPECT_FALSE(config::DeleteRegistryKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\D\\Child").has_value());
    EXPECT_FALSE(registry.HasKey("SOFTWARE\\D\\Child"));
}

TEST_F(ConfigTest, GetApiErrorTextTrimsSpacesButKeepsTheLineBreak) {
    struct Case {
        const char* stored;
        DWORD result;
        const char* expected;
    };
    // Leading and trailing spaces are removed, but a trailing \r\n is kept. A result of 0 gives an
    // empty string.
    const Case cases[] = {
        {"  The system cannot find the file specified.\r\n", 46, "The system cannot find the file specified.\r\n"},
        {"Padded message   ", 17, "Padded message"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        // Captures c by reference, which holds because GetApiErrorText is called within the same
        // iteration.
        fakes().FormatMessageA = [&](DWORD, LPCVOID, DWORD, DWORD, LPSTR buffer, DWORD, va_list*) -> DWORD {
            if (c.result != 0) std::strcpy(buffer, c.stored);  // no message: the buffer is not touched
            return c.result;
        };
        EXPECT_EQ(c.expected, config::GetApiErrorText(2)) << c.stored;
    }
}

}  // namespace
