/*
 * Builds a table of fake methods for each of the four interface kinds, and seven fake DINPUT.DLL
 * entry points. A call made through a ComObject's table pointer reaches FakeMethod::Call. The slot
 * number comes from the member's offset in its table, and the call is logged on that object. The
 * entry points log into one file-wide RealEntries that realEntries exposes. BindFakeRealLibrary
 * points realLibrary at them and resets that record each time, so a test sees only calls made
 * after it binds. FakeRealEntry hands out the same functions by name, and the stream operators
 * print both kinds of record in hex.
 */
#include "fake_com.h"

#include <cstring>

#include "shim_state.h"

namespace fake {

namespace {

template <typename Function>
struct FakeMethod;
// Takes the slot's function pointer type apart, so that Call has the exact parameter list of its
// slot. The first parameter is the interface pointer.
template <typename Result, typename Interface, typename... Args>
struct FakeMethod<Result(STDMETHODCALLTYPE*)(Interface*, Args...)> {
    template <int Slot>
    FORWARDS_NULL_IDS static Result STDMETHODCALLTYPE Call(Interface* self, Args... args) {
        // This cast is valid because ComObject's first member is the table pointer, which is where
        // the interface pointer points.
        ComObject* object = reinterpret_cast<ComObject*>(self);
        std::vector<uintptr_t> words{ToWord(args)...};
        uintptr_t result = static_cast<uintptr_t>(object->results[Slot]);
        // AddRef and Release return the updated count rather than results[Slot]. For example, a
        // new object answers AddRef with 2 and then Release with 1.
        if (Slot == 1) result = ++object->refCount;
        if (Slot == 2) result = --object->refCount;
        // The out pointer of QueryInterface (slot 0), CreateDevice (3) and CreateDeviceEx (9).
        const bool directInput =
            object->kind == ComObject::DirectInput || object->kind == ComObject::DirectInput7;
        // Out holds the index in words of the out-pointer argument. For QueryInterface(riid, out),
        // out is 1. For CreateDevice(guid, out, outer), out is 1. For CreateDeviceEx(guid, riid,
        // out, outer), out is 2. It is -1 for any other slot.
        int out = -1;
        if (Slot == 0) out = 1;
        if (directInput && Slot == 3) out = 1;
        if (directInput && Slot == 9) out = 2;
        // Nothing is written through a null out pointer, nor when the test left writesOut unset.
        if (out >= 0 && static_cast<std::size_t>(out) < words.size() && object->writesOut &&
            words[out] != 0) {
            *reinterpret_cast<void**>(words[out]) = object->leaves;
            // A real QueryInterface hands out a counted reference.
            if (Slot == 0 && object->leaves != nullptr) ++object->refCount;
        }
        // The result recorded is the one returned, which for QueryInterface is read before the
        // count is raised.
        object->calls.push_back({self, Slot, words, result});
        return static_cast<Result>(result);
    }
};

// The fake for slot `Member` of table type `Vtbl`, of exactly that slot's type.
template <typename Vtbl, std::size_t Offset, auto Member>
constexpr proxy_detail::SlotType<Member> Fake() {
    using Function = proxy_detail::SlotType<Member>;
    // On a 32-bit build, CreateDevice sits at offset 12, which is 12 / 4 = slot 3.
    return &FakeMethod<Function>::template Call<static_cast<int>(Offset / sizeof(void*))>;
}

// Expands to one designated initializer, so each table names every member in declaration order,
// and the member lists decide which slots exist.
#define FAKE_SLOT(Vtbl, Member) .Member = Fake<Vtbl, offsetof(Vtbl, Member), &Vtbl::Member>(),
#define FAKE_DI_SLOT(Member) FAKE_SLOT(IDirectInputAVtbl, Member)
#define FAKE_DI7_SLOT(Member) FAKE_SLOT(IDirectInput7AVtbl, Member)
#define FAKE_DEVICE_SLOT(Member) FAKE_SLOT(IDirectInputDeviceAVtbl, Member)
#define FAKE_DEVICE7_SLOT(Member) FAKE_SLOT(IDirectInputDevice7AVtbl, Member)

const IDirectInputAVtbl kDirectInputTable = {FAKE_DIRECTINPUT_MEMBERS(FAKE_DI_SLOT)};
const IDirectInput7AVtbl kDirectInput7Table = {FAKE_DIRECTINPUT7_MEMBERS(FAKE_DI7_SLOT)};
const IDirectInputDeviceAVtbl kDeviceTable = {FAKE_DEVICE_MEMBERS(FAKE_DEVICE_SLOT)};
const IDirectInputDevice7AVtbl kDevice7Table = {
    FAKE_DEVICE_MEMBERS(FAKE_DEVICE7_SLOT) FAKE_DEVICE7_EXTRA_MEMBERS(FAKE_DEVICE7_SLOT)};

const void* TableOf(ComObject::Kind kind) {
    switch (kind) {
        case ComObject::DirectInput:
            return &kDirectInputTable;
        case ComObject::DirectInput7:
            return &kDirectInput7Table;
        case ComObject::Device:
            return &kDeviceTable;
        case ComObject::Device7:
            return &kDevice7Table;
    }
    // Reached only for a Kind value outside the four cases.
    return nullptr;
}

RealEntries entries;

template <typename... Args>
FORWARDS_NULL_IDS void RecordEntry(const char* name, const Args&... args) {
    entries.calls.push_back({name, {ToWord(args)...}});
}
// Fills the out pointer only when the test set writesOut and the caller passed a non-null pointer.
void LeaveIn(void* out) {
    if (entries.writesOut && out != nullptr) *static_cast<void**>(out) = entries.leaves;
}

HRESULT WINAPI FakeDirectInputCreateA(HINSTANCE instance, DWORD version, LPDIRECTINPUTA* out,
                                      LPUNKNOWN outer) {
    RecordEntry("DirectInputCreateA", instance, version, out, outer);
    LeaveIn(out);
    return entries.result;
}
HRESULT WINAPI FakeDirectInputCreateW(HINSTANCE instance, DWORD version, LPDIRECTINPUTW* out,
                                      LPUNKNOWN outer) {
    RecordEntry("DirectInputCreateW", instance, version, out, outer);
    LeaveIn(out);
    return entries.result;
}
FORWARDS_NULL_IDS HRESULT WINAPI FakeDirectInputCreateEx(HINSTANCE instance, DWORD version, REFIID riid, LPVOID* out,
                                       LPUNKNOWN outer) {
    RecordEntry("DirectInputCreateEx", instance, version, riid, out, outer);
    LeaveIn(out);
    return entries.result;
}
FORWARDS_NULL_IDS HRESULT WINAPI FakeDllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
    RecordEntry("DllGetClassObject", clsid, riid, out);
    LeaveIn(out);
    return entries.result;
}
// These three take no arguments, so their record holds only the name.
HRESULT WINAPI FakeDllCanUnloadNow() {
    RecordEntry("DllCanUnloadNow");
    return entries.result;
}
HRESULT WINAPI FakeDllRegisterServer() {
    RecordEntry("DllRegisterServer");
    return entries.result;
}
HRESULT WINAPI FakeDllUnregisterServer() {
    RecordEntry("DllUnregisterServer");
    return entries.result;
}

// Five distinct identifiers, handed out by ArgumentId.
const GUID kArgumentIds[] = {
    {0x0A11CE00, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x00}},
    {0x0A11CE01, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x01}},
    {0x0A11CE02, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x02}},
    {0x0A11CE03, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x03}},
    {0x0A11CE04, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0x04}},
};

}  // namespace

