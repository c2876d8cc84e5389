#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fake_com.h"
#include "game_ids.h"
#include "identifiers.h"
#include "keyboard_proxy.h"
#include "mouse_proxy.h"
#include "proxies.h"
#include "shim_test.h"

// A proxy allocation that fails: the creation paths allocate with the nothrow form.
namespace {
bool failProxyAllocation = false;
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failProxyAllocation) return nullptr;
    try {
        return ::operator new(size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

using fake::ComCall;
using fake::ComObject;

template <typename Function>
const void* Entry(Function function) {
    return reinterpret_cast<const void*>(function);
}

const void* EntryAt(const void* table, int slot) {
    return static_cast<const void* const*>(table)[slot];
}

// One row per slot of every proxy table (the member lists name every slot). The real object
// behind it is of the interface that the table serves.
struct SlotRow {
    std::string name;
    const void* table;
    ComObject::Kind innerKind;
    int slot;
    fake::SlotCall (*call)(void* object, uintptr_t seed);
};

#define ROW(TABLE, VTBL, KIND, Member)                                                        \
    SlotRow{#TABLE "." #Member, &TABLE, KIND,                                                  \
            static_cast<int>(offsetof(VTBL, Member) / sizeof(void*)),                          \
            &fake::CallSlot<&VTBL::Member>},

std::vector<SlotRow> AllSlots() {
    constexpr auto DI = ComObject::DirectInput;
    constexpr auto DI7 = ComObject::DirectInput7;
    constexpr auto DEV = ComObject::Device;
    constexpr auto DEV7 = ComObject::Device7;
#define DI_ROW(Member) ROW(DirectInputProxyTable, IDirectInputAVtbl, DI, Member)
#define DI7_ROW(Member) ROW(DirectInput7ProxyTable, IDirectInput7AVtbl, DI7, Member)
#define KEYBOARD_ROW(Member) ROW(KeyboardProxyTable, IDirectInputDeviceAVtbl, DEV, Member)
#define MOUSE_ROW(Member) ROW(MouseProxyTable, IDirectInputDeviceAVtbl, DEV, Member)
#define KEYBOARD7_ROW(Member) ROW(KeyboardExtendedProxyTable, IDirectInputDevice7AVtbl, DEV7, Member)
#define MOUSE7_ROW(Member) ROW(MouseExtendedProxyTable, IDirectInputDevice7AVtbl, DEV7, Member)
    return {
        FAKE_DIRECTINPUT_MEMBERS(DI_ROW)
        FAKE_DIRECTINPUT7_MEMBERS(DI7_ROW)
        FAKE_DEVICE_MEMBERS(KEYBOARD_ROW)
        FAKE_DEVICE_MEMBERS(MOUSE_ROW)
        FAKE_DEVICE_MEMBERS(KEYBOARD7_ROW) FAKE_DEVICE7_EXTRA_MEMBERS(KEYBOARD7_ROW)
        FAKE_DEVICE_MEMBERS(MOUSE7_ROW) FAKE_DEVICE7_EXTRA_MEMBERS(MOUSE7_ROW)
    };
}

// The slots that do not forward: the light-gun layer's methods, in the base tables directly and
// in the extended tables through an entry of the extended type.
struct Replaced {
    const void* table;
    int slot;
    const void* entry;
};
#define REPLACED_IN_BOTH(BASE, EXTENDED, Member, Function)                                        \
    Replaced{&BASE, static_cast<int>(offsetof(IDirectInputDeviceAVtbl, Member) / sizeof(void*)),  \
             Entry(&Function)},                                                                   \
        Replaced{&EXTENDED,                                                                       \
                 static_cast<int>(offsetof(IDirectInputDevice7AVtbl, Member) / sizeof(void*)),    \
                 Entry(Retargeted<&IDirectInputDevice7AVtbl::Member, &Function>())}
const Replaced kReplaced[] = {
    REPLACED_IN_BOTH(KeyboardProxyTable, KeyboardExtendedProxyTable, GetDeviceState,
                     KeyboardGetDeviceState),
    REPLACED_IN_BOTH(MouseProxyTable, MouseExtendedProxyTable, Acquire, MouseAcquire),
    REPLACED_IN_BOTH(MouseProxyTable, MouseExtendedProxyTable, GetDeviceState, MouseGetDeviceState),
    REPLACED_IN_BOTH(MouseProxyTable, MouseExtendedProxyTable, GetDeviceData, MouseGetDeviceData),
    REPLACED_IN_BOTH(MouseProxyTable, MouseExtendedProxyTable, SetCooperativeLevel,
                     MouseSetCooperativeLevel),
};

const void* ReplacementFor(const void* table, int slot) {
    for (const Replaced& r : kReplaced) {
        if (r.table == table && r.slot == slot) return r.entry;
    }
    return nullptr;
}

class ProxiesTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        shimState.initialized = 1;
        failProxyAllocation = false;
    }
    void TearDown() override {
        failProxyAllocation = false;
        ShimTest::TearDown();
    }
};

