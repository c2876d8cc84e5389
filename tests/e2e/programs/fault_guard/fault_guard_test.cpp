// The fault guard of the product's provider on the real platform: guarded stores land where memory
// takes them and are refused without a fault everywhere else, and a fault is recovered from even
// when RtlUnwind leaves EBX, ESI and EDI changed, as Windows' own does.
#include <windows.h>

#include <gtest/gtest.h>
#include <intrin.h>

#include <cstdint>
#include <cstring>

#include "platform.h"

namespace {

void* ExceptionChainHead() { return reinterpret_cast<void*>(__readfsdword(0)); }

constexpr SIZE_T kPage = 4096;

// Two committed pages of our own, read-write unless a test says otherwise.
class GuardedStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        pages_ = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, 2 * kPage, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        ASSERT_NE(pages_, nullptr);
    }
    void TearDown() override { VirtualFree(pages_, 0, MEM_RELEASE); }
    void Protect(int page, DWORD protection) {
        DWORD previous = 0;
        ASSERT_TRUE(VirtualProtect(pages_ + page * kPage, kPage, protection, &previous));
    }
    unsigned char* pages_ = nullptr;
};

TEST_F(GuardedStoreTest, StoresEachSizeWholeWhereMemoryTakesIt) {
    const uint64_t value = 0x1122334455667788ull;
    for (const SIZE_T size : {1u, 2u, 4u, 8u}) {
        SCOPED_TRACE(size);
        std::memset(pages_, 0xAA, 16);
        EXPECT_EQ(platform::StoreGuarded(pages_ + 3, &value, size), TRUE);
        EXPECT_EQ(std::memcmp(pages_ + 3, &value, size), 0);
        EXPECT_EQ(pages_[3 + size], 0xAA) << "more than " << size << " bytes stored";
    }
    EXPECT_EQ(platform::StoreGuarded(pages_, &value, 3), FALSE) << "no such size";
}

// The same target, changed between stores as a game may change it: skipped each time it does not
// take stores, with no fault, and written again once it does.
TEST_F(GuardedStoreTest, ATargetThatIsWritableThenReadOnlyThenDecommittedIsSkippedWithoutAFault) {
    void* chain = ExceptionChainHead();
    unsigned char* target = pages_ + kPage + 8;
    const int32_t values[] = {11, 22, 33, 44, 55};
    EXPECT_EQ(platform::StoreGuarded(target, &values[0], 4), TRUE);

    Protect(1, PAGE_READONLY);
    EXPECT_EQ(platform::StoreGuarded(target, &values[1], 4), FALSE);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(target), 11);

    Protect(1, PAGE_NOACCESS);
    EXPECT_EQ(platform::StoreGuarded(target, &values[2], 4), FALSE);

    ASSERT_TRUE(VirtualFree(pages_ + kPage, kPage, MEM_DECOMMIT));
    EXPECT_EQ(platform::StoreGuarded(target, &values[3], 4), FALSE);

    ASSERT_NE(VirtualAlloc(pages_ + kPage, kPage, MEM_COMMIT, PAGE_READWRITE), nullptr);
    EXPECT_EQ(platform::StoreGuarded(target, &values[4], 4), TRUE);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(target), 55);
    EXPECT_EQ(ExceptionChainHead(), chain);
}

TEST_F(GuardedStoreTest, GuardPagesFreeMemoryAndNullAreRefused) {
    void* chain = ExceptionChainHead();
    const int32_t value = 7;
    Protect(1, PAGE_READWRITE | PAGE_GUARD);
    EXPECT_EQ(platform::StoreGuarded(pages_ + kPage, &value, 4), FALSE);
    EXPECT_EQ(platform::StoreGuarded(nullptr, &value, 4), FALSE);
    EXPECT_EQ(platform::StoreGuarded(reinterpret_cast<void*>(uintptr_t{0xFFFFFFF0}), &value, 4), FALSE);
    // A value whose second half lies in read-only memory faults there, after its first half.
    Protect(1, PAGE_READONLY);
    const uint64_t wide = 0;
    EXPECT_EQ(platform::StoreGuarded(pages_ + kPage - 4, &wide, 8), FALSE);
    EXPECT_EQ(ExceptionChainHead(), chain);
}

TEST_F(GuardedStoreTest, RepeatedFaultsLeakNoStackAndNoChainRecord) {
    void* chain = ExceptionChainHead();
    Protect(1, PAGE_READONLY);
    const int32_t value = 7;
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(platform::StoreGuarded(pages_ + kPage + (i % 1024) * 4, &value, 4), FALSE) << i;
    }
    EXPECT_EQ(ExceptionChainHead(), chain);
}

// --- RtlUnwind that does not keep EBX, ESI and EDI -------------------------------------------

// The import slot of `name` in this program's import table: the guard calls RtlUnwind through it.
void** ImportSlot(const char* name) {
    auto* base = reinterpret_cast<unsigned char*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         library->Name != 0; ++library) {
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0) {
                return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
    }
    return nullptr;
}

}  // namespace

