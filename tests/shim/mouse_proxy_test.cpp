// The mouse proxy's four replacement methods: the real mouse's state and buffered data blanked as
// the profile asks, exclusive access turned into non-exclusive with the cursor hidden, and no
// real Acquire while the guns come as Raw Input.
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "mouse_proxy.h"
#include "proxies.h"
#include "shim_test.h"

namespace {

// A real mouse device whose four methods the test scripts; any other call fails the test. Each
// script sees the arguments as the real device would, at the moment of the call.
struct FakeMouse {
    // The Of cast below turns a device pointer back into its FakeMouse, which works because this
    // is the first field: the proxy is handed &object, and that is the FakeMouse's own address.
    IDirectInputDeviceA object;
    IDirectInputDeviceAVtbl table;
    std::function<HRESULT()> acquire;
    std::function<HRESULT(DWORD, LPVOID)> getDeviceState;
    std::function<HRESULT(DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD)> getDeviceData;
    std::function<HRESULT(HWND, DWORD)> setCooperativeLevel;

    // Members start in declaration order, so object takes the address of table before table is
    // zero-filled; the fill leaves every slot but the four set here null, so any other method the
    // proxy calls would crash the test.
    FakeMouse() : object{&table}, table{} {
        table.Acquire = &Acquire;
        table.GetDeviceState = &GetDeviceState;
        table.GetDeviceData = &GetDeviceData;
        table.SetCooperativeLevel = &SetCooperativeLevel;
    }
    static FakeMouse& Of(IDirectInputDeviceA* self) { return *reinterpret_cast<FakeMouse*>(self); }
    static HRESULT STDMETHODCALLTYPE Acquire(IDirectInputDeviceA* self) {
        return Of(self).Call(Of(self).acquire);
    }
    static HRESULT STDMETHODCALLTYPE GetDeviceState(IDirectInputDeviceA* self, DWORD cbData,
                                                    LPVOID lpvData) {
        return Of(self).Call(Of(self).getDeviceState, cbData, lpvData);
    }
    static HRESULT STDMETHODCALLTYPE GetDeviceData(IDirectInputDeviceA* self, DWORD cbObjectData,
                                                   LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,
                                                   DWORD dwFlags) {
        return Of(self).Call(Of(self).getDeviceData, cbObjectData, rgdod, pdwInOut, dwFlags);
    }
    static HRESULT STDMETHODCALLTYPE SetCooperativeLevel(IDirectInputDeviceA* self, HWND window,
                                                         DWORD dwFlags) {
        return Of(self).Call(Of(self).setCooperativeLevel, window, dwFlags);
    }
    // An empty script means the test expected no call of that method, so the call is reported as a
    // failure and the proxy gets E_FAIL.
    template <typename Script, typename... Args>
    HRESULT Call(Script& script, Args... args) {
        if (!script) {
            ADD_FAILURE() << "unexpected call of the real device";
            return E_FAIL;
        }
        return script(args...);
    }
};

// The window handle is only compared by identity and never used as a real window.
const HWND kWindow = reinterpret_cast<HWND>(0x1000);
// A distinctive result, so a test can see that the proxy returned the real device's result
// unchanged.
constexpr HRESULT kRealResult = 0x7123;

class MouseTest : public ShimTest {
protected:
    // Every test starts with both buttons and movement cancelled; tests that need other settings
    // overwrite them.
    void SetUp() override {
        ShimTest::SetUp();
        shimState.cancelMouseButtons = 1;
        shimState.cancelMouseMove = 1;
        // Each ShowCursor call is recorded, and the fake returns minus the number of calls so far,
        // like a display count that falls by one with each hide.
        fakes().ShowCursor = [this](BOOL show) {
            cursorCalls.push_back(show);
            return -static_cast<int>(cursorCalls.size());
        };
    }
    IDirectInputDeviceA* Proxy() { return reinterpret_cast<IDirectInputDeviceA*>(&proxy); }

