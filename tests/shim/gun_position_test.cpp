#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "fake_game_memory.h"
#include "gun_position.h"
#include "shim_test.h"
#include "x87_words.h"

#if defined(_WIN32) && defined(__i386__)
#include <float.h>
#endif

namespace {

const HWND kGameWindow = reinterpret_cast<HWND>(0x5150);
constexpr unsigned char kUntouched = 0xAA;

// What one aim value should look like in the game's memory.
struct Stored {
    uint32_t size;
    bool floating;
    double real;      // for the floating forms
    int64_t integer;  // for the integer forms: the expected bytes, as a little-endian number
};
Stored Short(int64_t v) { return Stored{2, false, 0, v & 0xFFFF}; }
Stored Int(int64_t v) { return Stored{4, false, 0, v & 0xFFFFFFFF}; }
Stored Byte(int64_t v) { return Stored{1, false, 0, v & 0xFF}; }
Stored Float(double v) { return Stored{4, true, v, 0}; }
Stored Double(double v) { return Stored{8, true, v, 0}; }

// Checks the value at `offset` and that the byte after it is untouched.
void ExpectStored(const fake::GameMemory& memory, size_t offset, const Stored& expected) {
    if (expected.floating && expected.size == 4) {
        const float actual = memory.Get<float>(offset);
        if (std::isnan(expected.real)) {
            EXPECT_TRUE(std::isnan(actual)) << actual;
        } else {
            EXPECT_EQ(actual, static_cast<float>(expected.real));
        }
    } else if (expected.floating) {
        const double actual = memory.Get<double>(offset);
        if (std::isnan(expected.real)) {
            EXPECT_TRUE(std::isnan(actual)) << actual;
        } else {
            EXPECT_EQ(actual, expected.real);
        }
    } else {
        uint64_t actual = 0;
        std::memcpy(&actual, memory.Pointer(offset), expected.size);
        EXPECT_EQ(actual, static_cast<uint64_t>(expected.integer));
    }
    EXPECT_EQ(memory.Get<unsigned char>(offset + expected.size), kUntouched)
        << "more than " << expected.size << " bytes written";
}

struct ScaleCase {
    const char* name;
    const char* dataType;
    RECT client;
    int32_t scaleWidth, scaleHeight, scaleOffsetX, scaleOffsetY;
    int32_t x, y;
    Stored expectedX, expectedY;
};
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const ScaleCase kScaleCases[] = {
    {"MiddleOf640InShort", "short", {0, 0, 640, 480}, 640, 480, 0, 0, 320, 240, Short(320), Short(240)},
    {"FloatMapsOntoMinusOneToOne", "float", {0, 0, 640, 480}, 2, 2, -1, -1, 160, 360,
     Float(-0.5), Float(0.5)},
    // 29 / 800 * 800 is just below 29 in double precision, and truncation keeps 28.
    {"DivisionComesFirstAndIntTruncates", "int", {0, 0, 800, 600}, 800, 600, 0, 0, 29, 300, Int(28), Int(300)},
    {"LongIsInt", "long", {0, 0, 800, 600}, 800, 600, 0, 0, 29, -5, Int(28), Int(-5)},
    {"OffsetsAreAddedLast", "int", {0, 0, 100, 100}, 200, 50, 1000, -1000, 50, 50, Int(1100), Int(-975)},
    {"NegativeValuesStayNegative", "short", {0, 0, 640, 480}, 640, 480, 0, 0, -10, -1, Short(-10), Short(-1)},
    {"TruncationIsTowardZero", "int", {0, 0, 4, 4}, 1, 1, 0, 0, -3, 3, Int(0), Int(0)},
    {"ByteKeepsTheLowEightBits", "byte", {0, 0, 100, 100}, 100, 100, 0, 0, 300, -1, Byte(44), Byte(255)},
    {"ShortKeepsTheLowSixteenBits", "short", {0, 0, 100, 100}, 100, 100, 0, 0, 70000, 65535,
     Short(4464), Short(65535)},
    {"IntWrapsWithoutClamping", "int", {0, 0, 1, 1}, 65537, 65536, 0, 5, 65536, 65536,
     Int(4294967296LL + 65536), Int(5)},
    {"NamesCountCaseSoFloatIsShort", "Float", {0, 0, 640, 480}, 2, 2, -1, -1, 160, 360, Short(0), Short(0)},
    {"NamesCountCaseSoIntIsShort", "INT", {0, 0, 100, 100}, 100, 100, 0, 0, 70000, 5, Short(4464), Short(5)},
    {"UnknownNameIsShort", "word", {0, 0, 100, 100}, 100, 100, 0, 0, 70000, 5, Short(4464), Short(5)},
    {"DoubleStoresTheComputedValue", "double", {0, 0, 3, 7}, 1, 1, 0, 0, 1, 2, Double(1.0 / 3.0),
     Double(2.0 / 7.0)},
    {"ClientRectangleNotAtOrigin", "int", {10, 20, 110, 70}, 100, 100, 0, 0, 50, 25, Int(50), Int(50)},
    {"ZeroWidthStoresZeroInIntegers", "int", {0, 0, 0, 0}, 640, 480, 0, 0, 320, 0, Int(0), Int(0)},
    {"ZeroWidthStoresZeroInShort", "short", {0, 0, 0, 480}, 640, 480, 0, 0, -5, 240, Short(0), Short(240)},
    {"ZeroWidthStoresInfinityOrNaNInFloat", "float", {0, 0, 0, 0}, 640, 480, 0, 0, 320, 0,
     Float(kInfinity), Float(kNaN)},
    {"ZeroHeightStoresInfinityInDouble", "double", {0, 0, 640, 0}, 640, 480, 0, 0, 320, -1,
     Double(320), Double(-kInfinity)},
};

class AimTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        memory.Fill(kUntouched);
        memory.Install(fakes());
        shimState.gameWindow = kGameWindow;
        shimState.scaleWidth = 640;
        shimState.scaleHeight = 480;
        std::strcpy(shimState.dataType, "short");
        std::strcpy(shimState.useConfig, "Game");
        SetClient(RECT{0, 0, 640, 480});
    }
    void SetClient(RECT rect) {
        fakes().GetClientRect = [this, rect](HWND window, LPRECT out) {
            EXPECT_EQ(window, kGameWindow);
            ++clientRectCalls;
            *out = rect;
            return BOOL{1};
        };
    }
    void Target(int player, size_t xOffset, size_t yOffset) {
        playerSlots[player].gunXAddress = memory.At(xOffset);
        playerSlots[player].gunYAddress = memory.At(yOffset);
    }

    fake::GameMemory memory{4};
    int clientRectCalls = 0;
};

