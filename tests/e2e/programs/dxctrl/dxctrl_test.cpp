// The aim search through a real DxCtrl.dll and the aim writes, with the product's own platform
// provider under Wine: real VirtualProtect on the module's code, real VirtualQuery guards, a real
// window's client rectangle.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gun_position.h"
#include "shim_state.h"

namespace {

// Each test record gets 8192 bytes, so the aim field at +4644 (and Y at +4648) lies on the
// record's second page, which tests can protect apart from the first.
constexpr uint32_t kPage = 4096;
constexpr int kRecordPages = 2;  // a record reaches past +4644
// Matches the 15 entries of the DLL's device table, so SetUp and TearDown clear exactly that
// array.
constexpr int kTableEntries = 15;

// None leaves its table entry zero. Keyboard, Mouse and Other each write a name at record + 4.
// Unmapped decommits the record's pages but still stores its address in the table.
enum class Record { None, Keyboard, Mouse, Other, Unmapped };

struct TableCase {
    const char* name;
    std::vector<Record> entries;
    // Across all five cases, the expected record is the last entry that is mapped and is neither
    // None nor Mouse, and Mouse-only tables expect none.
    int expectedRecord;  // index of the record whose target is found; -1 for none
    // 1740 when the expected record is a Keyboard, 4644 when it is Other.
    uint32_t expectedOffset;
};
// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

const TableCase kTableCases[] = {
    {"KeyboardFirstOtherLaterTakesTheOther",
     {Record::Keyboard, Record::None, Record::Mouse, Record::Other}, 3, 4644},
    {"OtherFirstKeyboardLaterTakesTheKeyboard", {Record::Other, Record::Mouse, Record::Keyboard}, 2, 1740},
    {"MouseOnlyFindsNothing", {Record::Mouse, Record::None, Record::Mouse}, -1, 0},
    {"UnmappedEntryBeforeTheKeyboardIsSkipped", {Record::Unmapped, Record::Keyboard}, 1, 1740},
    {"UnmappedEntryAfterTheOtherIsSkipped", {Record::Other, Record::Unmapped}, 0, 4644},
};

// Counts the exceptions that the process raises while it lives, as a game's vectored handler or a
// debugger would see them (first chance, before any frame's handler).
class ExceptionCounter {
public:
    // Passing first = 1 puts the handler ahead of others. The constructor zeroes the shared static
    // count, so each test counts only from its own instance onward.
    ExceptionCounter() : handler_(AddVectoredExceptionHandler(1, &Count)) { raised = 0; }
    ~ExceptionCounter() { RemoveVectoredExceptionHandler(handler_); }
    ExceptionCounter(const ExceptionCounter&) = delete;
    ExceptionCounter& operator=(const ExceptionCounter&) = delete;
    bool Installed() const { return handler_ != nullptr; }
    static LONG Raised() { return raised; }

private:
    // Returns CONTINUE_SEARCH, so it only counts and never changes how a fault is handled.
    static LONG CALLBACK Count(EXCEPTION_POINTERS*) {
        InterlockedIncrement(&raised);
        return EXCEPTION_CONTINUE_SEARCH;
    }
    static volatile LONG raised;
    void* handler_;
};
volatile LONG ExceptionCounter::raised = 0;

class DxCtrlTest : public ::testing::Test {
protected:
    // The DLL and window are made once per suite and shared; the device table inside the DLL
    // therefore outlives each test and must be cleared around every test.
    static void SetUpTestSuite() {
        module = LoadLibraryA("DxCtrl.dll");
        // A message-only window has a client area without an X server; it lies at 10, 20.
        window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 10, 20, 640, 480, HWND_MESSAGE,
                                 nullptr, nullptr, nullptr);
    }