    FakeMouse mouse;
    // Proxy() hands out this object's address as the device, so the replacement methods see the
    // proxy as their self and reach the fake mouse through it.
    DeviceProxy proxy{nullptr, &mouse.object};
    std::vector<BOOL> cursorCalls;
};

// --- Acquire -----------------------------------------------------------------------------------

TEST_F(MouseTest, AcquireReachesTheRealMouseOnlyWhileRawInputIsNotRegistered) {
    // The real Acquire returns DIERR_INPUTLOST, so a pass-through can be told apart from the
    // proxy's own DI_OK.
    int acquires = 0;
    mouse.acquire = [&] {
        ++acquires;
        return DIERR_INPUTLOST;
    };
    // Both passes give the same answers, so the enabled flag plays no part: only
    // rawInputRegistered decides whether the real device is acquired.
    for (int enabled = 0; enabled < 2; ++enabled) {
        SCOPED_TRACE(testing::Message() << "enabled " << enabled);
        shimState.enabled = enabled;
        shimState.rawInputRegistered = 0;
        EXPECT_EQ(MouseAcquire(Proxy()), DIERR_INPUTLOST);
        shimState.rawInputRegistered = 1;
        EXPECT_EQ(MouseAcquire(Proxy()), DI_OK);
    }
    // One real call per pass, the unregistered one in each; a registered call never reaches the
    // fake.
    EXPECT_EQ(acquires, 2);
}

// --- GetDeviceState ----------------------------------------------------------------------------

struct StateRow {
    const char* name;
    int32_t enabled, cancelButtons, cancelMove;
    bool axesCleared, buttonsCleared;
};
// "any non-zero value counts" uses 2 and -1, so a cancel flag is tested for non-zero rather than
// for 1; "layer off" keeps the cancels on to show that enabled = 0 overrides them.
const StateRow kStateRows[] = {
    {"both cancelled", 1, 1, 1, true, true},
    {"buttons only", 1, 1, 0, false, true},
    {"movement only", 1, 0, 1, true, false},
    {"nothing cancelled", 1, 0, 0, false, false},
    {"any non-zero value counts", 1, 2, -1, true, true},
    {"layer off", 0, 1, 1, false, false},
};

TEST_F(MouseTest, GetDeviceStateClearsWhatTheProfileCancels) {
    for (const StateRow& row : kStateRows) {
        // The clearing is checked after a failing real call too, so it does not depend on the
        // result being DI_OK.
        for (HRESULT real : {DI_OK, DIERR_NOTACQUIRED}) {
            SCOPED_TRACE(testing::Message() << row.name << ", real result " << real);
            shimState.enabled = row.enabled;
            shimState.cancelMouseButtons = row.cancelButtons;
            shimState.cancelMouseMove = row.cancelMove;
            DIMOUSESTATE2 state = {};
            mouse.getDeviceState = [&](DWORD cbData, LPVOID lpvData) {
                EXPECT_EQ(cbData, sizeof state);
                EXPECT_EQ(lpvData, &state);
                // The real mouse: moved, wheel turned, all eight buttons down.
                state = DIMOUSESTATE2{-7, 9, 120, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}};
                return real;
            };
            EXPECT_EQ(MouseGetDeviceState(Proxy(), sizeof state, &state), real);
            // lZ, the wheel, counts as movement: clearing movement zeroes all three axes.
            const LONG axes[3] = {state.lX, state.lY, state.lZ};
            const LONG realAxes[3] = {-7, 9, 120};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(axes[i], row.axesCleared ? 0 : realAxes[i]) << "axis " << i;
            }
            for (int i = 0; i < 8; ++i) {
                // Buttons 4 to 7 (DIMOUSESTATE2 only) always come through.
                const BYTE expected = (row.buttonsCleared && i < 4) ? 0 : 0x80;
                EXPECT_EQ(state.rgbButtons[i], expected) << "button " << i;
            }
        }
    }
}

