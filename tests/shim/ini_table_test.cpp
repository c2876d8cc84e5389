// One table of profile-file cases. On the host it runs against the test reader and writer
// (hostini); in the Windows build it runs against kernel32's own functions under Wine. Both must
// give the answers written here, so the host fakes answer as the platform does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
namespace ini {
using ::GetPrivateProfileSectionNamesA;
using ::GetPrivateProfileStringA;
using ::WritePrivateProfileStringA;
}  // namespace ini
// The process id goes into each case's file name, so two test processes running at once never
// share a file.
static unsigned long ProcessId() { return GetCurrentProcessId(); }
// Appended by TempFolder when the temp folder lacks a trailing separator, and used to build the
// path inside the never-created folder of the missing-folder case.
static const char kSeparator = '\\';
#else
#include <unistd.h>

#include "ini_file.h"
namespace ini = hostini;
static unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }
static const char kSeparator = '/';
#endif

namespace {

using namespace std::string_view_literals;

// Picks what a step does and how it is checked. kGet and kNames compare both the returned count
// and the buffer bytes. kWrite compares the returned BOOL. kFileIs reads the file back and
// compares its bytes. kNoFile only checks that opening the file fails.
enum class Op {
    kGet,     // GetPrivateProfileStringA(section, key, text as default, buffer of size)
    kNames,   // GetPrivateProfileSectionNamesA(buffer of size)
    kWrite,   // WritePrivateProfileStringA(section, key, text as value)
    kFileIs,  // the file holds exactly text
    kNoFile,  // the file does not exist
};

// The meaning of each field depends on op. text is the default for kGet, the value for kWrite and
// the expected content for kFileIs. size is the buffer length handed to the call. result holds the
// DWORD count, or the BOOL of a write cast to DWORD.
struct Step {
    Op op;
    const char* section = nullptr;
    const char* key = nullptr;
    const char* text = nullptr;
    DWORD size = 0;
    std::string_view written = {};  // the bytes the call stores; the rest of the buffer is untouched
    DWORD result = 0;
};

// fallback may be null; the platform then behaves as for an empty default (see the missing-key
// case).
Step Get(const char* section, const char* key, const char* fallback, DWORD size,
         std::string_view written, DWORD result) {
    return {Op::kGet, section, key, fallback, size, written, result};
}
// Section names take no section, key or default, so those are left null.
Step Names(DWORD size, std::string_view written, DWORD result) {
    return {Op::kNames, nullptr, nullptr, nullptr, size, written, result};
}
// The BOOL is stored widened to DWORD and cast back to BOOL when the test compares it.
Step Write(const char* section, const char* key, const char* value, BOOL result) {
    return {Op::kWrite, section, key, value, 0, {}, static_cast<DWORD>(result)};
}
// written stays empty, so kFileIs compares against text whenever text is set.
Step FileIs(const char* text) { return {Op::kFileIs, nullptr, nullptr, text}; }
// The file holds exactly these bytes (zero bytes among them).
Step FileBytes(std::string_view bytes) { return {Op::kFileIs, nullptr, nullptr, nullptr, 0, bytes}; }
// The remaining fields keep their defaults; kNoFile looks only at the path.
Step NoFile() { return {Op::kNoFile}; }

// When file is set it is written as the initial content. Otherwise encoded is written if it is
// non-empty. When both are empty, no file exists at the start.
struct IniCase {
    const char* name;
    const char* file;  // initial content; null: no file
    std::vector<Step> steps;
    // The case path then goes through a subfolder that is never created, so opening or writing the
    // file there fails.
    bool missingFolder = false;  // the file's folder does not exist
    std::string_view encoded = {};  // initial content as bytes, where file is null (UTF-16)
};

// Gives gtest only the case name when it prints a parameter, instead of the raw bytes of steps and
// file.
void PrintTo(const IniCase& c, std::ostream* out) { *out << c.name; }

// A leading blank line, a key and value with surrounding spaces, blank lines and a comment. A
// write that changes nothing must leave all of these byte for byte. A write that does change
// something drops the blank lines and spaces, as the expected FileIs texts show.
const char kUnchangedFile[] =
    "\r\n[A]\r\n  k = v \r\n\r\n; c\r\nk2=2\r\n\r\n[B]\r\nx=1\r\n";

// ASCII text as UTF-16 with its byte order mark.
std::string Utf16(std::string_view text, bool littleEndian) {
    // The byte order mark is FF FE for little-endian and FE FF for big-endian.
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    // Each character becomes two bytes with a zero byte beside it: 'G' gives 47 00 in
    // little-endian and 00 47 in big-endian.
    for (char c : text) {
        bytes += littleEndian ? c : '\0';
        bytes += littleEndian ? '\0' : c;
    }
    return bytes;
}
// These bytes contain zeros, so they must reach the file through IniCase::encoded; a const char*
// file would stop at the first zero.
const std::string kUtf16Le = Utf16("[General]\r\nUseConfig=G\r\n", true);
// The expected bytes after writing MultiGun=raw: the platform writes UTF-16LE back with its mark.
const std::string kUtf16LeWritten = Utf16("[General]\r\nUseConfig=G\r\nMultiGun=raw\r\n", true);
const std::string kUtf16Be = Utf16("[General]\r\nUseConfig=G\r\n", false);

// Each case gets a file of its own. Its steps run in order on that one file, so a write is seen by
// every later step of the same case.
const IniCase kCases[] = {
    {"names_match_in_any_case",
     "[General]\r\nUseConfig=Gallery\r\n[Gallery]\r\nWindowClass=LumtraxGallery\r\n",
     {Get("general", "useconfig", "x", 100, "Gallery\0"sv, 7),
      Get("GALLERY", "WINDOWCLASS", "", 100, "LumtraxGallery\0"sv, 14)}},
    {"missing_key_or_section_gives_the_default_an_empty_value_does_not",
     "[General]\r\nEmpty=\r\n",
     {Get("General", "Missing", "dflt", 100, "dflt\0"sv, 4),
      Get("Nowhere", "Key", "dflt", 100, "dflt\0"sv, 4),
      Get("General", "Empty", "dflt", 100, "\0"sv, 0),
      Get("General", "Missing", "", 100, "\0"sv, 0),
      Get("General", "Missing", nullptr, 100, "\0"sv, 0)}},
    {"missing_file_gives_the_default_and_no_sections",
     nullptr,
     {Get("General", "UseConfig", "", 100, "\0"sv, 0),
      Get("General", "MultiGun", "switch", 100, "switch\0"sv, 6),
      Get("General", nullptr, "D", 10, "D\0"sv, 1),
      Names(100, "\0"sv, 0),
      NoFile()}},
    {"value_is_cut_to_the_buffer_less_one",
     "[S]\r\nk=abcdef\r\n",
     {Get("S", "k", "D", 7, "abcdef\0"sv, 6),
      Get("S", "k", "D", 6, "abcde\0"sv, 5),
      Get("S", "k", "D", 4, "abc\0"sv, 3),
      Get("S", "k", "D", 1, "\0"sv, 0),
      Get("S", "k", "D", 0, ""sv, 0),
      Get("S", "missing", "abcdef", 3, "ab\0"sv, 2)}},
    {"blanks_around_names_and_values_do_not_count_any_line_end_serves",
     "  [ Spaced ]  \n\tTab\t=\tt\t\r\n  Key  =  v  \rx = a=b\n",
     {Get("Spaced", "tab", "D", 10, "t\0"sv, 1),
      Get(" spaced ", " key ", "D", 10, "v\0"sv, 1),
      Get("Spaced", "x", "D", 10, "a=b\0"sv, 3)}},
    {"first_section_and_first_key_of_a_name_win_a_line_without_equals_has_no_value",
     "[S]\r\nk=1\r\nk=2\r\nNoEq\r\n; k3=3\r\n[s]\r\nj=3\r\n",
     {Get("S", "k", "D", 10, "1\0"sv, 1),
      Get("S", "j", "D", 10, "D\0"sv, 1),
      Get("S", "NoEq", "D", 10, "D\0"sv, 1),
      Get("S", nullptr, "D", 100, "k\0k\0\0"sv, 4)}},
    {"quotes_around_a_value_and_trailing_spaces_of_the_default_fall_away",
     "[S]\r\nq1=\"abc\"\r\nq2='abc'\r\nq3=\"abc'\r\nq4=\"\r\n",
     {Get("S", "q1", "D", 100, "abc\0"sv, 3),
      Get("S", "q2", "D", 100, "abc\0"sv, 3),
      Get("S", "q3", "D", 100, "\"abc'\0"sv, 5),
      Get("S", "q4", "D", 100, "\"\0"sv, 1),
      Get("S", "missing", "abc  ", 100, "abc\0"sv, 3),
      Get("S", "missing", "\"dq\"", 100, "dq\0"sv, 2),
      // The platform drops the closing quote after cutting: a quoted value that only just
      // fits loses its last character.
      Get("S", "q1", "D", 4, "ab\0"sv, 2)}},
    {"section_and_key_lists_end_in_two_zeros_and_count_all_but_the_last",
     "[AB]\r\nk1=1\r\nkey2=2\r\n[CDE]\r\n[F]\r\n",
     {Names(100, "AB\0CDE\0F\0\0"sv, 9),
      Names(11, "AB\0CDE\0F\0\0"sv, 9),
      Names(10, "AB\0CDE\0F\0"sv, 8),
      Names(9, "AB\0CDE\0\0"sv, 7),
      Names(5, "AB\0\0"sv, 3),
      Names(3, "A\0"sv, 1),
      Names(2, "\0"sv, 0),
      Names(1, "\0"sv, 0),
      Names(0, ""sv, 0),
      Get(nullptr, nullptr, "D", 5, "AB\0\0"sv, 3),
      Get("AB", nullptr, "D", 100, "k1\0key2\0\0"sv, 8),
      Get("AB", nullptr, "D", 9, "k1\0key2\0"sv, 7),
      Get("AB", nullptr, "D", 3, "k\0"sv, 1),
      Get("AB", nullptr, "D", 2, "D\0"sv, 1),
      Get("CDE", nullptr, "D", 100, "D\0"sv, 1)}},
    {"section_names_keep_their_case_and_an_empty_name_is_not_listed",
     "[General]\r\nA=1\r\n[general]\r\nB=2\r\n[]\r\nC=3\r\n",
     {Names(100, "General\0general\0\0"sv, 16),
      Get("General", "B", "D", 10, "D\0"sv, 1)}},
    {"write_replaces_a_value_and_keeps_the_other_lines",
     "; note\r\n[General]\r\nUseConfig=Old\r\nMultiGun=switch\r\n[Gallery]\r\nPlayer1HideGunSight=1\r\n",
     {Write("general", "useconfig", "Gallery", TRUE),
      FileIs("; note\r\n[General]\r\nUseConfig=Gallery\r\nMultiGun=switch\r\n[Gallery]\r\n"
             "Player1HideGunSight=1\r\n"),
      Get("General", "UseConfig", "", 100, "Gallery\0"sv, 7)}},
    {"write_adds_a_key_to_its_section_and_a_section_to_the_end",
     "[General]\r\nUseConfig=G\r\n[G]\r\nA=1\r\n",
     {Write("General", "MultiGun", "raw", TRUE),
      Write("G", "Player2AutoReload", "0", TRUE),
      Write("New", "K", "v", TRUE),
      FileIs("[General]\r\nUseConfig=G\r\nMultiGun=raw\r\n[G]\r\nA=1\r\nPlayer2AutoReload=0\r\n"
             "[New]\r\nK=v\r\n"),
      Names(100, "General\0G\0New\0\0"sv, 14)}},
    {"write_creates_the_file",
     nullptr,
     {Write("General", "UseConfig", "G", TRUE),
      FileIs("[General]\r\nUseConfig=G\r\n"),
      Get("General", "UseConfig", "", 100, "G\0"sv, 1)}},
    {"write_of_an_empty_value_keeps_the_key",
     "[General]\r\nPlayer1Device=abc\r\n",
     {Write("General", "Player1Device", "", TRUE),
      Write("General", "Player2Device", "", TRUE),
      FileIs("[General]\r\nPlayer1Device=\r\nPlayer2Device=\r\n"),
      Get("General", "Player1Device", "D", 100, "\0"sv, 0)}},
    {"write_that_changes_nothing_leaves_the_file_one_that_does_rewrites_it",
     kUnchangedFile,
     {Write("A", "k", "v", TRUE),
      FileIs(kUnchangedFile),
      Write("A", "k2", "3", TRUE),
      FileIs("[A]\r\nk=v\r\n; c\r\nk2=3\r\n[B]\r\nx=1\r\n"),
      Write("B", "x", "  y", TRUE),
      FileIs("[A]\r\nk=v\r\n; c\r\nk2=3\r\n[B]\r\nx=y\r\n")}},
    {"null_value_deletes_the_key_null_key_the_section",
     "[A]\r\nk=1\r\nj=2\r\n[B]\r\nx=1\r\n",
     {Write("A", "k", nullptr, TRUE),
      Write("b", nullptr, nullptr, TRUE),
      FileIs("[A]\r\nj=2\r\n"),
      Write("A", "missing", nullptr, TRUE),
      FileIs("[A]\r\nj=2\r\n")}},
    {"deleting_from_a_missing_file_creates_none", nullptr, {Write("A", "k", nullptr, TRUE), NoFile()}},
    {"write_into_a_missing_folder_fails",
     nullptr,
     {Write("General", "UseConfig", "G", FALSE), NoFile()},
     true},
    // A byte order mark says how the file is written; the platform reads it so, and writes back
    // in the same encoding.
    {"utf8_with_its_mark_is_read_and_keeps_the_mark",
     "\xEF\xBB\xBF[General]\r\nUseConfig=G\r\n",
     {Get("General", "UseConfig", "D", 100, "G\0"sv, 1),
      Names(100, "General\0\0"sv, 8),
      Write("General", "MultiGun", "raw", TRUE),
      FileIs("\xEF\xBB\xBF[General]\r\nUseConfig=G\r\nMultiGun=raw\r\n")}},
    {"utf16_little_endian_with_its_mark_is_read_and_written_so",
     nullptr,
     {Get("General", "UseConfig", "D", 100, "G\0"sv, 1),
      Names(100, "General\0\0"sv, 8),
      Write("General", "MultiGun", "raw", TRUE),
      FileBytes(kUtf16LeWritten)},
     false,
     kUtf16Le},
    {"utf16_big_endian_with_its_mark_is_read",
     nullptr,
     {Get("General", "UseConfig", "D", 100, "G\0"sv, 1), Names(100, "General\0\0"sv, 8)},
     false,
     kUtf16Be},
};

// TempDir may end without a separator, so one is added. An empty result becomes the separator
// alone, which is the root folder.
std::string TempFolder() {
    std::string folder = ::testing::TempDir();
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) folder += kSeparator;
    return folder;
}

