/*
 * Checks ReadIniValue and WriteIniValue against fake profile functions. A value comes back as
 * stored, or as the default when it is missing. Reads use a 1000-byte buffer, and the count the
 * reader reports is believed only up to 999 characters. An empty value is written as an empty
 * string, never as null, so the key is kept.
 */
#include <cstring>

#include "config_test.h"
#include "profile_file.h"

namespace {

const char kPath[] = "C:\\Lumtrax\\Morvane.ini";

TEST_F(ConfigTest, ReadIniValueReturnsWhatTheReaderStoredOrTheDefault) {
    // The 1500-character value comes back cut to 999 characters: the buffer of 1000 less its
    // terminating NUL.
    fake::Profile profile("[General]\nUseConfig=Gallery\nEmpty=\nLong=" + std::string(1500, 'v') + "\n");
    profile.Install(fakes(), kPath);
    struct Case {
        const char* section;
        const char* key;
        const char* defaultValue;
        std::string expected;
    };
    const Case cases[] = {
        {"General", "UseConfig", "", "Gallery"},
        {"general", "USECONFIG", "", "Gallery"},  // names ignore case
        {"General", "Empty", "dflt", ""},          // present but empty: not the default
        {"General", "Missing", "dflt", "dflt"},
        {"Nowhere", "UseConfig", "dflt", "dflt"},
        {"General", "Long", "", std::string(999, 'v')},
        {"General", "Missing", nullptr, ""},  // no default given
    };
    for (const Case& c : cases) {
        const std::string value = c.defaultValue ? config::ReadIniValue(kPath, c.section, c.key, c.defaultValue)
                                                 : config::ReadIniValue(kPath, c.section, c.key);
        EXPECT_EQ(c.expected, value) << c.section << "/" << c.key;
    }
}

TEST_F(ConfigTest, ReadIniValueTakesTheReportedCountWithABufferOf1000) {
    // Replaces the reader to check the buffer size and to return a count that covers a NUL inside
    // the value.
    fakes().GetPrivateProfileStringA = [](LPCSTR, LPCSTR, LPCSTR, LPSTR buffer, DWORD size, LPCSTR) -> DWORD {
        EXPECT_EQ(1000u, size);
        std::memcpy(buffer, "ab\0cd", 6);
        return 5;  // a NUL inside the value is kept, as counted
    };
    EXPECT_EQ(std::string("ab\0cd", 5), config::ReadIniValue(kPath, "S", "K"));

    fakes().GetPrivateProfileStringA = [](LPCSTR, LPCSTR, LPCSTR, LPSTR buffer, DWORD size, LPCSTR) -> DWORD {
        std::memset(buffer, 'x', size);
        // With a size of 1000, this reader claims 1010 characters, and the result is still capped
        // at 999.
        return size + 10;  // a reader that claims more than the buffer holds is not believed
    };
    EXPECT_EQ(std::string(999, 'x'), config::ReadIniValue(kPath, "S", "K"));
}

TEST_F(ConfigTest, WriteIniValueWritesAnEmptyValueAsAnEmptyKey) {
    std::vector<std::string> calls;
    fakes().WritePrivateProfileStringA = [&](LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) -> BOOL {
        // A null value would delete the key.
        EXPECT_NE(nullptr, value);
        calls.push_back(std::string(file) + "|" + section + "|" + key + "|" + (value ? value : "<null>"));
        // Returning FALSE changes nothing here: WriteIniValue returns nothing, and both calls are
        // still recorded.
        return FALSE;  // a failed write is not reported
    };
    config::WriteIniValue(kPath, "General", "Player1Device", "");
    config::WriteIniValue(kPath, "Game", "Player1AutoReload", "1");
    EXPECT_EQ((std::vector<std::string>{std::string(kPath) + "|General|Player1Device|",
                                        std::string(kPath) + "|Game|Player1AutoReload|1"}),
              calls);
}

}  // namespace