// The real call writes nothing here, so any zero byte was written by the proxy, which clears at
// most min(cbData, 16) bytes; for example cbData 11 clears bytes 0 to 10 and leaves the rest of
// the 24 bytes at 0xEE, and cbData 0 clears nothing.
TEST_F(MouseTest, GetDeviceStateNeverClearsPastTheCallersBuffer) {
    for (DWORD cbData : {0u, 4u, 11u, 12u, 14u, 16u}) {
        SCOPED_TRACE(testing::Message() << "cbData " << cbData);
        std::array<BYTE, 24> buffer;
        buffer.fill(0xEE);
        mouse.getDeviceState = [](DWORD, LPVOID) { return kRealResult; };
        EXPECT_EQ(MouseGetDeviceState(Proxy(), cbData, buffer.data()), kRealResult);
        for (DWORD i = 0; i < buffer.size(); ++i) {
            // 16 is the size of DIMOUSESTATE (three LONG axes and four button bytes), so the 17th
            // and later bytes of a DIMOUSESTATE2 stay untouched, which is why buttons 4 to 7
            // always come through.
            EXPECT_EQ(buffer[i], (i < cbData && i < 16) ? 0 : 0xEE) << "byte " << i;
        }
    }
    // A null buffer is still passed to the real device, and its result is returned, with nothing
    // cleared.
    mouse.getDeviceState = [](DWORD cbData, LPVOID lpvData) {
        EXPECT_EQ(lpvData, nullptr);
        return kRealResult;
    };
    EXPECT_EQ(MouseGetDeviceState(Proxy(), sizeof(DIMOUSESTATE), nullptr), kRealResult);
}

// --- GetDeviceData -----------------------------------------------------------------------------

TEST_F(MouseTest, GetDeviceDataDiscardsEveryBufferedEventWhileCancelling) {
    struct Row {
        const char* name;
        int32_t cancelButtons, cancelMove;
        DWORD flags;
        HRESULT real;
    };
    // The peek row, the failing real call and the overflow row all end as a plain flush, because
    // the proxy ignores the caller's flags and the real result.
    const Row rows[] = {
        {"both", 1, 1, 0, DI_OK},
        {"buttons only", 1, 0, 0, DI_OK},
        {"movement only", 0, 1, 0, DI_OK},
        {"peek", 1, 1, DIGDD_PEEK, DI_OK},
        {"failing real call", 1, 1, 0, DIERR_NOTACQUIRED},
        {"buffer overflow", 1, 1, 0, DI_BUFFEROVERFLOW},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shimState.cancelMouseButtons = row.cancelButtons;
        shimState.cancelMouseMove = row.cancelMove;
        DIDEVICEOBJECTDATA records[4];
        std::memset(records, 0xEE, sizeof records);
        DWORD inOut = 4;
        int flushes = 0;
        // A flush is one real call with a null buffer, the caller's own count pointer set to
        // INFINITE and flags 0; the 17 written back is the real device's discard count, which the
        // proxy then replaces with 0.
        mouse.getDeviceData = [&](DWORD cbObjectData, LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,
                                  DWORD dwFlags) {
            ++flushes;
            EXPECT_EQ(cbObjectData, sizeof(DIDEVICEOBJECTDATA));
            EXPECT_EQ(rgdod, nullptr);
            EXPECT_EQ(pdwInOut, &inOut);
            EXPECT_EQ(*pdwInOut, INFINITE);
            EXPECT_EQ(dwFlags, 0u);
            *pdwInOut = 17;  // how many it discarded
            return row.real;
        };
        // Whatever the real call returned, the caller gets DI_OK, a count of 0 and its record
        // buffer untouched, as if no events were buffered.
        EXPECT_EQ(MouseGetDeviceData(Proxy(), sizeof(DIDEVICEOBJECTDATA), records, &inOut, row.flags),
                  DI_OK);
        EXPECT_EQ(flushes, 1);
        EXPECT_EQ(inOut, 0u);
        const BYTE* bytes = reinterpret_cast<const BYTE*>(records);
        for (size_t i = 0; i < sizeof records; ++i) ASSERT_EQ(bytes[i], 0xEE) << "byte " << i;
    }
}