// Every slot of every table: a forwarding slot calls the same slot of `inner`, with `inner` as the
// interface pointer, the caller's arguments in order, and hands back the result unchanged; a
// replaced slot holds the light-gun method. CreateDevice and CreateDeviceEx are called here with
// a device id that is no system device, so they forward too.
TEST_F(ProxiesTest, EverySlotOfEveryTableForwardsOrHoldsItsReplacement) {
    for (const SlotRow& row : AllSlots()) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(EntryAt(row.table, row.slot), nullptr);
        if (const void* replacement = ReplacementFor(row.table, row.slot)) {
            EXPECT_EQ(EntryAt(row.table, row.slot), replacement);
            continue;
        }
        ComObject inner(row.innerKind);
        DeviceProxy proxy{row.table, inner.as<IDirectInputDeviceA>()};
        const fake::SlotCall call = row.call(&proxy, 0x5000 + 0x100 * row.slot);
        const std::vector<ComCall> expected{{&inner, row.slot, call.args, call.result}};
        EXPECT_EQ(inner.calls, expected);
    }
}

// The extended tables hand their replaced slots to the base-device method with the same object
// and arguments, and hand its result back.
IDirectInputDeviceA* retargetSelf;
std::vector<uintptr_t> retargetArgs;
HRESULT STDMETHODCALLTYPE RecordingTarget(IDirectInputDeviceA* self, DWORD cbObjectData,
                                          LPDIDEVICEOBJECTDATA rgdod, LPDWORD pdwInOut,
                                          DWORD dwFlags) {
    retargetSelf = self;
    retargetArgs = {cbObjectData, fake::ToWord(rgdod), fake::ToWord(pdwInOut), dwFlags};
    return 0x1234;
}

TEST_F(ProxiesTest, RetargetedEntryCallsItsTargetWithTheSameObjectAndArguments) {
    constexpr auto entry = Retargeted<&IDirectInputDevice7AVtbl::GetDeviceData, &RecordingTarget>();
    ComObject device(ComObject::Device);
    DeviceProxy proxy{&MouseExtendedProxyTable, device.as<IDirectInputDeviceA>()};
    auto* self = reinterpret_cast<IDirectInputDevice7A*>(&proxy);
    const HRESULT result =
        entry(self, 16, reinterpret_cast<LPDIDEVICEOBJECTDATA>(0x40), reinterpret_cast<LPDWORD>(0x80), 3);
    EXPECT_EQ(result, 0x1234);
    EXPECT_EQ(retargetSelf, reinterpret_cast<IDirectInputDeviceA*>(&proxy));
    EXPECT_EQ(retargetArgs, (std::vector<uintptr_t>{16, 0x40, 0x80, 3}));
    EXPECT_TRUE(device.calls.empty());
}