class AimScaleTest : public AimTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(AimScaleTest, StoresBothValuesInTheProfilesRepresentation) {
    const ScaleCase& c = GetParam();
    std::strcpy(shimState.dataType, c.dataType);
    shimState.scaleWidth = c.scaleWidth;
    shimState.scaleHeight = c.scaleHeight;
    shimState.scaleOffsetX = c.scaleOffsetX;
    shimState.scaleOffsetY = c.scaleOffsetY;
    SetClient(c.client);
    Target(1, 100, 200);
    WriteGunPosition(1, c.x, c.y, 0);
    ExpectStored(memory, 100, c.expectedX);
    ExpectStored(memory, 200, c.expectedY);
}

INSTANTIATE_TEST_SUITE_P(Cases, AimScaleTest, ::testing::ValuesIn(kScaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AimTest, ScreenCoordinatesAreConvertedAndClientCoordinatesAreNot) {
    Target(0, 0, 8);
    std::strcpy(shimState.dataType, "int");
    WriteGunPosition(0, 100, 60, 0);  // ScreenToClient is not set: it must not be asked
    EXPECT_EQ(memory.Get<int32_t>(0), 100);
    EXPECT_EQ(memory.Get<int32_t>(8), 60);

    fakes().ScreenToClient = [](HWND window, LPPOINT point) {
        EXPECT_EQ(window, kGameWindow);
        point->x -= 100;
        point->y -= 50;
        return BOOL{1};
    };
    WriteGunPosition(0, 100, 60, 1);
    EXPECT_EQ(memory.Get<int32_t>(0), 0);
    EXPECT_EQ(memory.Get<int32_t>(8), 10);
    WriteGunPosition(0, 10000, 10000, 1);  // the parking place lies far outside, unclamped
    EXPECT_EQ(memory.Get<int32_t>(0), 9900);
    EXPECT_EQ(memory.Get<int32_t>(8), 9950);
}

TEST_F(AimTest, ClientRectangleIsAskedAtEveryWrite) {
    Target(0, 0, 8);
    std::strcpy(shimState.dataType, "int");
    WriteGunPosition(0, 320, 240, 0);
    EXPECT_EQ(memory.Get<int32_t>(0), 320);
    SetClient(RECT{0, 0, 1280, 960});
    WriteGunPosition(0, 320, 240, 0);
    EXPECT_EQ(memory.Get<int32_t>(0), 160);
    EXPECT_EQ(memory.Get<int32_t>(8), 120);
    EXPECT_EQ(clientRectCalls, 2);
}

TEST_F(AimTest, PlayerWithoutBothAddressesGetsNothing) {
    playerSlots[0].gunXAddress = memory.At(0);  // X without Y
    playerSlots[1].gunYAddress = memory.At(16);  // Y without X
    WriteGunPosition(0, 320, 240, 0);
    WriteGunPosition(1, 320, 240, 0);
    for (size_t offset = 0; offset < 32; ++offset) {
        EXPECT_EQ(memory.Get<unsigned char>(offset), kUntouched) << offset;
    }
    EXPECT_EQ(playerSlots[0].gunYAddress, 0u);
}

TEST_F(AimTest, NoGameWindowAsksNothingAndWritesNothing) {
    shimState.gameWindow = nullptr;
    fake::ResetPlatform();  // any platform call now fails the test
    Target(0, 0, 8);
    WriteGunPosition(0, 320, 240, 0);
    WriteGunPosition(0, 320, 240, 1);
    EXPECT_EQ(memory.Get<unsigned char>(0), kUntouched);
    EXPECT_EQ(memory.Get<unsigned char>(8), kUntouched);
}

TEST_F(AimTest, NoWindowGeometryWritesNothing) {
    Target(0, 0, 8);
    fakes().GetClientRect = [](HWND, LPRECT) { return BOOL{0}; };
    WriteGunPosition(0, 320, 240, 0);
    SetClient(RECT{0, 0, 640, 480});
    fakes().ScreenToClient = [](HWND, LPPOINT) { return BOOL{0}; };
    WriteGunPosition(0, 320, 240, 1);
    EXPECT_EQ(memory.Get<unsigned char>(0), kUntouched);
    EXPECT_EQ(memory.Get<unsigned char>(8), kUntouched);
}

TEST_F(AimTest, UnwritableTargetIsSkippedAndRetried) {
    std::strcpy(shimState.dataType, "int");
    Target(0, 0, fake::GameMemory::kPageSize);  // X on page 0, Y on page 1
    memory.Protect(0, PAGE_READONLY);           // a real write there would fault
    WriteGunPosition(0, 320, 240, 0);
    EXPECT_EQ(memory.Get<int32_t>(fake::GameMemory::kPageSize), 240);
    EXPECT_EQ(memory.Get<unsigned char>(0), kUntouched);

    memory.Protect(0, PAGE_READWRITE);
    WriteGunPosition(0, 100, 200, 0);
    EXPECT_EQ(memory.Get<int32_t>(0), 100);
    EXPECT_EQ(memory.Get<int32_t>(fake::GameMemory::kPageSize), 200);
}

// A good target is asked about once, before its first store; after that a write is its guarded
// stores alone, with no system call.
TEST_F(AimTest, AGoodTargetIsAskedAboutOnceAndThenOnlyStored) {
    std::strcpy(shimState.dataType, "double");
    Target(0, 0, 8);
    Target(1, 16, 24);
    for (int i = 0; i < 5; ++i) {
        WriteGunPosition(0, i, i, 0);
        WriteGunPosition(1, i, i, 0);
        EXPECT_EQ(memory.queries, 4) << "write " << i;
    }
    EXPECT_EQ(memory.stores, 20);
    EXPECT_EQ(memory.Get<double>(16), 4.0);
}

// A target that is not writable costs a question at each write, never a store: a fault is an
// exception that a debugger and the game's handlers see, and it takes a guard page's guard away.
// Once the page takes stores, the next write stores there and the ones after ask nothing.
struct UnwritableCase {
    const char* name;
    DWORD protection;  // 0: not committed
    bool writtenFirst;  // the target took one store before it stopped taking them
};
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.name; }