// Appends to *bytes rather than replacing them, so callers pass an empty string. It returns false
// only when the file cannot be opened; a read error ends the loop just as end of file does.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char chunk[1024];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->append(chunk, got);
    std::fclose(file);
    return true;
}

// Makes zeros and line ends visible in failure messages, and stops an embedded zero from cutting
// the printed text: "a\0b\r\n" shows as a\0b\r\n with literal backslashes.
std::string Shown(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\0') out += "\\0";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// Runs once per kCases entry. Test names come from IniCase::name, so names must be unique and made
// of identifier characters only.
class IniTable : public ::testing::TestWithParam<IniCase> {};

TEST_P(IniTable, GivesThePlatformsAnswers) {
    const IniCase& c = GetParam();
    // A fresh name per case and process: the platform may keep a parsed copy of a file it read.
    std::string stem = std::string("lumtrax_ini_") + std::to_string(ProcessId()) + "_" + c.name;
    // The path is TEMP/stem.ini, or TEMP/stem_missing/stem.ini when the folder must be missing.
    std::string path = TempFolder() + (c.missingFolder ? stem + "_missing" + kSeparator : "") + stem + ".ini";
    // Removes anything left from an earlier run, so cases that expect no file start without one.
    std::remove(path.c_str());
    if (c.file || !c.encoded.empty()) {
        // file wins when set. Building a string_view from it stops at the first zero byte, which
        // is why UTF-16 content comes only through encoded.
        const std::string_view bytes = c.file ? std::string_view(c.file) : c.encoded;
        // Binary mode keeps \r\n and zero bytes exactly as written on both platforms.
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }

    int index = 0;
    for (const Step& step : c.steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        switch (step.op) {
            case Op::kGet:
            case Op::kNames: {
                // The buffer is step.size plus 8 bytes, all preset to '#'. Any byte the call
                // writes past what it should shows up as a changed '#', even when size is 0.
                const char kUntouched = '#';
                std::string buffer(step.size + 8, kUntouched);
                DWORD result = step.op == Op::kGet
                                   ? ini::GetPrivateProfileStringA(step.section, step.key, step.text,
                                                                   &buffer[0], step.size, path.c_str())
                                   : ini::GetPrivateProfileSectionNamesA(&buffer[0], step.size,
                                                                         path.c_str());
                EXPECT_EQ(result, step.result);
                // written is padded with '#' to the buffer length. For example, size 4 with
                // written "abc\0" expects abc\0 followed by eight '#', so every byte past written
                // must stay untouched.
                std::string expected(step.written);
                expected.resize(buffer.size(), kUntouched);
                EXPECT_EQ(Shown(buffer), Shown(expected));
                break;
            }
            case Op::kWrite:
                EXPECT_EQ(ini::WritePrivateProfileStringA(step.section, step.key, step.text, path.c_str()),
                          static_cast<BOOL>(step.result));
                break;
            case Op::kFileIs: {
                std::string bytes;
                ASSERT_TRUE(ReadWholeFile(path, &bytes)) << path;
                // FileBytes leaves text null, so its byte string, zeros included, is compared
                // instead.
                EXPECT_EQ(Shown(bytes), Shown(step.text ? std::string_view(step.text) : step.written));
                break;
            }
            case Op::kNoFile: {
                std::string bytes;
                // The file must not exist: deletes in a missing file and writes into a missing
                // folder must create nothing.
                EXPECT_FALSE(ReadWholeFile(path, &bytes)) << path;
                break;
            }
        }
    }
    // In the missing-folder case nothing exists at the path, so this removal has nothing to do.
    std::remove(path.c_str());
}

// The lambda names each instance after its case, so a failure reports the case name rather than an
// index.
INSTANTIATE_TEST_SUITE_P(Profile, IniTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IniCase>& info) { return info.param.name; });

}  // namespace
