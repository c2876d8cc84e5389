// One forwarded device call through a proxy against the same call made directly on the inner
// object, as a ratio of the times per call (best of several rounds each, rounds interleaved); and
// a game's keyboard loop, GetDeviceState of the 256-byte state, through the keyboard proxy with two
// guns configured (and idle) against the same loop on the platform's own keyboard.
//
// Two inner objects: the platform's own keyboard (Wine's under Wine) with GetCapabilities, a real
// device call cheap enough to time steadily (Wine's GetDeviceData is a server round trip whose
// noise swamps the forward), and a stand-in whose GetDeviceData only returns, which shows the
// forward's own cost in nanoseconds. The proxy is made the
// way the shim makes it, through the CreateDeviceEx slot of a DirectInput proxy; both methods are
// forwarded slots of the keyboard table. Last, the cost of the fault guard around an aim store.
#include "platform_types.h"  // first: the C layout of the interfaces

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform.h"
#include "proxies.h"
#include "two_guns.h"

namespace {

constexpr int kRounds = 41;  // many short rounds: the best of each path is what a quiet machine gives

double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Best time per call, in nanoseconds, of `calls` calls of `method` through `device`'s table.
template <typename Method>
double TimePerCall(IDirectInputDevice7A* device, int calls, Method method) {
    const double start = Seconds();
    for (int i = 0; i < calls; ++i) method(device);
    return (Seconds() - start) * 1e9 / calls;
}

template <typename Method>
double Compare(const char* name, IDirectInputDevice7A* direct, IDirectInputDevice7A* proxy, int calls,
             Method method) {
    double bestDirect = 1e30, bestProxy = 1e30;
    TimePerCall(direct, calls / 10, method);  // warm up both paths
    TimePerCall(proxy, calls / 10, method);
    for (int round = 0; round < kRounds; ++round) {
        const double d = TimePerCall(direct, calls, method);
        const double p = TimePerCall(proxy, calls, method);
        if (d < bestDirect) bestDirect = d;
        if (p < bestProxy) bestProxy = p;
    }
    std::printf("%-34s direct %9.2f ns/call  proxy %9.2f ns/call  ratio %.3f\n", name, bestDirect,
                bestProxy, bestProxy / bestDirect);
    return bestProxy / bestDirect;
}

// A stand-in device: every slot of its table is a method that only returns.
HRESULT STDMETHODCALLTYPE ReturnOnly(IDirectInputDevice7A*, DWORD, LPDIDEVICEOBJECTDATA, LPDWORD, DWORD) {
    return DI_OK;
}

// An aim store as the shim makes it (the platform's fault guard around a 2-byte store) against a
// plain store of the same value, best time per store of several rounds each.
void CompareAimStores(int stores) {
    static volatile int16_t target;
    const int16_t value = 123;
    double bestPlain = 1e30, bestGuarded = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        double start = Seconds();
        for (int i = 0; i < stores; ++i) target = value;
        const double plain = (Seconds() - start) * 1e9 / stores;
        start = Seconds();
        for (int i = 0; i < stores; ++i) {
            platform::StoreGuarded(const_cast<int16_t*>(&target), &value, sizeof value);
        }
        const double guarded = (Seconds() - start) * 1e9 / stores;
        if (plain < bestPlain) bestPlain = plain;
        if (guarded < bestGuarded) bestGuarded = guarded;
    }
    std::printf("%-34s plain  %9.2f ns/call  guarded %9.2f ns/call\n", "aim store, 2 bytes", bestPlain,
                bestGuarded);
    std::printf("guarded store %.2f ns more than a plain one (no system call)\n", bestGuarded - bestPlain);
}

}  // namespace

// Optional argument: a divisor of every path's number of calls, for machines where a call costs
// many times its usual time (emulation), so that the run still ends in reasonable time.
int main(int argc, char** argv) {
    const int divisor = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 1;
    LPDIRECTINPUT7A real = nullptr;
    if (FAILED(DirectInputCreateEx(GetModuleHandleA(nullptr), 0x0700, IID_IDirectInput7A,
                                   reinterpret_cast<void**>(&real), nullptr))) {
        std::printf("no DirectInput\n");
        return 1;
    }
    // The shim's DirectInput proxy around the real object; its CreateDeviceEx makes the keyboard proxy.
    DirectInputProxy diProxy{&DirectInput7ProxyTable, reinterpret_cast<IDirectInputA*>(real)};
    auto* di = reinterpret_cast<IDirectInput7A*>(&diProxy);
    IDirectInputDevice7A* proxy = nullptr;
    if (FAILED(di->lpVtbl->CreateDeviceEx(di, GUID_SysKeyboard, IID_IDirectInputDevice7A,
                                          reinterpret_cast<void**>(&proxy), nullptr))) {
        std::printf("no keyboard\n");
        return 1;
    }
    auto* keyboard = reinterpret_cast<IDirectInputDevice7A*>(InnerDevice(reinterpret_cast<IDirectInputDeviceA*>(proxy)));
    if (reinterpret_cast<void*>(keyboard) == reinterpret_cast<void*>(proxy)) {
        std::printf("the keyboard was not wrapped\n");
        return 1;
    }
    keyboard->lpVtbl->SetDataFormat(keyboard, &c_dfDIKeyboard);
    keyboard->lpVtbl->SetCooperativeLevel(keyboard, GetDesktopWindow(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    keyboard->lpVtbl->Acquire(keyboard);

    IDirectInputDevice7AVtbl standInTable;
    auto** slots = reinterpret_cast<void**>(&standInTable);
    for (unsigned i = 0; i < sizeof standInTable / sizeof(void*); ++i) slots[i] = nullptr;
    standInTable.GetDeviceData = &ReturnOnly;
    IDirectInputDevice7A standIn{&standInTable};
    DeviceProxy standInProxy{&KeyboardExtendedProxyTable, reinterpret_cast<IDirectInputDeviceA*>(&standIn)};

    const auto getCapabilities = [](IDirectInputDevice7A* device) {
        DIDEVCAPS caps{};
        caps.dwSize = sizeof caps;
        device->lpVtbl->GetCapabilities(device, &caps);
    };
    const auto getDeviceData = [](IDirectInputDevice7A* device) {
        DIDEVICEOBJECTDATA data[4];
        DWORD count = 4;
        device->lpVtbl->GetDeviceData(device, sizeof(DIDEVICEOBJECTDATA), data, &count, 0);
    };
    std::printf("One forwarded call through a keyboard proxy vs directly on its inner object\n");
    const double ratio = Compare("GetCapabilities, platform keyboard", keyboard, proxy, 100000 / divisor,
                                 getCapabilities);
    Compare("GetDeviceData, stand-in", &standIn, reinterpret_cast<IDirectInputDevice7A*>(&standInProxy),
            2000000 / divisor, getDeviceData);
    ConfigureTwoGuns(GetDesktopWindow());  // any window: no sight is parked
    const auto getDeviceState = [](IDirectInputDevice7A* device) {
        BYTE keys[256];
        device->lpVtbl->GetDeviceState(device, sizeof keys, keys);
    };
    const double gameLike =
        Compare("GetDeviceState, two guns idle", keyboard, proxy, 100000 / divisor, getDeviceState);
    CompareAimStores(1000000 / divisor);
    std::printf("ratio %.3f (one forwarded call on the platform's device; goal at most 1.10)\n", ratio);
    std::printf("game-like ratio %.3f (a keyboard poll with two guns configured, through the proxy vs on"
                " the platform's keyboard)\n", gameLike);
    return 0;
}