const UnwritableCase kUnwritableCases[] = {
    {"ReadOnlyFromTheStart", PAGE_READONLY, false},
    {"NoAccessFromTheStart", PAGE_NOACCESS, false},
    {"GuardPageFromTheStart", PAGE_READWRITE | PAGE_GUARD, false},
    {"NotCommittedFromTheStart", 0, false},
    {"ReadOnlyAfterAStore", PAGE_READONLY, true},
    {"DecommittedAfterAStore", 0, true},
};

class AimUnwritableTest : public AimTest, public ::testing::WithParamInterface<UnwritableCase> {
protected:
    // Counts the guarded stores and the questions that reach page 0, where X lies.
    void CountPageZero() {
        const auto store = fakes().StoreGuarded;
        fakes().StoreGuarded = [this, store](LPVOID target, LPCVOID bytes, SIZE_T size) {
            if (OnPageZero(target)) ++stores;
            return store(target, bytes, size);
        };
        const auto query = fakes().VirtualQuery;
        fakes().VirtualQuery = [this, query](LPCVOID address, PMEMORY_BASIC_INFORMATION info,
                                             SIZE_T length) {
            if (OnPageZero(address)) ++queries;
            return query(address, info, length);
        };
    }
    bool OnPageZero(LPCVOID address) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        return at >= memory.At(0) && at < memory.At(fake::GameMemory::kPageSize);
    }
    void SetPageZero(DWORD protection) {
        if (protection == 0) {
            memory.Release(0);
        } else {
            memory.Protect(0, protection);
        }
    }
    int stores = 0;
    int queries = 0;
};

