#include <cstring>
#include <string>
#include <vector>

#include "entry_points.h"
#include "fake_com.h"
#include "game_ids.h"
#include "identifiers.h"
#include "proxies.h"
#include "shim_test.h"

namespace {

using fake::EntryCall;
using fake::ToWord;

const GUID kIID_IDirectInput2A = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

class ExportsTest : public ShimTest {
protected:
    void SetUp() override {
        ShimTest::SetUp();
        shimState.initialized = 1;  // start-up has run; these tests are about what follows it
        fake::BindFakeRealLibrary();
        entries().writesOut = true;
        entries().leaves = &real;
        entries().result = 0;
    }
    fake::RealEntries& entries() { return fake::realEntries(); }
    fake::ComObject real{fake::ComObject::DirectInput};
};

const auto kInstance = reinterpret_cast<HINSTANCE>(0x400000);
const auto kOuter = reinterpret_cast<LPUNKNOWN>(0x66);

// The three creation exports and the interface id asked for (ignored by A and W).
enum class Export { A, Ex, W };
struct CreationCase {
    const char* name;
    Export which;
    int32_t profileActive;
    const GUID* riid;
    const void* expectedTable;  // nullptr: the caller gets the real object
};

HRESULT Create(Export which, const GUID& riid, void** out) {
    switch (which) {
        case Export::A:
            return ShimDirectInputCreateA(kInstance, 0x0700, reinterpret_cast<LPDIRECTINPUTA*>(out), kOuter);
        case Export::Ex:
            return ShimDirectInputCreateEx(kInstance, 0x0700, riid, out, kOuter);
        case Export::W:
            return ShimDirectInputCreateW(kInstance, 0x0700, reinterpret_cast<LPDIRECTINPUTW*>(out), kOuter);
    }
    return E_FAIL;
}

// A versus Ex versus W, with and without a profile in force. The real call always gets the
// caller's arguments (the outer object too: aggregation passes through) and its result comes back.
TEST_F(ExportsTest, CreationExportsWrapOnlyTheNarrowInterfacesWhileAProfileIsActive) {
    const CreationCase cases[] = {
        {"A, profile", Export::A, 1, &game::IID_IDirectInputA, &DirectInputProxyTable},
        {"A, no profile", Export::A, 0, &game::IID_IDirectInputA, nullptr},
        {"Ex IDirectInputA, profile", Export::Ex, 1, &game::IID_IDirectInputA, &DirectInputProxyTable},
        {"Ex IDirectInput7A, profile", Export::Ex, 1, &game::IID_IDirectInput7A, &DirectInput7ProxyTable},
        {"Ex IDirectInput2A, profile", Export::Ex, 1, &kIID_IDirectInput2A, nullptr},
        {"Ex other id, profile", Export::Ex, 1, &fake::ArgumentId(0), nullptr},
        {"Ex IDirectInputA, no profile", Export::Ex, 0, &game::IID_IDirectInputA, nullptr},
        {"Ex IDirectInput7A, no profile", Export::Ex, 0, &game::IID_IDirectInput7A, nullptr},
        {"W, profile", Export::W, 1, &game::IID_IDirectInputA, nullptr},
        {"W, no profile", Export::W, 0, &game::IID_IDirectInputA, nullptr},
    };
    for (const CreationCase& c : cases) {
        SCOPED_TRACE(c.name);
        shimState.profileActive = c.profileActive;
        entries().calls.clear();
        entries().result = 0x10;  // a success other than DI_OK also wraps and comes back as is
        void* out = nullptr;
        EXPECT_EQ(Create(c.which, *c.riid, &out), 0x10);
        std::vector<uintptr_t> args{ToWord(kInstance), 0x0700};
        if (c.which == Export::Ex) args.push_back(ToWord(*c.riid));
        args.insert(args.end(), {ToWord(&out), ToWord(kOuter)});
        const char* name = c.which == Export::A    ? "DirectInputCreateA"
                           : c.which == Export::Ex ? "DirectInputCreateEx"
                                                   : "DirectInputCreateW";
        EXPECT_EQ(entries().calls, (std::vector<EntryCall>{{name, args}}));
        if (c.expectedTable == nullptr) {
            EXPECT_EQ(out, &real);
            continue;
        }
        ASSERT_NE(out, &real);
        EXPECT_EQ(static_cast<DirectInputProxy*>(out)->table, c.expectedTable);
        EXPECT_EQ(static_cast<DirectInputProxy*>(out)->inner, real.as<IDirectInputA>());
        delete static_cast<DirectInputProxy*>(out);
    }
}

// An interface id that differs from IID_IDirectInputA or IID_IDirectInput7A in any one of its
// 16 bytes gets the real interface.
TEST_F(ExportsTest, InterfaceIdsAreComparedInFull) {
    shimState.profileActive = 1;
    for (const GUID* wrapped : {&game::IID_IDirectInputA, &game::IID_IDirectInput7A}) {
        for (std::size_t byte = 0; byte < sizeof(GUID); ++byte) {
            SCOPED_TRACE(testing::Message() << "byte " << byte);
            GUID other = *wrapped;
            reinterpret_cast<unsigned char*>(&other)[byte] ^= 0x80;
            void* out = nullptr;
            ShimDirectInputCreateEx(kInstance, 0x0700, other, &out, nullptr);
            EXPECT_EQ(out, &real);
        }
    }
}

// A failed real creation makes no proxy: the caller's out pointer holds what the real call left
// there, and the real code comes back.
TEST_F(ExportsTest, FailedRealCreationHandsBackWhatTheRealCallLeft) {
    shimState.profileActive = 1;
    const HRESULT failure = static_cast<HRESULT>(0x8007000E);
    entries().result = failure;
    for (void* left : {static_cast<void*>(nullptr), static_cast<void*>(&real)}) {
        entries().leaves = left;
        for (Export which : {Export::A, Export::Ex}) {
            void* out = reinterpret_cast<void*>(0x77);
            EXPECT_EQ(Create(which, game::IID_IDirectInput7A, &out), failure);
            EXPECT_EQ(out, left);
        }
    }
}

// A caller that passes no out pointer gets the real library's answer to that, and no proxy is
// stored through the null pointer.
TEST_F(ExportsTest, NullOutPointerGoesToTheRealCallAndNothingIsStored) {
    shimState.profileActive = 1;
    entries().result = E_POINTER;
    EXPECT_EQ(Create(Export::A, game::IID_IDirectInputA, nullptr), E_POINTER);
    EXPECT_EQ(Create(Export::Ex, game::IID_IDirectInput7A, nullptr), E_POINTER);
    ASSERT_EQ(entries().calls.size(), 2u);
    EXPECT_EQ(entries().calls[0].args[2], 0u);
    EXPECT_EQ(entries().calls[1].args[3], 0u);

    fake::ComObject device(fake::ComObject::Device);
    real.writesOut = true;
    real.leaves = &device;
    real.results[3] = 0;  // even a real call that claims success with nowhere to store
    DirectInputProxy proxy{&DirectInputProxyTable, real.as<IDirectInputA>()};
    auto* di = reinterpret_cast<IDirectInputA*>(&proxy);
    EXPECT_EQ(di->lpVtbl->CreateDevice(di, game::GUID_SysMouse, nullptr, nullptr), 0);
}

// A call as a game written in C makes it: the interface id is a pointer, and may be null.
FORWARDS_NULL_IDS HRESULT CreateExFromC(const GUID* riid, void** out) {
    return ShimDirectInputCreateEx(kInstance, 0x0700, *riid, out, kOuter);
}

// A null interface id is never read: the real call gets it and the game gets the platform's
// answer.
TEST_F(ExportsTest, NullInterfaceIdReachesTheRealCallUnread) {
    for (int32_t profileActive : {1, 0}) {
        SCOPED_TRACE(testing::Message() << "profileActive " << profileActive);
        shimState.profileActive = profileActive;
        entries().calls.clear();
        entries().result = E_POINTER;
        entries().writesOut = false;
        void* out = reinterpret_cast<void*>(0x77);
        EXPECT_EQ(CreateExFromC(nullptr, &out), E_POINTER);
        EXPECT_EQ(out, reinterpret_cast<void*>(0x77));
        const std::vector<EntryCall> expected{
            {"DirectInputCreateEx", {ToWord(kInstance), 0x0700, 0, ToWord(&out), ToWord(kOuter)}}};
        EXPECT_EQ(entries().calls, expected);
    }
}

// The four other exports forward their arguments and hand back the real result.
TEST_F(ExportsTest, OtherExportsForwardArgumentsAndResult) {
    for (int32_t profileActive : {0, 1}) {
        shimState.profileActive = profileActive;
        entries().result = static_cast<HRESULT>(0x80040111);
        void* out = nullptr;
        const GUID& clsid = fake::ArgumentId(1);
        const GUID& riid = fake::ArgumentId(2);
        EXPECT_EQ(ShimDllGetClassObject(clsid, riid, &out), entries().result);
        EXPECT_EQ(out, &real) << "the class factory is not wrapped";
        EXPECT_EQ(ShimDllCanUnloadNow(), entries().result);
        EXPECT_EQ(ShimDllRegisterServer(), entries().result);
        EXPECT_EQ(ShimDllUnregisterServer(), entries().result);
        const std::vector<EntryCall> expected{
            {"DllGetClassObject", {ToWord(clsid), ToWord(riid), ToWord(&out)}},
            {"DllCanUnloadNow", {}},
            {"DllRegisterServer", {}},
            {"DllUnregisterServer", {}},
        };
        EXPECT_EQ(entries().calls, expected);
        entries().calls.clear();
    }
}

// A platform library without an entry point: the export answers with a failure code instead of
// calling through a null pointer, and leaves the caller's out pointer alone.
TEST_F(ExportsTest, MissingEntryPointsFailCleanly) {
    shimState.profileActive = 1;
    realLibrary = RealLibrary{};
    void* out = reinterpret_cast<void*>(0x77);
    EXPECT_EQ(Create(Export::A, game::IID_IDirectInputA, &out), DIERR_NOTINITIALIZED);
    EXPECT_EQ(Create(Export::Ex, game::IID_IDirectInput7A, &out), DIERR_NOTINITIALIZED);
    EXPECT_EQ(Create(Export::W, game::IID_IDirectInputA, &out), DIERR_NOTINITIALIZED);
    EXPECT_EQ(ShimDllGetClassObject(fake::ArgumentId(0), fake::ArgumentId(1), &out), E_FAIL);
    EXPECT_EQ(out, reinterpret_cast<void*>(0x77));
    EXPECT_EQ(ShimDllCanUnloadNow(), E_FAIL);
    EXPECT_EQ(ShimDllRegisterServer(), E_FAIL);
    EXPECT_EQ(ShimDllUnregisterServer(), E_FAIL);
    EXPECT_TRUE(entries().calls.empty());
}

// The proxy that DirectInputCreateEx hands out for IDirectInput7A creates wrapped devices, and its
// other methods reach the real object.
TEST_F(ExportsTest, DirectInputProxyFromAnExportServesTheGame) {
    shimState.profileActive = 1;
    fake::ComObject real7(fake::ComObject::DirectInput7);
    entries().leaves = &real7;
    fake::ComObject keyboard(fake::ComObject::Device);
    real7.writesOut = true;
    real7.leaves = &keyboard;
    void* out = nullptr;
    ASSERT_EQ(ShimDirectInputCreateEx(kInstance, 0x0700, game::IID_IDirectInput7A, &out, nullptr), 0);
    auto* di = static_cast<IDirectInput7A*>(out);
    LPDIRECTINPUTDEVICEA device = nullptr;
    EXPECT_EQ(di->lpVtbl->CreateDevice(di, game::GUID_SysKeyboard, &device, nullptr), real7.results[3]);
    ASSERT_NE(static_cast<void*>(device), &keyboard);
    EXPECT_EQ(InnerDevice(device), keyboard.as<IDirectInputDeviceA>());
    GUID found{};
    EXPECT_EQ(di->lpVtbl->FindDevice(di, game::GUID_SysMouse, "mouse", &found), real7.results[8]);
    EXPECT_EQ(real7.calls.back().slot, 8);
    EXPECT_EQ(real7.calls.back().self, &real7);
    delete reinterpret_cast<DeviceProxy*>(device);
    delete static_cast<DirectInputProxy*>(out);
}

// The first call of any export runs start-up (which binds the platform library and here, with no
// profile file, shows the failure message) before it forwards; later calls do not run it again.
TEST_F(ExportsTest, FirstCallOfAnyExportStartsTheShimOnceThenForwards) {
    const char* const names[] = {"DirectInputCreateA", "DirectInputCreateEx", "DirectInputCreateW",
                                 "DllCanUnloadNow",    "DllGetClassObject",   "DllRegisterServer",
                                 "DllUnregisterServer"};
    const auto callExport = [](const std::string& name) {
        void* out = nullptr;
        if (name == "DirectInputCreateA") return Create(Export::A, game::IID_IDirectInputA, &out);
        if (name == "DirectInputCreateEx") return Create(Export::Ex, game::IID_IDirectInputA, &out);
        if (name == "DirectInputCreateW") return Create(Export::W, game::IID_IDirectInputA, &out);
        if (name == "DllCanUnloadNow") return ShimDllCanUnloadNow();
        if (name == "DllGetClassObject") return ShimDllGetClassObject(fake::ArgumentId(0), fake::ArgumentId(1), &out);
        if (name == "DllRegisterServer") return ShimDllRegisterServer();
        return ShimDllUnregisterServer();
    };
    const auto dinput = reinterpret_cast<HMODULE>(0x10000000);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        fake::ResetShimRecords();
        fake::ResetPlatform();
        entries().calls.clear();
        int startUps = 0;
        int messages = 0;
        fakes().GetCurrentThreadId = [] { return DWORD{7}; };
        fakes().GetSystemDirectoryA = [&](LPSTR buffer, UINT) {
            ++startUps;
            std::strcpy(buffer, "C:\\windows\\system32");
            return UINT{19};
        };
        fakes().LoadLibraryA = [&](LPCSTR path) {
            return std::string(path) == "C:\\windows\\system32\\DINPUT.DLL" ? dinput : nullptr;
        };
        fakes().GetModuleHandleExA = [](DWORD, LPCSTR, HMODULE* module) {
            *module = reinterpret_cast<HMODULE>(0x20000000);  // this library, not the platform's
            return BOOL{1};
        };
        fakes().GetProcAddress = [&](HMODULE module, LPCSTR entry) {
            return module == dinput ? fake::FakeRealEntry(entry) : nullptr;
        };
        fakes().GetModuleFileNameA = [](HMODULE, LPSTR buffer, DWORD) {
            std::strcpy(buffer, "C:\\game\\game.exe");
            return DWORD{17};
        };
        // No profile file: every value is its default, so the profile is refused.
        fakes().GetPrivateProfileStringA = [](LPCSTR, LPCSTR, LPCSTR fallback, LPSTR buffer, DWORD size, LPCSTR) {
            std::strncpy(buffer, fallback ? fallback : "", size);
            return static_cast<DWORD>(std::strlen(buffer));
        };
        fakes().GetFileAttributesA = [](LPCSTR) { return INVALID_FILE_ATTRIBUTES; };
        fakes().OutputDebugStringA = [](LPCSTR) {};
        fakes().MessageBoxA = [&](HWND, LPCSTR, LPCSTR, UINT) {
            ++messages;
            return IDOK;
        };

        callExport(name);
        EXPECT_EQ(startUps, 1);
        EXPECT_EQ(messages, 1);
        // Forwarded through the entry point that start-up bound: start-up came first.
        ASSERT_EQ(entries().calls.size(), 1u);
        EXPECT_EQ(entries().calls[0].name, name);
        callExport(name);
        EXPECT_EQ(startUps, 1) << "a later call does not start the shim again";
        EXPECT_EQ(messages, 1);
        EXPECT_EQ(entries().calls.size(), 2u);
    }
}

}  // namespace
