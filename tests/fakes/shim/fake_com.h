// Fake objects of the real DirectInput library, in the platform's COM layout, and fake entry
// points of the platform DINPUT.DLL. Every slot of every table records the call (which object,
// which slot, each argument as a word) and returns a result the test can recognise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform_types.h"
#include "proxy_forward.h"

// Member names of the tables, in slot order; each wider interface extends a narrower one.
#define FAKE_DIRECTINPUT_MEMBERS(X)                                                               \
    X(QueryInterface) X(AddRef) X(Release) X(CreateDevice) X(EnumDevices) X(GetDeviceStatus)     \
    X(RunControlPanel) X(Initialize)
#define FAKE_DIRECTINPUT7_EXTRA_MEMBERS(X) X(FindDevice) X(CreateDeviceEx)
#define FAKE_DIRECTINPUT7_MEMBERS(X) FAKE_DIRECTINPUT_MEMBERS(X) FAKE_DIRECTINPUT7_EXTRA_MEMBERS(X)
#define FAKE_DEVICE_MEMBERS(X)                                                                    \
    X(QueryInterface) X(AddRef) X(Release) X(GetCapabilities) X(EnumObjects) X(GetProperty)       \
    X(SetProperty) X(Acquire) X(Unacquire) X(GetDeviceState) X(GetDeviceData) X(SetDataFormat)    \
    X(SetEventNotification) X(SetCooperativeLevel) X(GetObjectInfo) X(GetDeviceInfo)            \
    X(RunControlPanel) X(Initialize)
#define FAKE_DEVICE7_EXTRA_MEMBERS(X)                                                             \
    X(CreateEffect) X(EnumEffects) X(GetEffectInfo) X(GetForceFeedbackState)                     \
    X(SendForceFeedbackCommand) X(EnumCreatedEffectObjects) X(Escape) X(Poll) X(SendDeviceData)  \
    X(EnumEffectsInFile) X(WriteEffectToFile)

// Each list names every slot of its table, so tables of cases made from them cover it whole.
#define FAKE_COUNT_MEMBER(Member) +1
static_assert((0 FAKE_DIRECTINPUT_MEMBERS(FAKE_COUNT_MEMBER)) * sizeof(void*) ==
              sizeof(IDirectInputAVtbl));
static_assert((0 FAKE_DIRECTINPUT7_MEMBERS(FAKE_COUNT_MEMBER)) * sizeof(void*) ==
              sizeof(IDirectInput7AVtbl));
static_assert((0 FAKE_DEVICE_MEMBERS(FAKE_COUNT_MEMBER)) * sizeof(void*) ==
              sizeof(IDirectInputDeviceAVtbl));
static_assert((0 FAKE_DEVICE_MEMBERS(FAKE_COUNT_MEMBER) FAKE_DEVICE7_EXTRA_MEMBERS(FAKE_COUNT_MEMBER)) *
                  sizeof(void*) ==
              sizeof(IDirectInputDevice7AVtbl));

namespace fake {

// One call as an object received it: the interface pointer, the slot, the arguments after the
// interface pointer as words (a reference argument as the address it refers to), and the result.
struct ComCall {
    const void* self;
    int slot;
    std::vector<uintptr_t> args;
    uintptr_t result;
    bool operator==(const ComCall&) const = default;
};

// A real object of one interface: IDirectInputA, IDirectInput7A, IDirectInputDeviceA or
// IDirectInputDevice7A. Its table holds methods of exactly that interface's slot types, so a call
// through the pointer that the game (or a proxy) holds has the type the method was made with. The
// table pointer comes first, as the layout requires.
struct ComObject {
    enum Kind { DirectInput, DirectInput7, Device, Device7 };
    explicit ComObject(Kind kind);
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    const void* lpVtbl;
    Kind kind;
    std::vector<ComCall> calls;
    // The result of each slot, by default 0x7000 + slot: recognisable, and a success code.
    HRESULT results[32];
    ULONG refCount = 1;
    // QueryInterface, CreateDevice and CreateDeviceEx store this in their out pointer when
    // `writesOut` is set (also when their result is a failure: "what the call left there").
    void* leaves = nullptr;
    bool writesOut = false;

    template <typename Interface>
    Interface* as() { return reinterpret_cast<Interface*>(this); }
};

// Fake entry points of the platform DINPUT.DLL, recorded in one list. Each returns `result` and,
// for the creation calls and DllGetClassObject, stores `leaves` in the out pointer when set.
struct EntryCall {
    std::string name;
    std::vector<uintptr_t> args;
    bool operator==(const EntryCall&) const = default;
};
struct RealEntries {
    std::vector<EntryCall> calls;
    HRESULT result = 0x7777;
    void* leaves = nullptr;
    bool writesOut = false;
};
RealEntries& realEntries();
// Readable failure messages.
std::ostream& operator<<(std::ostream& out, const ComCall& call);
std::ostream& operator<<(std::ostream& out, const EntryCall& call);
// Binds all seven entry points of `realLibrary` to the fakes above and clears their record.
void BindFakeRealLibrary();
// The fake entry point of that name (as the platform library would export it), or null.
FARPROC FakeRealEntry(LPCSTR name);

// Arguments as words, the same way on both sides of a call.
template <typename T>
uintptr_t ToWord(T* p) { return reinterpret_cast<uintptr_t>(p); }
inline uintptr_t ToWord(const GUID& id) { return reinterpret_cast<uintptr_t>(&id); }
template <typename T>
uintptr_t ToWord(T value) requires std::is_integral_v<T> { return static_cast<uintptr_t>(value); }

template <typename T>
T FromWord(uintptr_t word) {
    if constexpr (std::is_reference_v<T>) {
        return *reinterpret_cast<std::remove_reference_t<T>*>(word);
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(word);
    } else {
        return static_cast<T>(word);
    }
}

// Distinct identifiers to pass where a method takes one; none is a system device or interface id.
const GUID& ArgumentId(std::size_t position);

// Calls table member `Member` of `object` (a proxy or a real object) with distinct arguments:
// words that are never dereferenced for pointers and numbers, ArgumentId(i) for identifiers.
struct SlotCall {
    std::vector<uintptr_t> args;
    uintptr_t result;
};
template <auto Member>
SlotCall CallSlot(void* object, uintptr_t seed) {
    using Function = proxy_detail::SlotType<Member>;
    return []<typename Result, typename Interface, typename... Args>(
               Result(STDMETHODCALLTYPE*)(Interface*, Args...), void* target, uintptr_t base) {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            std::vector<uintptr_t> words{(std::is_reference_v<Args> ? ToWord(ArgumentId(I))
                                                                    : base + 4 * I)...};
            Interface* self = static_cast<Interface*>(target);
            Result result = (self->lpVtbl->*Member)(self, FromWord<Args>(words[I])...);
            return SlotCall{words, static_cast<uintptr_t>(result)};
        }(std::index_sequence_for<Args...>{});
    }(Function{}, object, seed);
}

}  // namespace fake