TEST_P(AimUnwritableTest, IsAskedAboutAtEveryWriteAndNeverStoredAt) {
    const UnwritableCase& c = GetParam();
    constexpr int kWrites = 5;
    std::strcpy(shimState.dataType, "int");
    Target(0, 0, fake::GameMemory::kPageSize);  // X on page 0, Y on page 1
    CountPageZero();
    int faulted = 0;
    if (c.writtenFirst) {
        WriteGunPosition(0, 10, 20, 0);
        ASSERT_EQ(memory.Get<int32_t>(0), 10);
        stores = queries = 0;
        faulted = 1;  // the store that finds out
    }
    SetPageZero(c.protection);
    for (int i = 1; i <= kWrites; ++i) {
        WriteGunPosition(0, 100 + i, 200 + i, 0);
        EXPECT_EQ(memory.Get<int32_t>(fake::GameMemory::kPageSize), 200 + i) << "Y is written";
    }
    EXPECT_EQ(stores, faulted);
    EXPECT_EQ(queries, kWrites - faulted);
    EXPECT_EQ(memory.Protection(0), c.protection == 0 ? DWORD(PAGE_NOACCESS) : c.protection)
        << "a guard page keeps its guard";

    memory.Protect(0, PAGE_READWRITE);
    EXPECT_EQ(memory.Get<int32_t>(0), c.writtenFirst ? 10 : int32_t(0xAAAAAAAA)) << "nothing stored";
    stores = queries = 0;
    WriteGunPosition(0, 70, 80, 0);
    WriteGunPosition(0, 71, 81, 0);
    EXPECT_EQ(memory.Get<int32_t>(0), 71);
    EXPECT_EQ(stores, 2);
    EXPECT_EQ(queries, 1) << "asked once, before the first store that went through";
}