    void SetUp() override {
        ASSERT_NE(module, nullptr) << "DxCtrl.dll did not load";
        ASSERT_NE(window, nullptr);
        // Both player slots and the shim state are reset, so addresses resolved by one test never
        // carry into the next.
        shimState = ShimState{};
        playerSlots[0] = PlayerSlot{};
        playerSlots[1] = PlayerSlot{};
        std::strcpy(shimState.useConfig, "DieHardTrilogy2");
        std::strcpy(shimState.dataType, "int");
        shimState.scaleWidth = 640;
        shimState.scaleHeight = 480;
        shimState.gameWindow = window;
        const auto deviceTable = reinterpret_cast<uint32_t* (*)()>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "DeviceTable")));
        ASSERT_NE(deviceTable, nullptr);
        table = deviceTable();
        // Clears entries left by an earlier test; a nonzero entry there could point into records
        // already freed.
        std::memset(table, 0, kTableEntries * sizeof *table);
        // 15 records × 2 pages × 4096 = 122880 bytes, read-write.
        records = static_cast<unsigned char*>(VirtualAlloc(
            nullptr, kTableEntries * kRecordPages * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(records, nullptr);
        // The DLL's DllMain restored the original protection after writing the table address;
        // every test starts from that state.
        ASSERT_EQ(TablePlaceProtection(), DWORD(PAGE_EXECUTE_READ));
    }
    void TearDown() override {
        std::memset(table, 0, kTableEntries * sizeof *table);
        VirtualFree(records, 0, MEM_RELEASE);
    }

    // Reads the protection at load address + 9342, where the DLL placed the table's address.
    static DWORD TablePlaceProtection() {
        MEMORY_BASIC_INFORMATION info{};
        VirtualQuery(reinterpret_cast<char*>(module) + 9342, &info, sizeof info);
        return info.Protect;
    }
    unsigned char* RecordAt(size_t index) const { return records + index * kRecordPages * kPage; }
    static uint32_t Address(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

    // Entries beyond the vector's size keep the zero set by SetUp.
    void SetEntries(const std::vector<Record>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            unsigned char* record = RecordAt(i);
            switch (entries[i]) {
                case Record::None: continue;
                case Record::Keyboard: std::strcpy(reinterpret_cast<char*>(record + 4), "<LOC>Keyboard"); break;
                case Record::Mouse: std::strcpy(reinterpret_cast<char*>(record + 4), "<LOC>Mouse"); break;
                case Record::Other: std::strcpy(reinterpret_cast<char*>(record + 4), "<LOC>Gun"); break;
                // The record's address still goes into the table, so the search meets an entry it
                // cannot read.
                case Record::Unmapped: VirtualFree(record, kRecordPages * kPage, MEM_DECOMMIT); break;
            }
            table[i] = Address(record);
        }
    }
    template <typename T>
    static T ValueAt(uint32_t address) {
        T value;
        std::memcpy(&value, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), sizeof value);
        return value;
    }

    static HMODULE module;
    static HWND window;
    uint32_t* table = nullptr;
    unsigned char* records = nullptr;
};
HMODULE DxCtrlTest::module = nullptr;
HWND DxCtrlTest::window = nullptr;

class DxCtrlTableTest : public DxCtrlTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(DxCtrlTableTest, FindsPlayerOnesTargetAndWritesTheAimThere) {
    const TableCase& c = GetParam();
    SetEntries(c.entries);
    WriteGunPosition(0, 320, 120, 0);
    // The search may change the protection at the table place while it reads, but it must put it
    // back afterward.
    EXPECT_EQ(TablePlaceProtection(), DWORD(PAGE_EXECUTE_READ));
    if (c.expectedRecord < 0) {
        EXPECT_EQ(playerSlots[0].gunXAddress, 0u);
        EXPECT_EQ(playerSlots[0].gunYAddress, 0u);
        return;
    }
    // X is written at the found offset and Y 4 bytes after it.
    const uint32_t target = Address(RecordAt(c.expectedRecord)) + c.expectedOffset;
    EXPECT_EQ(playerSlots[0].gunXAddress, target);
    EXPECT_EQ(playerSlots[0].gunYAddress, target + 4);
    EXPECT_EQ(ValueAt<int32_t>(target), 320);
    EXPECT_EQ(ValueAt<int32_t>(target + 4), 120);
}

INSTANTIATE_TEST_SUITE_P(Cases, DxCtrlTableTest, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DxCtrlTest, TablePlaceGetsBackTheProtectionItHad) {
    SetEntries({Record::Keyboard});
    void* place = reinterpret_cast<char*>(module) + 9342;
    DWORD code = 0;
    // A protection other than the module's usual one checks that the search restores whatever it
    // found, not a fixed value.
    ASSERT_TRUE(VirtualProtect(place, 4, PAGE_READONLY, &code));
    ResolveDxCtrlTargets();
    EXPECT_EQ(TablePlaceProtection(), DWORD(PAGE_READONLY));
    EXPECT_EQ(playerSlots[0].gunXAddress, Address(RecordAt(0)) + 1740);
    DWORD ignored = 0;
    // Restores execute-read so the next test's SetUp assertion holds.
    VirtualProtect(place, 4, code, &ignored);
}

TEST_F(DxCtrlTest, ReadOnlyTargetIsSkippedUntilItBecomesWritable) {
    SetEntries({Record::Other});
    unsigned char* aimPage = RecordAt(0) + kPage;  // +4644 lies on the record's second page
    DWORD previous = 0;
    // Only the page holding +4644 becomes read-only, so the record's name on the first page stays
    // readable and the target is still found.
    ASSERT_TRUE(VirtualProtect(aimPage, kPage, PAGE_READONLY, &previous));
    WriteGunPosition(0, 320, 120, 0);  // would fault without the guard
    const uint32_t target = Address(RecordAt(0)) + 4644;
    EXPECT_EQ(playerSlots[0].gunXAddress, target);
    // The address was resolved but nothing was stored; the committed page still holds
    // VirtualAlloc's zeroes.
    EXPECT_EQ(ValueAt<int32_t>(target), 0);

    ASSERT_TRUE(VirtualProtect(aimPage, kPage, PAGE_READWRITE, &previous));
    WriteGunPosition(0, 160, 240, 0);
    EXPECT_EQ(ValueAt<int32_t>(target), 160);
    EXPECT_EQ(ValueAt<int32_t>(target + 4), 240);
}

