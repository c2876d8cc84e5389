#include "proxies.h"

#include <cstddef>
#include <new>

#include "identifiers.h"
#include "keyboard_proxy.h"
#include "mouse_proxy.h"
#include "proxy_forward.h"

// The tables are filled by member name; these guard the slot counts and the slots replaced, so a
// header whose layout differs from the platform's cannot build.
constexpr std::size_t kSlot = sizeof(void*);
static_assert(sizeof(IDirectInputAVtbl) == 8 * kSlot);
static_assert(sizeof(IDirectInput7AVtbl) == 10 * kSlot);
static_assert(sizeof(IDirectInputDeviceAVtbl) == 18 * kSlot);
static_assert(sizeof(IDirectInputDevice7AVtbl) == 29 * kSlot);
static_assert(offsetof(IDirectInputAVtbl, CreateDevice) == 3 * kSlot);
static_assert(offsetof(IDirectInput7AVtbl, CreateDevice) == 3 * kSlot);
static_assert(offsetof(IDirectInput7AVtbl, CreateDeviceEx) == 9 * kSlot);
static_assert(offsetof(IDirectInputDeviceAVtbl, Acquire) == 7 * kSlot);
static_assert(offsetof(IDirectInputDeviceAVtbl, GetDeviceState) == 9 * kSlot);
static_assert(offsetof(IDirectInputDeviceAVtbl, GetDeviceData) == 10 * kSlot);
static_assert(offsetof(IDirectInputDeviceAVtbl, SetCooperativeLevel) == 13 * kSlot);
static_assert(offsetof(IDirectInputDevice7AVtbl, Acquire) == 7 * kSlot);
static_assert(offsetof(IDirectInputDevice7AVtbl, GetDeviceState) == 9 * kSlot);
static_assert(offsetof(IDirectInputDevice7AVtbl, GetDeviceData) == 10 * kSlot);
static_assert(offsetof(IDirectInputDevice7AVtbl, SetCooperativeLevel) == 13 * kSlot);
static_assert(offsetof(IDirectInputDevice7AVtbl, Poll) == 25 * kSlot);
// Both kinds of proxy are {table, inner}: the table first, as the interface layout requires.
static_assert(offsetof(DirectInputProxy, table) == 0 && offsetof(DeviceProxy, table) == 0);
static_assert(offsetof(DirectInputProxy, inner) == kSlot && offsetof(DeviceProxy, inner) == kSlot);
static_assert(sizeof(DirectInputProxy) == 2 * kSlot && sizeof(DeviceProxy) == 2 * kSlot);