INSTANTIATE_TEST_SUITE_P(Cases, AimUnwritableTest, ::testing::ValuesIn(kUnwritableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A value that crosses a page boundary is checked before its store, and the game may change the page
// in between: the store itself is still guarded.
TEST_F(AimTest, APageThatChangesBetweenTheCheckAndTheStoreIsSkippedWithoutAFault) {
    constexpr uint32_t kPageSize = fake::GameMemory::kPageSize;
    std::strcpy(shimState.dataType, "double");
    Target(0, kPageSize - 4, 2 * kPageSize);  // X runs from page 0 into page 1
    const auto query = fakes().VirtualQuery;
    fakes().VirtualQuery = [&, query](LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length) {
        const SIZE_T answer = query(address, info, length);
        if (reinterpret_cast<uintptr_t>(address) >= memory.At(kPageSize)) {
            memory.Protect(1, PAGE_READONLY);  // right after it was found writable
        }
        return answer;
    };
    WriteGunPosition(0, 1, 2, 0);
    EXPECT_EQ(memory.Get<unsigned char>(kPageSize), kUntouched);
    EXPECT_EQ(memory.Get<double>(2 * kPageSize), 2.0) << "Y is written all the same";
}

struct GuardCase {
    const char* name;
    const char* dataType;
    int64_t offset;  // from page 1; the value is written at X and, far away, at Y
    DWORD page1;     // protection of page 1 (0: released)
    DWORD page2;     // protection of page 2 (0: released)
    bool written;
};
void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

constexpr uint32_t kPage = fake::GameMemory::kPageSize;
const GuardCase kGuardCases[] = {
    {"Writable", "int", 0, PAGE_READWRITE, PAGE_READWRITE, true},
    {"WriteCopy", "int", 0, PAGE_WRITECOPY, PAGE_READWRITE, true},
    {"ExecuteReadWrite", "double", 0, PAGE_EXECUTE_READWRITE, PAGE_READWRITE, true},
    {"ReadOnly", "int", 0, PAGE_READONLY, PAGE_READWRITE, false},
    {"ExecuteRead", "int", 0, PAGE_EXECUTE_READ, PAGE_READWRITE, false},
    {"NoAccess", "byte", 0, PAGE_NOACCESS, PAGE_READWRITE, false},
    {"GuardPage", "int", 0, PAGE_READWRITE | PAGE_GUARD, PAGE_READWRITE, false},
    {"NotCommitted", "short", 0, 0, PAGE_READWRITE, false},
    {"UnalignedInsideAPage", "int", 1, PAGE_READWRITE, PAGE_READWRITE, true},
    {"LastByteOfAPageForAByte", "byte", kPage - 1, PAGE_READWRITE, 0, true},
    {"ShortRunningIntoFreeMemory", "short", kPage - 1, PAGE_READWRITE, 0, false},
    {"DoubleRunningIntoReadOnlyMemory", "double", kPage - 4, PAGE_READWRITE, PAGE_READONLY, false},
    {"DoubleAcrossTwoWritablePages", "double", kPage - 4, PAGE_READWRITE, PAGE_READWRITE, true},
};

class AimGuardTest : public AimTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(AimGuardTest, StoresOnlyIntoWritableMemory) {
    const GuardCase& c = GetParam();
    std::strcpy(shimState.dataType, c.dataType);
    shimState.scaleWidth = 640;
    const size_t xOffset = kPage + c.offset;
    Target(0, xOffset, 8);
    const auto protect = [&](int page, DWORD protection) {
        if (protection == 0) {
            memory.Release(page);
        } else {
            memory.Protect(page, protection);
        }
    };
    protect(1, c.page1);
    protect(2, c.page2);
    // Twice: a first store into a guard page would take its guard away and let the second land.
    WriteGunPosition(0, 1, 1, 0);  // X is 1 in every form
    WriteGunPosition(0, 1, 1, 0);
    EXPECT_EQ(memory.Protection(1), c.page1 == 0 ? DWORD(PAGE_NOACCESS) : c.page1);
    EXPECT_EQ(memory.Protection(2), c.page2 == 0 ? DWORD(PAGE_NOACCESS) : c.page2);
    protect(1, PAGE_READWRITE);
    protect(2, PAGE_READWRITE);
    const std::string type = c.dataType;
    const size_t size = type == "byte" ? 1 : type == "short" ? 2 : type == "double" ? 8 : 4;
    bool untouched = true;
    for (size_t i = 0; i < size; ++i) {
        untouched = untouched && memory.Get<unsigned char>(xOffset + i) == kUntouched;
    }
    EXPECT_EQ(untouched, !c.written);
    EXPECT_NE(memory.Get<unsigned char>(8), kUntouched) << "Y is written either way";
}

INSTANTIATE_TEST_SUITE_P(Cases, AimGuardTest, ::testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

#if defined(_WIN32) && defined(__i386__)
// Direct3D games leave the x87 unit rounding to 24 bits; the scaling must still be double.
TEST_F(AimTest, ScalingIsDoublePrecisionWhateverTheGameLeftInTheFpu) {
    std::strcpy(shimState.dataType, "int");
    shimState.scaleWidth = 800;
    SetClient(RECT{0, 0, 800, 600});
    Target(0, 0, 8);
    unsigned int previous = 0;
    _controlfp_s(&previous, 0, 0);
    unsigned int ignored = 0;
    _controlfp_s(&ignored, _PC_24, _MCW_PC);
    WriteGunPosition(0, 29, 0, 0);
    unsigned int after = 0;
    _controlfp_s(&after, 0, 0);
    _controlfp_s(&ignored, previous, _MCW_PC);
    EXPECT_EQ(memory.Get<int32_t>(0), 28);
    EXPECT_EQ(after & _MCW_PC, unsigned(_PC_24)) << "the game's setting is given back";
}

// A minimised window has a 0 x 0 client area, and the sight parking writes at every poll: a game
// that unmasked the x87 exceptions must not trap, and gets what a zero size gives.
TEST_F(AimTest, ZeroClientAreaDoesNotTrapAGameThatUnmaskedExceptions) {
    SetClient(RECT{0, 0, 0, 0});
    Target(0, 0, 8);
    Target(1, 16, 24);
    const uint16_t saved = x87test::Control();
    const uint16_t gameControl = static_cast<uint16_t>(saved & ~x87test::kExceptionBits);
    x87test::SetControl(gameControl);  // every exception unmasked
    std::strcpy(shimState.dataType, "int");
    WriteGunPosition(0, 320, 0, 0);
    std::strcpy(shimState.dataType, "float");
    WriteGunPosition(1, 320, 0, 0);
    const uint16_t status = x87test::Status();
    const uint16_t control = x87test::Control();
    x87test::SetControl(saved);

    EXPECT_EQ(memory.Get<int32_t>(0), 0);
    EXPECT_EQ(memory.Get<int32_t>(8), 0);
    EXPECT_EQ(memory.Get<float>(16), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(memory.Get<float>(24)));
    EXPECT_EQ(control, gameControl) << "the game's control word is given back";
    EXPECT_EQ(status & x87test::kExceptionBits, 0) << "left pending: " << std::hex << status;
}
#endif

// --- DxCtrl.dll device table -------------------------------------------------------------

constexpr size_t kTablePointerOffset = 9342;  // from the module's load address
constexpr size_t kRecordPages = 2;            // a record reaches past +4644

enum class Record { None, Keyboard, Mouse, Other, Unmapped, NameIntoFreeMemory, ShortNameAtPageEnd };

struct TableCase {
    const char* name;
    std::vector<Record> entries;  // the table's first entries; the rest are 0
    int expectedRecord;           // index into `entries` whose target is found, -1 for none
    uint32_t expectedOffset;      // 1740 or 4644
};
void PrintTo(const TableCase& c, std::ostream* out) { *out << c.name; }

const TableCase kTableCases[] = {
    {"KeyboardFirstOtherLaterTakesTheOther", {Record::None, Record::Keyboard, Record::None, Record::Other}, 3, 4644},
    {"OtherFirstKeyboardLaterTakesTheKeyboard", {Record::Other, Record::Mouse, Record::Keyboard}, 2, 1740},
    {"MouseOnlyFindsNothing", {Record::Mouse, Record::None, Record::Mouse}, -1, 0},
    {"EmptyTableFindsNothing", {}, -1, 0},
    {"UnmappedEntryIsSkipped", {Record::Keyboard, Record::Unmapped, Record::None}, 0, 1740},
    {"UnmappedEntryAfterOtherIsSkipped", {Record::Other, Record::Unmapped}, 0, 4644},
    {"NameRunningIntoFreeMemoryIsSkipped", {Record::Keyboard, Record::NameIntoFreeMemory}, 0, 1740},
    {"ShortNameAtThePageEndIsAnotherDevice", {Record::Keyboard, Record::ShortNameAtPageEnd}, 1, 4644},
    {"LastEntryCounts", std::vector<Record>(15, Record::Keyboard), 14, 1740},
};

// One block of memory: the module image's four pages first, then two pages per record.
class DxCtrlTest : public ShimTest {
protected:
    static constexpr uint32_t kPage = fake::GameMemory::kPageSize;
    static constexpr int kImagePages = 4;
    static constexpr size_t kTableOffset = 64;  // the table lives in the image's first page

    void SetUp() override {
        ShimTest::SetUp();
        std::strcpy(shimState.useConfig, "DieHardTrilogy2");
        memory.Install(fakes());
        WriteTablePointer(memory.At(kTableOffset));
        // The page of the table pointer is code: execute-read only, as in the real module.
        memory.Protect(2, PAGE_EXECUTE_READ);
        fakes().GetModuleHandleA = [this](LPCSTR name) {
            EXPECT_STREQ(name, "DxCtrl.dll");
            return reinterpret_cast<HMODULE>(static_cast<uintptr_t>(memory.At(0)));
        };
    }

    // A game window whose 640 x 480 client area maps one to one onto the aim.
    void HookWindow(const char* dataType) {
        shimState.gameWindow = kGameWindow;
        shimState.scaleWidth = 640;
        shimState.scaleHeight = 480;
        std::strcpy(shimState.dataType, dataType);
        fakes().GetClientRect = [](HWND, LPRECT rect) {
            *rect = RECT{0, 0, 640, 480};
            return BOOL{1};
        };
    }
    void WriteTablePointer(uint32_t table) {
        const DWORD protection = memory.Protection(2);
        memory.Protect(2, PAGE_READWRITE);
        memory.Put<uint32_t>(kTablePointerOffset, table);
        memory.Protect(2, protection);
    }
    void SetEntries(const std::vector<Record>& entries) {
        for (size_t i = 0; i < entries.size(); ++i) {
            memory.Put<uint32_t>(kTableOffset + 4 * i, MakeRecord(i, entries[i]));
        }
    }
    static size_t RecordOffset(size_t index) { return (kImagePages + index * kRecordPages) * kPage; }
    static int RecordPage(size_t index) { return int(RecordOffset(index) / kPage); }

    uint32_t MakeRecord(size_t index, Record kind) {
        const size_t at = RecordOffset(index);
        switch (kind) {
            case Record::None: return 0;
            case Record::Keyboard: memory.PutText(at + 4, "<LOC>Keyboard"); break;
            case Record::Mouse: memory.PutText(at + 4, "<LOC>Mouse"); break;
            case Record::Other: memory.PutText(at + 4, "<LOC>Gun 1"); break;
            case Record::Unmapped:
                memory.Release(RecordPage(index));
                memory.Release(RecordPage(index) + 1);
                break;
            case Record::NameIntoFreeMemory:
            case Record::ShortNameAtPageEnd: {
                // The name takes the last 8 bytes of the record's first page; the next is free.
                const size_t nameAt = at + kPage - 8;
                std::memcpy(memory.Pointer(nameAt),
                            kind == Record::NameIntoFreeMemory ? "<LOC>Key" : "Gun\0\0\0\0\0", 8);
                memory.Release(RecordPage(index) + 1);
                return memory.At(nameAt - 4);
            }
        }
        return memory.At(at);
    }

    fake::GameMemory memory{kImagePages + 15 * kRecordPages};
};

class DxCtrlTableTest : public DxCtrlTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(DxCtrlTableTest, FindsPlayerOnesTargetInTheDeviceTable) {
    const TableCase& c = GetParam();
    SetEntries(c.entries);
    ResolveDxCtrlTargets();
    if (c.expectedRecord < 0) {
        EXPECT_EQ(playerSlots[0].gunXAddress, 0u);
        EXPECT_EQ(playerSlots[0].gunYAddress, 0u);  // nothing found: nothing changes
    } else {
        const uint32_t record = memory.Get<uint32_t>(kTableOffset + 4 * c.expectedRecord);
        EXPECT_EQ(playerSlots[0].gunXAddress, record + c.expectedOffset);
        EXPECT_EQ(playerSlots[0].gunYAddress, record + c.expectedOffset + 4);
    }
    EXPECT_EQ(playerSlots[1].gunXAddress, 0u);
    EXPECT_EQ(playerSlots[1].gunYAddress, 0u);
    EXPECT_EQ(memory.Protection(2), DWORD(PAGE_EXECUTE_READ));
}

INSTANTIATE_TEST_SUITE_P(Cases, DxCtrlTableTest, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DxCtrlTest, TablePointerIsReadUnderExecuteReadAndTheProtectionRestored) {
    // No access at all outside the search's own window: a read outside it faults the test.
    memory.Protect(2, PAGE_NOACCESS);
    SetEntries({Record::Keyboard});
    ResolveDxCtrlTargets();
    EXPECT_EQ(playerSlots[0].gunXAddress, memory.At(RecordOffset(0)) + 1740);
    ASSERT_EQ(memory.protectCalls.size(), 2u);
    EXPECT_EQ(memory.protectCalls[0].address, memory.At(kTablePointerOffset));
    EXPECT_EQ(memory.protectCalls[0].size, 4u);
    EXPECT_EQ(memory.protectCalls[0].newProtect, DWORD(PAGE_EXECUTE_READ));
    EXPECT_EQ(memory.protectCalls[1].address, memory.At(kTablePointerOffset));
    EXPECT_EQ(memory.protectCalls[1].newProtect, DWORD(PAGE_NOACCESS));
    EXPECT_EQ(memory.Protection(2), DWORD(PAGE_NOACCESS));
}

TEST_F(DxCtrlTest, TableThatLeadsNowhereFindsNothing) {
    memory.Release(RecordPage(0));
    WriteTablePointer(memory.At(RecordOffset(0)));
    ResolveDxCtrlTargets();
    EXPECT_EQ(playerSlots[0].gunXAddress, 0u);
    WriteTablePointer(0);
    ResolveDxCtrlTargets();
    EXPECT_EQ(playerSlots[0].gunXAddress, 0u);
}

TEST_F(DxCtrlTest, OtherProfilesAndAMissingModuleFindNothing) {
    SetEntries({Record::Keyboard});
    std::strcpy(shimState.useConfig, "diehardtrilogy2");  // case counts: the module is not asked
    fakes().GetModuleHandleA = nullptr;
    ResolveDxCtrlTargets();
    EXPECT_EQ(playerSlots[0].gunXAddress, 0u);
    EXPECT_EQ(playerSlots[0].gunYAddress, 0u);

    std::strcpy(shimState.useConfig, "DieHardTrilogy2");
    fakes().GetModuleHandleA = [](LPCSTR) { return HMODULE{}; };
    ResolveDxCtrlTargets();
    EXPECT_EQ(playerSlots[0].gunXAddress, 0u);
    EXPECT_EQ(playerSlots[0].gunYAddress, 0u);
    EXPECT_TRUE(memory.protectCalls.empty());
}

TEST_F(DxCtrlTest, WritesAimAtTheFoundTargetAndSearchesAgainForPlayerTwo) {
    SetEntries({Record::Other});
    HookWindow("float");
    WriteGunPosition(0, 320, 240, 0);
    EXPECT_EQ(memory.Get<float>(RecordOffset(0) + 4644), 320.0f);
    EXPECT_EQ(memory.Get<float>(RecordOffset(0) + 4648), 240.0f);
    EXPECT_EQ(memory.protectCalls.size(), 2u);
    WriteGunPosition(0, 10, 20, 0);  // found: no search
    EXPECT_EQ(memory.protectCalls.size(), 2u);

    // Player 2 has no addresses: each of its writes searches again and overwrites player 1's
    // pair with what it finds, yet writes nothing for player 2.
    SetEntries({Record::Other, Record::Keyboard});
    WriteGunPosition(1, 30, 40, 0);
    EXPECT_EQ(memory.protectCalls.size(), 4u);
    EXPECT_EQ(playerSlots[0].gunXAddress, memory.At(RecordOffset(1)) + 1740);
    EXPECT_EQ(playerSlots[1].gunXAddress, 0u);
    EXPECT_EQ(memory.Get<float>(RecordOffset(0) + 4644), 10.0f);
}

// Player 2's missing addresses prompt a search at each of its writes; what it finds replaces only
// a pair of player 1's that a search found or that is incomplete, never the profile's own, and a
// search that finds nothing changes nothing.
TEST_F(DxCtrlTest, PlayerTwosSearchesKeepAPairThatTheProfileGavePlayerOne) {
    HookWindow("int");
    const uint32_t profileX = memory.At(kPage + 100);
    const uint32_t profileY = memory.At(kPage + 200);  // not X + 4
    const auto givePlayerOne = [&](uint32_t x, uint32_t y) {
        playerSlots[0].gunXAddress = x;
        playerSlots[0].gunYAddress = y;
        shimState.dxCtrlAimX = 0;
    };

    SetEntries({Record::Mouse});  // nothing to find
    givePlayerOne(profileX, profileY);
    WriteGunPosition(1, 30, 40, 0);
    EXPECT_EQ(playerSlots[0].gunXAddress, profileX);
    EXPECT_EQ(playerSlots[0].gunYAddress, profileY);

    SetEntries({Record::Other});
    WriteGunPosition(1, 30, 40, 0);
    EXPECT_EQ(memory.protectCalls.size(), 4u) << "each of player 2's writes searches";
    EXPECT_EQ(playerSlots[0].gunXAddress, profileX);
    EXPECT_EQ(playerSlots[0].gunYAddress, profileY);
    WriteGunPosition(0, 320, 240, 0);
    EXPECT_EQ(memory.Get<int32_t>(kPage + 100), 320);
    EXPECT_EQ(memory.Get<int32_t>(kPage + 200), 240);

    // A pair without its Y is not usable: the search fills it whole.
    givePlayerOne(profileX, 0);
    WriteGunPosition(1, 30, 40, 0);
    EXPECT_EQ(playerSlots[0].gunXAddress, memory.At(RecordOffset(0)) + 4644);
    EXPECT_EQ(playerSlots[0].gunYAddress, memory.At(RecordOffset(0)) + 4648);

    // A pair that happens to lie 4 apart is the profile's all the same.
    givePlayerOne(profileX, profileX + 4);
    WriteGunPosition(1, 30, 40, 0);
    EXPECT_EQ(playerSlots[0].gunXAddress, profileX);
    EXPECT_EQ(playerSlots[0].gunYAddress, profileX + 4);
}

}  // namespace