// A DirectInput proxy around a fake real object of the table's interface; the devices it creates
// are `device` (of the base device interface unless told otherwise).
struct Creation {
    ComObject real;
    ComObject device;
    DirectInputProxy proxy;
    explicit Creation(const void* table, ComObject::Kind deviceKind = ComObject::Device)
        : real(table == &DirectInput7ProxyTable ? ComObject::DirectInput7 : ComObject::DirectInput),
          device(deviceKind),
          proxy{table, real.as<IDirectInputA>()} {
        real.writesOut = true;
        real.leaves = &device;
    }
    IDirectInputA* asA() { return reinterpret_cast<IDirectInputA*>(&proxy); }
    IDirectInput7A* as7() { return reinterpret_cast<IDirectInput7A*>(&proxy); }
};

// Frees a proxy that a creation path handed out (the product never frees them).
void Free(void* proxy) { delete static_cast<DeviceProxy*>(proxy); }

struct CreateDeviceCase {
    const char* name;
    const void* directInputTable;
    const GUID* device;
    const void* expectedTable;  // nullptr: the real device comes back
};

TEST_F(ProxiesTest, CreateDeviceWrapsTheSystemKeyboardAndMouseOnly) {
    const CreateDeviceCase cases[] = {
        {"IDirectInputA mouse", &DirectInputProxyTable, &game::GUID_SysMouse, &MouseProxyTable},
        {"IDirectInputA keyboard", &DirectInputProxyTable, &game::GUID_SysKeyboard, &KeyboardProxyTable},
        {"IDirectInputA joystick", &DirectInputProxyTable, &fake::ArgumentId(0), nullptr},
        {"IDirectInput7A mouse", &DirectInput7ProxyTable, &game::GUID_SysMouse, &MouseProxyTable},
        {"IDirectInput7A keyboard", &DirectInput7ProxyTable, &game::GUID_SysKeyboard, &KeyboardProxyTable},
        {"IDirectInput7A joystick", &DirectInput7ProxyTable, &fake::ArgumentId(1), nullptr},
    };
    for (const CreateDeviceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Creation creation(c.directInputTable);
        IDirectInputA* di = creation.asA();
        LPDIRECTINPUTDEVICEA out = nullptr;
        auto* outer = reinterpret_cast<LPUNKNOWN>(0x99);
        const HRESULT result = di->lpVtbl->CreateDevice(di, *c.device, &out, outer);
        EXPECT_EQ(result, creation.real.results[3]);
        // The real call got the caller's three arguments unchanged.
        ASSERT_EQ(creation.real.calls.size(), 1u);
        EXPECT_EQ(creation.real.calls[0].args,
                  (std::vector<uintptr_t>{fake::ToWord(*c.device), fake::ToWord(&out), 0x99}));
        if (c.expectedTable == nullptr) {
            EXPECT_EQ(out, creation.device.as<IDirectInputDeviceA>());
            continue;
        }
        ASSERT_NE(out, creation.device.as<IDirectInputDeviceA>());
        const auto* proxy = reinterpret_cast<DeviceProxy*>(out);
        EXPECT_EQ(proxy->table, c.expectedTable);
        EXPECT_EQ(proxy->inner, creation.device.as<IDirectInputDeviceA>());
        Free(out);
    }
}

// An id that differs from a system device in any one of its 16 bytes is a different device.
TEST_F(ProxiesTest, DeviceIdsAreComparedInFull) {
    for (const GUID* system : {&game::GUID_SysMouse, &game::GUID_SysKeyboard}) {
        for (std::size_t byte = 0; byte < sizeof(GUID); ++byte) {
            SCOPED_TRACE(testing::Message() << "byte " << byte);
            GUID other = *system;
            // Not 0x01: the mouse and keyboard ids differ in just that bit of byte 0.
            reinterpret_cast<unsigned char*>(&other)[byte] ^= 0x80;
            EXPECT_FALSE(SameId(other, *system));
            Creation creation(&DirectInput7ProxyTable);
            LPDIRECTINPUTDEVICEA out = nullptr;
            creation.as7()->lpVtbl->CreateDevice(creation.as7(), other, &out, nullptr);
            EXPECT_EQ(out, creation.device.as<IDirectInputDeviceA>());
            void* outEx = nullptr;
            creation.as7()->lpVtbl->CreateDeviceEx(creation.as7(), other, game::IID_IDirectInputDeviceA,
                                                   &outEx, nullptr);
            EXPECT_EQ(outEx, &creation.device);
        }
    }
}