namespace {

enum class DeviceKind { None, Keyboard, Mouse };

// No identifier (null) is no system device.
DeviceKind KindOf(const GUID* device) {
    if (device == nullptr) return DeviceKind::None;
    if (SameId(*device, ids::GUID_SysMouse)) return DeviceKind::Mouse;
    if (SameId(*device, ids::GUID_SysKeyboard)) return DeviceKind::Keyboard;
    return DeviceKind::None;
}

// Puts a proxy of type `Proxy` with `table` around the object in *out, when there is one. A failed
// real call leaves no usable object, and a proxy around it would fault on the game's first call.
template <typename Proxy>
void WrapCreated(HRESULT result, void** out, const void* table) {
    if (FAILED(result) || out == nullptr || *out == nullptr) return;
    using Inner = decltype(Proxy::inner);
    Proxy* proxy = new (std::nothrow) Proxy{table, static_cast<Inner>(*out)};
    // Out of memory: the game gets the real object, which works, only without the light guns.
    if (proxy != nullptr) *out = proxy;
}

// CreateDevice of a DirectInput proxy (both tables): the system keyboard and mouse are wrapped.
template <typename Interface>
FORWARDS_NULL_IDS HRESULT STDMETHODCALLTYPE ProxyCreateDevice(Interface* self, REFGUID device,
                                                              LPDIRECTINPUTDEVICEA* out,
                                                              LPUNKNOWN outer) {
    Interface* inner = reinterpret_cast<Interface*>(reinterpret_cast<DirectInputProxy*>(self)->inner);
    const DeviceKind kind = KindOf(IdAddress(device));
    const HRESULT result = inner->lpVtbl->CreateDevice(inner, device, out, outer);
    if (kind == DeviceKind::None) return result;
    const void* table = kind == DeviceKind::Mouse ? &MouseProxyTable : &KeyboardProxyTable;
    WrapCreated<DeviceProxy>(result, reinterpret_cast<void**>(out), table);
    return result;
}

// CreateDeviceEx of an IDirectInput7A proxy. The kind comes from the device GUID; the interface id
// only decides how long the table must be: the base interface gets the 18-slot table, any other
// (the extended interfaces, or one this library does not know) the longest device table.
FORWARDS_NULL_IDS HRESULT STDMETHODCALLTYPE ProxyCreateDeviceEx(IDirectInput7A* self,
                                                                REFGUID device, REFIID riid,
                                                                LPVOID* out, LPUNKNOWN outer) {
    IDirectInput7A* inner = reinterpret_cast<IDirectInput7A*>(reinterpret_cast<DirectInputProxy*>(self)->inner);
    const DeviceKind kind = KindOf(IdAddress(device));
    const GUID* interfaceId = IdAddress(riid);
    const HRESULT result = inner->lpVtbl->CreateDeviceEx(inner, device, riid, out, outer);
    if (kind == DeviceKind::None) return result;
    const bool base = interfaceId != nullptr && SameId(*interfaceId, ids::IID_IDirectInputDeviceA);
    const void* table;
    if (kind == DeviceKind::Mouse) {
        table = base ? static_cast<const void*>(&MouseProxyTable) : &MouseExtendedProxyTable;
    } else {
        table = base ? static_cast<const void*>(&KeyboardProxyTable) : &KeyboardExtendedProxyTable;
    }
    WrapCreated<DeviceProxy>(result, out, table);
    return result;
}

}  // namespace

void WrapCreatedDirectInput(HRESULT result, void** out, const void* table) {
    WrapCreated<DirectInputProxy>(result, out, table);
}

// Table entries by member name: a forwarder to the same slot of a DirectInput proxy's or a device
// proxy's inner object.
#define FORWARD_DI(Vtbl, Member) .Member = Forwarder<DirectInputProxy, &Vtbl::Member>()
#define FORWARD_DEV(Vtbl, Member) .Member = Forwarder<DeviceProxy, &Vtbl::Member>()

constinit const IDirectInputAVtbl DirectInputProxyTable = {
    FORWARD_DI(IDirectInputAVtbl, QueryInterface),
    FORWARD_DI(IDirectInputAVtbl, AddRef),
    FORWARD_DI(IDirectInputAVtbl, Release),
    .CreateDevice = &ProxyCreateDevice<IDirectInputA>,
    FORWARD_DI(IDirectInputAVtbl, EnumDevices),
    FORWARD_DI(IDirectInputAVtbl, GetDeviceStatus),
    FORWARD_DI(IDirectInputAVtbl, RunControlPanel),
    FORWARD_DI(IDirectInputAVtbl, Initialize),
};

constinit const IDirectInput7AVtbl DirectInput7ProxyTable = {
    FORWARD_DI(IDirectInput7AVtbl, QueryInterface),
    FORWARD_DI(IDirectInput7AVtbl, AddRef),
    FORWARD_DI(IDirectInput7AVtbl, Release),
    .CreateDevice = &ProxyCreateDevice<IDirectInput7A>,
    FORWARD_DI(IDirectInput7AVtbl, EnumDevices),
    FORWARD_DI(IDirectInput7AVtbl, GetDeviceStatus),
    FORWARD_DI(IDirectInput7AVtbl, RunControlPanel),
    FORWARD_DI(IDirectInput7AVtbl, Initialize),
    FORWARD_DI(IDirectInput7AVtbl, FindDevice),
    .CreateDeviceEx = &ProxyCreateDeviceEx,
};