TEST_F(MouseTest, GetDeviceDataForwardsUnchangedWhenNothingIsCancelled) {
    struct Row {
        const char* name;
        int32_t enabled, cancelButtons, cancelMove;
        bool nullCount;
    };
    // A flush needs the caller's count pointer to write INFINITE into, so with a null count the
    // call is forwarded as it stands even though both cancels are on.
    const Row rows[] = {
        {"layer off", 0, 1, 1, false},
        {"no cancelling", 1, 0, 0, false},
        {"no count to flush with", 1, 1, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        shimState.enabled = row.enabled;
        shimState.cancelMouseButtons = row.cancelButtons;
        shimState.cancelMouseMove = row.cancelMove;
        DIDEVICEOBJECTDATA records[2] = {};
        DWORD inOut = 2;
        LPDWORD count = row.nullCount ? nullptr : &inOut;
        // The forwarded call keeps every argument: size 20, the caller's records, the same count
        // pointer and DIGDD_PEEK, and the records, count and DIERR_INPUTLOST the real device gives
        // all reach the caller.
        mouse.getDeviceData = [&](DWORD cbObjectData, LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,
                                  DWORD dwFlags) {
            EXPECT_EQ(cbObjectData, 20u);
            EXPECT_EQ(rgdod, records);
            EXPECT_EQ(pdwInOut, count);
            if (pdwInOut != nullptr) {
                EXPECT_EQ(*pdwInOut, 2u);
                *pdwInOut = 1;
            }
            EXPECT_EQ(dwFlags, static_cast<DWORD>(DIGDD_PEEK));
            records[0].dwOfs = 12;
            return DIERR_INPUTLOST;
        };
        EXPECT_EQ(MouseGetDeviceData(Proxy(), 20, records, count, DIGDD_PEEK), DIERR_INPUTLOST);
        EXPECT_EQ(records[0].dwOfs, 12u);
        if (count != nullptr) {
            EXPECT_EQ(inOut, 1u);
        }
    }
}

// --- SetCooperativeLevel -----------------------------------------------------------------------

TEST_F(MouseTest, SetCooperativeLevelRefusesExclusiveAccessAndHidesTheCursor) {
    struct Row {
        DWORD asked, passed;
    };
    const Row rows[] = {
        {DISCL_EXCLUSIVE | DISCL_FOREGROUND, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND},   // 0x5 -> 0x6
        {DISCL_EXCLUSIVE | DISCL_BACKGROUND, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND},   // 0x9 -> 0xA
        {DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE, DISCL_FOREGROUND},                      // 0x3 -> 0x4
        {DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND},
        {DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND},
        {DISCL_EXCLUSIVE, DISCL_NONEXCLUSIVE},
        {0, 0},
    };
    // The rewrite of the flags and the hidden cursor are checked with the layer off as well as on,
    // so neither depends on enabled.
    for (int enabled = 0; enabled < 2; ++enabled) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "enabled " << enabled << ", flags " << row.asked);
            shimState.enabled = enabled;
            cursorCalls.clear();
            std::vector<DWORD> passed;
            mouse.setCooperativeLevel = [&](HWND window, DWORD flags) {
                EXPECT_EQ(window, kWindow);
                EXPECT_TRUE(cursorCalls.empty());  // the cursor is hidden after the real call
                passed.push_back(flags);
                return kRealResult;
            };
            EXPECT_EQ(MouseSetCooperativeLevel(Proxy(), kWindow, row.asked), kRealResult);
            EXPECT_EQ(passed, std::vector<DWORD>{row.passed});
            EXPECT_EQ(cursorCalls, std::vector<BOOL>{FALSE});
        }
    }
}

// The cursor is hidden once on every call, even after the real call fails and even when it is
// already hidden, so three calls give three hides.
TEST_F(MouseTest, EverySetCooperativeLevelHidesTheCursorOnceFailedCallsIncluded) {
    mouse.setCooperativeLevel = [](HWND, DWORD) { return DIERR_INVALIDPARAM; };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(MouseSetCooperativeLevel(Proxy(), kWindow, DISCL_EXCLUSIVE | DISCL_FOREGROUND),
                  DIERR_INVALIDPARAM);
    }
    EXPECT_EQ(cursorCalls, (std::vector<BOOL>{FALSE, FALSE, FALSE}));
}

}  // namespace