TEST_F(ProxiesTest, EachCreationMakesItsOwnProxyAroundItsOwnDevice) {
    Creation creation(&DirectInputProxyTable);
    ComObject secondDevice(ComObject::Device);
    IDirectInputA* di = creation.asA();
    LPDIRECTINPUTDEVICEA first = nullptr;
    LPDIRECTINPUTDEVICEA second = nullptr;
    di->lpVtbl->CreateDevice(di, game::GUID_SysMouse, &first, nullptr);
    creation.real.leaves = &secondDevice;
    di->lpVtbl->CreateDevice(di, game::GUID_SysMouse, &second, nullptr);
    ASSERT_NE(first, second);
    EXPECT_EQ(InnerDevice(first), creation.device.as<IDirectInputDeviceA>());
    EXPECT_EQ(InnerDevice(second), secondDevice.as<IDirectInputDeviceA>());
    Free(first);
    Free(second);
}

// A failed real creation makes no proxy: the caller finds what the real call left and its code.
// So does a success that left nothing, and a proxy that cannot be allocated.
TEST_F(ProxiesTest, NoProxyWhenTheRealCallFailsOrLeavesNothingOrMemoryRunsOut) {
    struct Case {
        const char* name;
        HRESULT realResult;
        bool leavesDevice;
        bool allocationFails;
    };
    const Case cases[] = {
        {"failure leaving a pointer", static_cast<HRESULT>(0x80040154), true, false},
        {"failure leaving null", DIERR_NOTINITIALIZED, false, false},
        {"success leaving null", 0, false, false},
        {"no memory for the proxy", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creation creation(&DirectInput7ProxyTable);
        creation.real.results[3] = c.realResult;
        creation.real.results[9] = c.realResult;
        void* left = c.leavesDevice ? static_cast<void*>(&creation.device) : nullptr;
        creation.real.leaves = left;
        failProxyAllocation = c.allocationFails;
        LPDIRECTINPUTDEVICEA out = reinterpret_cast<LPDIRECTINPUTDEVICEA>(0x77);
        EXPECT_EQ(creation.as7()->lpVtbl->CreateDevice(creation.as7(), game::GUID_SysKeyboard, &out, nullptr),
                  c.realResult);
        EXPECT_EQ(static_cast<void*>(out), left);
        void* outEx = reinterpret_cast<void*>(0x77);
        EXPECT_EQ(creation.as7()->lpVtbl->CreateDeviceEx(creation.as7(), game::GUID_SysMouse,
                                                         game::IID_IDirectInputDeviceA, &outEx, nullptr),
                  c.realResult);
        EXPECT_EQ(outEx, left);
    }
}

// CreateDeviceEx: the device id picks the kind, the interface id only the table's length. An
// extended or unknown interface gets a table long enough for IDirectInputDevice7A.
TEST_F(ProxiesTest, CreateDeviceExPicksTheTableByDeviceAndInterface) {
    const GUID device2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
    const GUID device7A = {0x57D7C6BC, 0x2356, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
    GUID nearlyBase = game::IID_IDirectInputDeviceA;
    nearlyBase.Data4[7] ^= 0x80;
    struct Case {
        const char* name;
        const GUID* device;
        const GUID* riid;
        const void* expectedTable;
    };
    const Case cases[] = {
        {"mouse, base", &game::GUID_SysMouse, &game::IID_IDirectInputDeviceA, &MouseProxyTable},
        {"mouse, 2A", &game::GUID_SysMouse, &device2A, &MouseExtendedProxyTable},
        {"mouse, 7A", &game::GUID_SysMouse, &device7A, &MouseExtendedProxyTable},
        {"mouse, unknown", &game::GUID_SysMouse, &fake::ArgumentId(2), &MouseExtendedProxyTable},
        {"mouse, base id off by one byte", &game::GUID_SysMouse, &nearlyBase, &MouseExtendedProxyTable},
        {"keyboard, base", &game::GUID_SysKeyboard, &game::IID_IDirectInputDeviceA, &KeyboardProxyTable},
        {"keyboard, 2A", &game::GUID_SysKeyboard, &device2A, &KeyboardExtendedProxyTable},
        {"keyboard, 7A", &game::GUID_SysKeyboard, &device7A, &KeyboardExtendedProxyTable},
        {"joystick, 7A", &fake::ArgumentId(3), &device7A, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creation creation(&DirectInput7ProxyTable);
        void* out = nullptr;
        auto* outer = reinterpret_cast<LPUNKNOWN>(0x55);
        IDirectInput7A* di = creation.as7();
        EXPECT_EQ(di->lpVtbl->CreateDeviceEx(di, *c.device, *c.riid, &out, outer), creation.real.results[9]);
        ASSERT_EQ(creation.real.calls.size(), 1u);
        EXPECT_EQ(creation.real.calls[0].slot, 9);
        EXPECT_EQ(creation.real.calls[0].args,
                  (std::vector<uintptr_t>{fake::ToWord(*c.device), fake::ToWord(*c.riid), fake::ToWord(&out), 0x55}));
        if (c.expectedTable == nullptr) {
            EXPECT_EQ(out, &creation.device);
            continue;
        }
        ASSERT_NE(out, &creation.device);
        EXPECT_EQ(static_cast<DeviceProxy*>(out)->table, c.expectedTable);
        EXPECT_EQ(static_cast<DeviceProxy*>(out)->inner, creation.device.as<IDirectInputDeviceA>());
        Free(out);
    }
}

// Poll on an IDirectInputDevice7A proxy reaches the real device's Poll.
TEST_F(ProxiesTest, ExtendedDeviceProxyForwardsPoll) {
    Creation creation(&DirectInput7ProxyTable, ComObject::Device7);
    const GUID device7A = {0x57D7C6BC, 0x2356, 0x11D3, {0x8E, 0x9D, 0x00, 0xC0, 0x4F, 0x68, 0x44, 0xAE}};
    void* out = nullptr;
    creation.as7()->lpVtbl->CreateDeviceEx(creation.as7(), game::GUID_SysKeyboard, device7A, &out, nullptr);
    auto* device = static_cast<IDirectInputDevice7A*>(out);
    EXPECT_EQ(device->lpVtbl->Poll(device), creation.device.results[25]);
    ASSERT_EQ(creation.device.calls.size(), 1u);
    EXPECT_EQ(creation.device.calls[0].slot, 25);
    EXPECT_EQ(creation.device.calls[0].self, &creation.device);
    Free(out);
}

// QueryInterface and Release go straight to the real object: a query hands out the real
// interface with the real count raised, even for the proxy's own interface id, and Release
// returns the real count.
TEST_F(ProxiesTest, QueryInterfaceAndReleaseReachTheRealObject) {
    struct Case {
        const void* table;
        ComObject::Kind kind;
    };
    for (const Case& c : {Case{&KeyboardProxyTable, ComObject::Device},
                          Case{&MouseExtendedProxyTable, ComObject::Device7}}) {
        const void* table = c.table;
        ComObject device(c.kind);
        device.writesOut = true;
        device.leaves = &device;
        DeviceProxy proxy{table, device.as<IDirectInputDeviceA>()};
        auto* self = reinterpret_cast<IDirectInputDeviceA*>(&proxy);
        void* queried = nullptr;
        EXPECT_EQ(self->lpVtbl->QueryInterface(self, game::IID_IDirectInputDeviceA, &queried),
                  device.results[0]);
        EXPECT_EQ(queried, &device);
        EXPECT_EQ(device.refCount, 2u);
        EXPECT_EQ(self->lpVtbl->Release(self), 1u);
        EXPECT_EQ(self->lpVtbl->Release(self), 0u);
        EXPECT_EQ(device.refCount, 0u);
    }
    Creation creation(&DirectInput7ProxyTable);
    creation.real.leaves = &creation.real;
    void* queried = nullptr;
    IDirectInput7A* di = creation.as7();
    di->lpVtbl->QueryInterface(di, game::IID_IDirectInput7A, &queried);
    EXPECT_EQ(queried, &creation.real);
    EXPECT_EQ(di->lpVtbl->AddRef(di), 3u);
    EXPECT_EQ(di->lpVtbl->Release(di), 2u);
}

// Calls as a game written in C makes them: its identifiers are pointers, and may be null.
FORWARDS_NULL_IDS HRESULT CreateDeviceFromC(IDirectInputA* di, const GUID* device,
                                            LPDIRECTINPUTDEVICEA* out) {
    return di->lpVtbl->CreateDevice(di, *device, out, nullptr);
}
FORWARDS_NULL_IDS HRESULT QueryInterfaceFromC(IDirectInputA* di, const GUID* riid, void** out) {
    return di->lpVtbl->QueryInterface(di, *riid, out);
}
FORWARDS_NULL_IDS HRESULT CreateDeviceExFromC(IDirectInput7A* di, const GUID* device,
                                              const GUID* riid, void** out) {
    return di->lpVtbl->CreateDeviceEx(di, *device, *riid, out, nullptr);
}

// A null identifier is never read: the real call gets it and the game gets the platform's answer,
// with nothing wrapped.
TEST_F(ProxiesTest, ANullIdentifierReachesTheRealCallUnread) {
    for (const void* table : {static_cast<const void*>(&DirectInputProxyTable),
                              static_cast<const void*>(&DirectInput7ProxyTable)}) {
        SCOPED_TRACE(table == &DirectInputProxyTable ? "IDirectInputA" : "IDirectInput7A");
        Creation creation(table);
        creation.real.writesOut = false;
        creation.real.results[0] = E_POINTER;
        creation.real.results[3] = E_INVALIDARG;
        LPDIRECTINPUTDEVICEA device = reinterpret_cast<LPDIRECTINPUTDEVICEA>(0x77);
        EXPECT_EQ(CreateDeviceFromC(creation.asA(), nullptr, &device), E_INVALIDARG);
        EXPECT_EQ(device, reinterpret_cast<LPDIRECTINPUTDEVICEA>(0x77));
        void* queried = nullptr;
        EXPECT_EQ(QueryInterfaceFromC(creation.asA(), nullptr, &queried), E_POINTER);
        ASSERT_EQ(creation.real.calls.size(), 2u);
        EXPECT_EQ(creation.real.calls[0].args,
                  (std::vector<uintptr_t>{0, fake::ToWord(&device), 0}));
        EXPECT_EQ(creation.real.calls[1].args, (std::vector<uintptr_t>{0, fake::ToWord(&queried)}));
    }

    // CreateDeviceEx: either identifier may be missing.
    struct Case {
        const char* name;
        const GUID* device;
        const GUID* riid;
    };
    const Case cases[] = {
        {"no device id", nullptr, &game::IID_IDirectInputDeviceA},
        {"no interface id, system mouse", &game::GUID_SysMouse, nullptr},
        {"no interface id, system keyboard", &game::GUID_SysKeyboard, nullptr},
        {"neither", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Creation creation(&DirectInput7ProxyTable);
        creation.real.writesOut = false;
        creation.real.results[9] = E_INVALIDARG;
        void* out = reinterpret_cast<void*>(0x77);
        EXPECT_EQ(CreateDeviceExFromC(creation.as7(), c.device, c.riid, &out), E_INVALIDARG);
        EXPECT_EQ(out, reinterpret_cast<void*>(0x77));
        ASSERT_EQ(creation.real.calls.size(), 1u);
        EXPECT_EQ(creation.real.calls[0].args,
                  (std::vector<uintptr_t>{fake::ToWord(c.device), fake::ToWord(c.riid),
                                          fake::ToWord(&out), 0}));
    }
}

}  // namespace