ComObject::ComObject(Kind kind) : lpVtbl(TableOf(kind)), kind(kind) {
    // 32 result slots are enough for the widest table: the device 7 table has 18 + 11 = 29 slots.
    for (int slot = 0; slot < 32; ++slot) results[slot] = 0x7000 + slot;
}

RealEntries& realEntries() { return entries; }

namespace {
// Prints words as "(0x1, 0x2)" and switches the stream back to decimal afterwards.
std::ostream& PrintWords(std::ostream& out, const std::vector<uintptr_t>& words) {
    out << std::hex << "(";
    for (std::size_t i = 0; i < words.size(); ++i) out << (i ? ", 0x" : "0x") << words[i];
    return out << ")" << std::dec;
}
}  // namespace

std::ostream& operator<<(std::ostream& out, const ComCall& call) {
    out << "slot " << call.slot << " of " << call.self;
    return PrintWords(out, call.args) << " -> 0x" << std::hex << call.result << std::dec;
}
std::ostream& operator<<(std::ostream& out, const EntryCall& call) {
    return PrintWords(out << call.name, call.args);
}

void BindFakeRealLibrary() {
    // Clears earlier calls and sets result, leaves and writesOut back to their defaults (result
    // 0x7777).
    entries = RealEntries{};
    realLibrary.DirectInputCreateA = &FakeDirectInputCreateA;
    realLibrary.DirectInputCreateW = &FakeDirectInputCreateW;
    realLibrary.DirectInputCreateEx = &FakeDirectInputCreateEx;
    realLibrary.DllGetClassObject = &FakeDllGetClassObject;
    realLibrary.DllCanUnloadNow = &FakeDllCanUnloadNow;
    realLibrary.DllRegisterServer = &FakeDllRegisterServer;
    realLibrary.DllUnregisterServer = &FakeDllUnregisterServer;
}

// A linear search by exact, case-sensitive name. Each function is cast through a plain function
// pointer type before being returned as FARPROC.
FARPROC FakeRealEntry(LPCSTR name) {
    struct Named {
        const char* name;
        void (*entry)();
    };
    const Named named[] = {
        {"DirectInputCreateA", reinterpret_cast<void (*)()>(&FakeDirectInputCreateA)},
        {"DirectInputCreateW", reinterpret_cast<void (*)()>(&FakeDirectInputCreateW)},
        {"DirectInputCreateEx", reinterpret_cast<void (*)()>(&FakeDirectInputCreateEx)},
        {"DllGetClassObject", reinterpret_cast<void (*)()>(&FakeDllGetClassObject)},
        {"DllCanUnloadNow", reinterpret_cast<void (*)()>(&FakeDllCanUnloadNow)},
        {"DllRegisterServer", reinterpret_cast<void (*)()>(&FakeDllRegisterServer)},
        {"DllUnregisterServer", reinterpret_cast<void (*)()>(&FakeDllUnregisterServer)},
    };
    for (const Named& n : named) {
        if (std::strcmp(n.name, name) == 0) return reinterpret_cast<FARPROC>(n.entry);
    }
    return nullptr;
}

const GUID& ArgumentId(std::size_t position) {
    // The position wraps modulo five, so position 5 returns the same identifier as position 0.
    return kArgumentIds[position % (sizeof kArgumentIds / sizeof kArgumentIds[0])];
}

}  // namespace fake