extern "C" {
// The platform's RtlUnwind, and how often the stand-in ran.
void* realRtlUnwind = nullptr;
volatile LONG standInCalls = 0;
// Calls the real RtlUnwind with the same four arguments, then leaves EBX, ESI and EDI changed.
void __stdcall ClobberingRtlUnwind(void*, void*, void*, void*);
// Sets EBX, ESI and EDI to known values, calls `fn`, and returns a bit for each that came back
// changed (1 EBX, 2 ESI, 4 EDI).
int __cdecl CallWithMarkedRegisters(void (*fn)());
}

#define FAULT_GUARD_STRINGIFY2(x) #x
#define FAULT_GUARD_STRINGIFY(x) FAULT_GUARD_STRINGIFY2(x)
#define FAULT_GUARD_ASM_NAME(name) FAULT_GUARD_STRINGIFY(__USER_LABEL_PREFIX__) #name

asm(R"(
    .text
    .globl )" FAULT_GUARD_ASM_NAME(ClobberingRtlUnwind) "@16" R"(
)" FAULT_GUARD_ASM_NAME(ClobberingRtlUnwind) "@16" R"(:
    lock incl )" FAULT_GUARD_ASM_NAME(standInCalls) R"(
    pushl 16(%esp)
    pushl 16(%esp)
    pushl 16(%esp)
    pushl 16(%esp)
    call *)" FAULT_GUARD_ASM_NAME(realRtlUnwind) R"(
    movl $0xDEAD0001, %ebx
    movl $0xDEAD0002, %esi
    movl $0xDEAD0003, %edi
    ret $16

    .globl )" FAULT_GUARD_ASM_NAME(CallWithMarkedRegisters) R"(
)" FAULT_GUARD_ASM_NAME(CallWithMarkedRegisters) R"(:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl $0x0B0B0B0B, %ebx
    movl $0x51515151, %esi
    movl $0xD1D1D1D1, %edi
    call *8(%ebp)
    xorl %eax, %eax
    cmpl $0x0B0B0B0B, %ebx
    je 1f
    orl $1, %eax
1:  cmpl $0x51515151, %esi
    je 2f
    orl $2, %eax
2:  cmpl $0xD1D1D1D1, %edi
    je 3f
    orl $4, %eax
3:  popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");

namespace {

class ClobberingUnwindTest : public ::testing::Test {
protected:
    void SetUp() override {
        slot_ = ImportSlot("RtlUnwind");
        ASSERT_NE(slot_, nullptr) << "RtlUnwind is not imported";
        realRtlUnwind = *slot_;
        Patch(reinterpret_cast<void*>(&ClobberingRtlUnwind));
        standInCalls = 0;
    }
    void TearDown() override {
        if (slot_ != nullptr) Patch(realRtlUnwind);
    }
    void Patch(void* function) {
        DWORD previous = 0;
        ASSERT_TRUE(VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &previous));
        *slot_ = function;
        DWORD ignored = 0;
        VirtualProtect(slot_, sizeof *slot_, previous, &ignored);
    }
    void** slot_ = nullptr;
};

BOOL lastResult = TRUE;
BOOL lastFaulted = FALSE;
volatile uintptr_t unmappedAddress = 0;

void StoreToNull() {
    const int32_t value = 1;
    lastResult = platform::StoreGuarded(reinterpret_cast<void*>(unmappedAddress), &value, 4);
}

BOOL WINAPI ReadsNull(PCRAWINPUTDEVICE, UINT, UINT) {
    return *reinterpret_cast<volatile int*>(unmappedAddress);
}

void RegisterThatFaults() {
    RAWINPUTDEVICE device = {};
    lastFaulted = FALSE;
    lastResult = platform::RegisterRawInputDevicesGuarded(ReadsNull, &device, 1, sizeof device,
                                                          &lastFaulted);
}

TEST_F(ClobberingUnwindTest, AGuardedStoreRecoversWithTheCallersRegistersIntact) {
    void* chain = ExceptionChainHead();
    lastResult = TRUE;
    EXPECT_EQ(CallWithMarkedRegisters(StoreToNull), 0);
    EXPECT_EQ(lastResult, FALSE);
    EXPECT_EQ(standInCalls, 1) << "the guard did not unwind through the import";
    EXPECT_EQ(ExceptionChainHead(), chain);
}

TEST_F(ClobberingUnwindTest, AGuardedRegistrationRecoversWithTheCallersRegistersIntact) {
    void* chain = ExceptionChainHead();
    EXPECT_EQ(CallWithMarkedRegisters(RegisterThatFaults), 0);
    EXPECT_EQ(lastResult, FALSE);
    EXPECT_EQ(lastFaulted, TRUE);
    EXPECT_EQ(standInCalls, 1);
    EXPECT_EQ(ExceptionChainHead(), chain);
}

TEST_F(ClobberingUnwindTest, ManyFaultsInARowLeaveTheStackAndChainAsTheyWere) {
    void* chain = ExceptionChainHead();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(CallWithMarkedRegisters(i % 2 ? StoreToNull : RegisterThatFaults), 0) << i;
        ASSERT_EQ(lastResult, FALSE) << i;
    }
    EXPECT_EQ(standInCalls, 2000);
    EXPECT_EQ(ExceptionChainHead(), chain);
}

}  // namespace