// Every write is guarded, not only the first at an address: a target that a game frees or protects
// after writes went there is skipped at each later write. Only the store that finds out faults; the
// writes after it ask VirtualQuery instead, until the target takes stores again.
TEST_F(DxCtrlTest, ATargetThatIsWritableThenReadOnlyThenDecommittedIsSkippedEachTime) {
    // The addresses are put into the slot by hand, with no table entries, so only the write path
    // is under test.
    std::strcpy(shimState.useConfig, "Game");
    unsigned char* page = RecordAt(0);
    const uint32_t target = Address(page + 64);
    playerSlots[0].gunXAddress = target;
    playerSlots[0].gunYAddress = target + 4;
    ExceptionCounter exceptions;
    ASSERT_TRUE(exceptions.Installed());
    WriteGunPosition(0, 320, 120, 0);
    EXPECT_EQ(ValueAt<int32_t>(target), 320);
    EXPECT_EQ(exceptions.Raised(), 0);

    DWORD previous = 0;
    ASSERT_TRUE(VirtualProtect(page, kPage, PAGE_READONLY, &previous));
    // Four writes of two stores each; only the first X store and the first Y store are expected to
    // fault.
    for (int i = 0; i < 4; ++i) WriteGunPosition(0, 160, 240, 0);
    EXPECT_EQ(ValueAt<int32_t>(target), 320);
    EXPECT_EQ(ValueAt<int32_t>(target + 4), 120);
    EXPECT_EQ(exceptions.Raised(), 2) << "one fault for X and one for Y, then none";

    // After decommitting, the next write must skip the target without a fault.
    ASSERT_TRUE(VirtualFree(page, kPage, MEM_DECOMMIT));
    WriteGunPosition(0, 80, 60, 0);
    EXPECT_EQ(exceptions.Raised(), 2);

    // A recommitted page reads as zero and accepts stores again, so two writes later the latest
    // values are there.
    ASSERT_NE(VirtualAlloc(page, kPage, MEM_COMMIT, PAGE_READWRITE), nullptr);
    WriteGunPosition(0, 40, 30, 0);
    WriteGunPosition(0, 41, 31, 0);
    EXPECT_EQ(ValueAt<int32_t>(target), 41);
    EXPECT_EQ(ValueAt<int32_t>(target + 4), 31);
    EXPECT_EQ(exceptions.Raised(), 2);
}

// A guard page that a wrong profile points at keeps its guard, write after write, and takes nothing:
// the first store there would have used the guard up and let the next one land.
TEST_F(DxCtrlTest, AGuardPageTargetIsNeverTouched) {
    std::strcpy(shimState.useConfig, "Game");
    unsigned char* page = RecordAt(0);
    const uint32_t target = Address(page + 64);
    playerSlots[0].gunXAddress = target;
    // Y goes to a separate writable record, so the test can show that writes still happen while X
    // is skipped.
    playerSlots[0].gunYAddress = Address(RecordAt(1));
    DWORD previous = 0;
    ASSERT_TRUE(VirtualProtect(page, kPage, PAGE_READWRITE | PAGE_GUARD, &previous));
    ExceptionCounter exceptions;
    ASSERT_TRUE(exceptions.Installed());
    WriteGunPosition(0, 320, 120, 0);
    WriteGunPosition(0, 160, 240, 0);
    EXPECT_EQ(exceptions.Raised(), 0);
    EXPECT_EQ(ValueAt<int32_t>(Address(RecordAt(1))), 240) << "Y is written";

    MEMORY_BASIC_INFORMATION info{};
    ASSERT_EQ(VirtualQuery(page, &info, sizeof info), sizeof info);
    // The message is shown only on failure. The page must still carry PAGE_GUARD, proving no store
    // touched it.
    EXPECT_EQ(info.Protect, DWORD(PAGE_READWRITE | PAGE_GUARD)) << "the guard was used up";
    // Drops the guard so the test's own read does not trip it.
    ASSERT_TRUE(VirtualProtect(page, kPage, PAGE_READWRITE, &previous));
    EXPECT_EQ(ValueAt<int32_t>(target), 0);
}

TEST_F(DxCtrlTest, ScreenCoordinatesGoThroughTheWindowsClientOrigin) {
    SetEntries({Record::Keyboard});
    std::strcpy(shimState.dataType, "float");
    shimState.scaleWidth = 2;
    shimState.scaleHeight = 2;
    shimState.scaleOffsetX = -1;
    shimState.scaleOffsetY = -1;
    // The last argument 1 marks screen coordinates. The window's client origin at 10, 20 makes
    // these 160, 360 in the client area.
    WriteGunPosition(0, 10 + 160, 20 + 360, 1);
    const uint32_t target = Address(RecordAt(0)) + 1740;
    // This matches 160 / 640 × 2 − 1 = −0.5 and 360 / 480 × 2 − 1 = 0.5, using the 640×480 client
    // area with the scale of 2 and offset of −1.
    EXPECT_EQ(ValueAt<float>(target), -0.5f);
    EXPECT_EQ(ValueAt<float>(target + 4), 0.5f);
}

}  // namespace
