// The exception guard around the Raw Input registration, with the product's own provider on the
// real platform: a registration call that faults in any way leaves Raw Input unregistered, the
// thread's exception chain as it was, and the window hook in place.
#include <gtest/gtest.h>
#include <intrin.h>

#include <cstring>

#include "platform.h"
#include "shim_state.h"
#include "window_hook.h"

namespace {

using RegisterFn = BOOL(WINAPI*)(PCRAWINPUTDEVICE, UINT, UINT);

// On 32-bit x86 Windows, FS:[0] holds the head of the thread's structured exception handler chain.
// Each test compares it before and after, to show that the guard removed every record it pushed.
void* ExceptionChainHead() { return reinterpret_cast<void*>(__readfsdword(0)); }

// Opaque to the compiler, so the bad access is a real load at run time.
volatile uintptr_t unmappedAddress = 0;
// The divisor is volatile for the same reason, so that 7 / divisor is a real division at run time
// and is neither folded nor rejected at compile time.
volatile int divisor = 0;

// Each fault function has the RegisterFn signature, so it can stand in for the registration call,
// and each faults before its return statement.
BOOL WINAPI ReadsNull(PCRAWINPUTDEVICE, UINT, UINT) {
    return *reinterpret_cast<volatile int*>(unmappedAddress);
}
BOOL WINAPI WritesNull(PCRAWINPUTDEVICE, UINT, UINT) {
    *reinterpret_cast<volatile int*>(unmappedAddress + 8) = 1;
    return TRUE;
}
BOOL WINAPI RaisesException(PCRAWINPUTDEVICE, UINT, UINT) {
    RaiseException(0xE0474E55, 0, 0, nullptr);
    return TRUE;
}
BOOL WINAPI RaisesNoncontinuable(PCRAWINPUTDEVICE, UINT, UINT) {
    // EXCEPTION_NONCONTINUABLE forbids resuming at the fault, so this case passes only if the
    // guard leaves the callee by unwinding.
    RaiseException(0xE0474E56, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return TRUE;
}
BOOL WINAPI DividesByZero(PCRAWINPUTDEVICE, UINT, UINT) { return 7 / divisor; }
BOOL WINAPI Breaks(PCRAWINPUTDEVICE, UINT, UINT) {
    // __debugbreak raises a breakpoint exception, which the guard must treat like any other fault.
    __debugbreak();
    return TRUE;
}

struct Fault {
    const char* name;
    RegisterFn fn;
};
// Two tests iterate this table, and each entry's name goes into SCOPED_TRACE so that a failure
// names its fault.
const Fault kFaults[] = {
    {"read at null", ReadsNull},
    {"write near null", WritesNull},
    {"RaiseException", RaisesException},
    {"non-continuable RaiseException", RaisesNoncontinuable},
    {"integer divide by zero", DividesByZero},
    {"breakpoint", Breaks},
};

struct SeenCall {
    PCRAWINPUTDEVICE devices = nullptr;
    UINT count = 0;
    UINT size = 0;
};
// Succeeds fills this in so that the first test can check the guard forwards the pointer, count
// and size unchanged.
SeenCall seenCall;

BOOL WINAPI Succeeds(PCRAWINPUTDEVICE devices, UINT count, UINT size) {
    seenCall = {devices, count, size};
    return TRUE;
}
BOOL WINAPI Fails(PCRAWINPUTDEVICE, UINT, UINT) { return FALSE; }

// Passes one zeroed device, for tests that look only at the return value and the faulted flag.
BOOL Guarded(RegisterFn fn, BOOL* faulted) {
    RAWINPUTDEVICE device = {};
    return platform::RegisterRawInputDevicesGuarded(fn, &device, 1, sizeof(device), faulted);
}

TEST(RawInputGuard, PassesTheResultOfACallThatDoesNotFault) {
    void* chain = ExceptionChainHead();
    RAWINPUTDEVICE devices[2] = {};
    // faulted starts as TRUE so that the test shows the guard writes FALSE and does not just leave
    // the flag alone.
    BOOL faulted = TRUE;
    EXPECT_EQ(platform::RegisterRawInputDevicesGuarded(Succeeds, devices, 2, 12, &faulted), TRUE);
    EXPECT_EQ(faulted, FALSE);
    EXPECT_EQ(seenCall.devices, devices);
    EXPECT_EQ(seenCall.count, 2u);
    EXPECT_EQ(seenCall.size, 12u);

    faulted = TRUE;
    // Fails returns FALSE without a fault. The FALSE must come back with faulted still FALSE, so
    // that a caller can tell a refused registration from a faulting one.
    EXPECT_EQ(Guarded(Fails, &faulted), FALSE);
    EXPECT_EQ(faulted, FALSE);
    EXPECT_EQ(ExceptionChainHead(), chain);
}

TEST(RawInputGuard, SurvivesEveryKindOfFaultWithTheCallersStateIntact) {
    void* chain = ExceptionChainHead();
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        // Locals that live across the call in callee-saved registers or on the stack.
        volatile uint32_t before = 0x5EC0DE;
        uint32_t mixed = 17;
        BOOL faulted = FALSE;
        EXPECT_EQ(Guarded(fault.fn, &faulted), FALSE);
        EXPECT_EQ(faulted, TRUE);
        // If recovery restored the stack or callee-saved registers wrongly, this would differ: 17
        // * 3 = 51, plus before (0x5EC0DE), gives the expected 51 + 0x5EC0DE.
        mixed = mixed * 3 + before;
        EXPECT_EQ(mixed, 51u + 0x5EC0DE);
        EXPECT_EQ(ExceptionChainHead(), chain);
    }
}

TEST(RawInputGuard, RepeatedFaultsLeakNoStackAndNoChainRecord) {
    void* chain = ExceptionChainHead();
    // The loop runs 20000 times, alternating RaisesException (even i) and ReadsNull (odd i). If
    // each fault leaked a frame or a chain record, the stack would run out or the head would move.
    // ASSERT stops at the first miss.
    for (int i = 0; i < 20000; ++i) {
        BOOL faulted = FALSE;
        Guarded(i % 2 ? ReadsNull : RaisesException, &faulted);
        ASSERT_EQ(faulted, TRUE) << "call " << i;
    }
    EXPECT_EQ(ExceptionChainHead(), chain);
}

// A record of the faulting code's own, which does not handle the fault: it must see the unwind.
struct ChainRecord {
    // The field order matches the system's x86 registration record, a link to the previous record
    // and then the handler, which the dispatcher walks in that order.
    ChainRecord* previous;
    void* handler;
};
int innerUnwinds = 0;
int innerSearches = 0;

// Counts the search-pass calls and the unwind-pass calls (EXCEPTION_UNWINDING set). It always
// continues the search, so the exception goes on to the guard.
extern "C" EXCEPTION_DISPOSITION __cdecl CountingHandler(EXCEPTION_RECORD* record, void*, CONTEXT*,
                                                          void*) {
    if (record->ExceptionFlags & EXCEPTION_UNWINDING) {
        ++innerUnwinds;
    } else {
        ++innerSearches;
    }
    return ExceptionContinueSearch;
}

// Pushes its own record onto FS:[0], linked to the current head. The restore after RaiseException
// runs only if execution resumes; otherwise only the unwind takes the record off.
BOOL WINAPI FaultsUnderItsOwnRecord(PCRAWINPUTDEVICE, UINT, UINT) {
    ChainRecord record = {static_cast<ChainRecord*>(ExceptionChainHead()),
                          reinterpret_cast<void*>(&CountingHandler)};
    __writefsdword(0, reinterpret_cast<DWORD>(&record));
    RaiseException(0xE0474E57, 0, 0, nullptr);
    __writefsdword(0, reinterpret_cast<DWORD>(record.previous));
    return TRUE;
}

TEST(RawInputGuard, UnwindsTheRecordsThatTheFaultingCodeLeftOnTheChain) {
    void* chain = ExceptionChainHead();
    innerUnwinds = innerSearches = 0;
    BOOL faulted = FALSE;
    EXPECT_EQ(Guarded(FaultsUnderItsOwnRecord, &faulted), FALSE);
    EXPECT_EQ(faulted, TRUE);
    // One search call and then one unwind call show that the guard unwound the record above it,
    // calling its handler, before taking over.
    EXPECT_EQ(innerSearches, 1);
    EXPECT_EQ(innerUnwinds, 1);
    EXPECT_EQ(ExceptionChainHead(), chain);
}

// A fault that the called code catches itself never reaches the outer guard.
BOOL WINAPI CatchesItsOwnFault(PCRAWINPUTDEVICE devices, UINT count, UINT size) {
    BOOL innerFaulted = FALSE;
    // The inner guard catches ReadsNull and reports TRUE, so the outer guard sees a normal TRUE
    // return and faulted FALSE.
    platform::RegisterRawInputDevicesGuarded(ReadsNull, devices, count, size, &innerFaulted);
    return innerFaulted;
}

TEST(RawInputGuard, LeavesFaultsThatTheCalledCodeHandlesToIt) {
    void* chain = ExceptionChainHead();
    BOOL faulted = TRUE;
    EXPECT_EQ(Guarded(CatchesItsOwnFault, &faulted), TRUE);
    EXPECT_EQ(faulted, FALSE);
    EXPECT_EQ(ExceptionChainHead(), chain);
}

// HookGameWindow on a real window of this thread.
int originalProcMessages = 0;
// Answers WM_USER + 7 with 0x1234 and counts the message, so that after hooking, one send shows
// that messages still reach this procedure.
LRESULT CALLBACK OriginalProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER + 7) {
        ++originalProcMessages;
        return 0x1234;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr char kClassName[] = "MorvaneGuardTestWindow";
constexpr char kTitle[] = "Morvane guard test";

class HookedWindowTest : public ::testing::Test {
protected:
    // Creates a window of this thread with kClassName and kTitle, and copies those names and the
    // multiGun value "raw" into shimState. The tests then expect HookGameWindow to take this
    // window as shimState.gameWindow.
    void SetUp() override {
        ResetRecords();
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = OriginalProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kClassName;
        RegisterClassA(&windowClass);  // fails harmlessly once the class exists
        window_ = CreateWindowExA(0, kClassName, kTitle, WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window_, nullptr) << "CreateWindowExA error " << GetLastError();
        std::strcpy(shimState.windowClass, kClassName);
        std::strcpy(shimState.windowTitle, kTitle);
        std::strcpy(shimState.multiGun, "raw");
        originalProcMessages = 0;
    }
    void TearDown() override {
        if (window_ != nullptr) DestroyWindow(window_);
        ResetRecords();
    }
    // Called before and after each test, so that one test's window, slots or bound functions never
    // carry into the next.
    static void ResetRecords() {
        shimState = ShimState{};
        playerSlots[0] = PlayerSlot{};
        playerSlots[1] = PlayerSlot{};
        realLibrary = RealLibrary{};
    }
    // Checks the subclassing: GameWindowProc installed, the old procedure kept in the
    // "lpOriginalWindowProc" property, and a sent message reaching OriginalProc exactly once with
    // its 0x1234 passed back.
    void ExpectHookInPlace() {
        EXPECT_EQ(shimState.gameWindow.load(), window_);
        EXPECT_EQ(GetWindowLongA(window_, GWL_WNDPROC), reinterpret_cast<LONG>(&GameWindowProc));
        EXPECT_EQ(GetPropA(window_, "lpOriginalWindowProc"), reinterpret_cast<HANDLE>(&OriginalProc));
        EXPECT_EQ(SendMessageA(window_, WM_USER + 7, 0, 0), 0x1234);
        EXPECT_EQ(originalProcMessages, 1);
    }
    HWND window_ = nullptr;
};

TEST_F(HookedWindowTest, AFaultingRegistrationLeavesRawInputOffAndTheHookInPlace) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        // Each fault gets a fresh window and fresh state. The first pass tears down the window the
        // fixture made, and the fixture's own TearDown destroys the last one.
        TearDown();
        SetUp();
        void* chain = ExceptionChainHead();
        shimState.rawInputRegistered = 1;  // the fault must clear it, not leave it
        // HookGameWindow's registration now calls the fault function.
        realLibrary.RegisterRawInputDevices = fault.fn;
        HookGameWindow();
        EXPECT_EQ(shimState.rawInputRegistered.load(), 0);
        EXPECT_EQ(ExceptionChainHead(), chain);
        ExpectHookInPlace();
    }
}

TEST_F(HookedWindowTest, ThePlatformsRegistrationSucceedsForTheGameWindow) {
    realLibrary.RegisterRawInputDevices = &::RegisterRawInputDevices;
    HookGameWindow();
    EXPECT_EQ(shimState.rawInputRegistered.load(), 1);
    ExpectHookInPlace();

    RAWINPUTDEVICE registered[4] = {};
    UINT count = 4;
    ASSERT_EQ(GetRegisteredRawInputDevices(registered, &count, sizeof(RAWINPUTDEVICE)), 1u);
    // Usage page 1, usage 2 is the HID generic desktop mouse, targeted at the test window.
    EXPECT_EQ(registered[0].usUsagePage, 1);
    EXPECT_EQ(registered[0].usUsage, 2);
    EXPECT_EQ(registered[0].hwndTarget, window_);

    // RIDEV_REMOVE with a null target takes the registration off again, so it does not stay in the
    // process after the test.
    RAWINPUTDEVICE remove = {1, 2, RIDEV_REMOVE, nullptr};
    RegisterRawInputDevices(&remove, 1, sizeof(remove));
}

}  // namespace