// The device tables: the 18 base slots, with up to four of them replaced (keyboard: the state
// poll; mouse: Acquire, the state and data polls, the cooperative level). `Vtbl` is the table type;
// a replaced slot holds the method itself in a base table and a retargeted entry of the extended
// type in an extended one.
#define DEVICE_BASE_SLOTS(Vtbl, ACQUIRE, GET_DEVICE_STATE, GET_DEVICE_DATA, SET_COOPERATIVE_LEVEL) \
    FORWARD_DEV(Vtbl, QueryInterface), FORWARD_DEV(Vtbl, AddRef), FORWARD_DEV(Vtbl, Release),    \
        FORWARD_DEV(Vtbl, GetCapabilities), FORWARD_DEV(Vtbl, EnumObjects),                      \
        FORWARD_DEV(Vtbl, GetProperty), FORWARD_DEV(Vtbl, SetProperty), ACQUIRE,                 \
        FORWARD_DEV(Vtbl, Unacquire), GET_DEVICE_STATE, GET_DEVICE_DATA,                        \
        FORWARD_DEV(Vtbl, SetDataFormat), FORWARD_DEV(Vtbl, SetEventNotification),               \
        SET_COOPERATIVE_LEVEL, FORWARD_DEV(Vtbl, GetObjectInfo), FORWARD_DEV(Vtbl, GetDeviceInfo), \
        FORWARD_DEV(Vtbl, RunControlPanel), FORWARD_DEV(Vtbl, Initialize)

#define DEVICE_EXTENDED_SLOTS(Vtbl)                                                                \
    FORWARD_DEV(Vtbl, CreateEffect), FORWARD_DEV(Vtbl, EnumEffects),                              \
        FORWARD_DEV(Vtbl, GetEffectInfo), FORWARD_DEV(Vtbl, GetForceFeedbackState),               \
        FORWARD_DEV(Vtbl, SendForceFeedbackCommand), FORWARD_DEV(Vtbl, EnumCreatedEffectObjects), \
        FORWARD_DEV(Vtbl, Escape), FORWARD_DEV(Vtbl, Poll), FORWARD_DEV(Vtbl, SendDeviceData),    \
        FORWARD_DEV(Vtbl, EnumEffectsInFile), FORWARD_DEV(Vtbl, WriteEffectToFile)

#define REPLACE_BASE(Member, Fn) .Member = &Fn
#define REPLACE_EXTENDED(Member, Fn) .Member = Retargeted<&IDirectInputDevice7AVtbl::Member, &Fn>()

constinit const IDirectInputDeviceAVtbl KeyboardProxyTable = {DEVICE_BASE_SLOTS(
    IDirectInputDeviceAVtbl, FORWARD_DEV(IDirectInputDeviceAVtbl, Acquire),
    REPLACE_BASE(GetDeviceState, KeyboardGetDeviceState),
    FORWARD_DEV(IDirectInputDeviceAVtbl, GetDeviceData),
    FORWARD_DEV(IDirectInputDeviceAVtbl, SetCooperativeLevel))};

constinit const IDirectInputDeviceAVtbl MouseProxyTable = {DEVICE_BASE_SLOTS(
    IDirectInputDeviceAVtbl, REPLACE_BASE(Acquire, MouseAcquire),
    REPLACE_BASE(GetDeviceState, MouseGetDeviceState),
    REPLACE_BASE(GetDeviceData, MouseGetDeviceData),
    REPLACE_BASE(SetCooperativeLevel, MouseSetCooperativeLevel))};

constinit const IDirectInputDevice7AVtbl KeyboardExtendedProxyTable = {
    DEVICE_BASE_SLOTS(IDirectInputDevice7AVtbl, FORWARD_DEV(IDirectInputDevice7AVtbl, Acquire),
                      REPLACE_EXTENDED(GetDeviceState, KeyboardGetDeviceState),
                      FORWARD_DEV(IDirectInputDevice7AVtbl, GetDeviceData),
                      FORWARD_DEV(IDirectInputDevice7AVtbl, SetCooperativeLevel)),
    DEVICE_EXTENDED_SLOTS(IDirectInputDevice7AVtbl)};

constinit const IDirectInputDevice7AVtbl MouseExtendedProxyTable = {
    DEVICE_BASE_SLOTS(IDirectInputDevice7AVtbl, REPLACE_EXTENDED(Acquire, MouseAcquire),
                      REPLACE_EXTENDED(GetDeviceState, MouseGetDeviceState),
                      REPLACE_EXTENDED(GetDeviceData, MouseGetDeviceData),
                      REPLACE_EXTENDED(SetCooperativeLevel, MouseSetCooperativeLevel)),
    DEVICE_EXTENDED_SLOTS(IDirectInputDevice7AVtbl)};
