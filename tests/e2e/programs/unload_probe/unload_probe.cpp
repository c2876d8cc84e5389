// A game that loads DINPUT.DLL by its plain name with LoadLibrary, makes one DirectInput call (the
// shim then finds and subclasses the window), releases what it made, frees the library while its
// window lives on, and keeps dispatching the window's messages. If the window procedure were left
// pointing into the freed library, the first message would crash the program.
// Prints one line per fact, for tests/e2e/unload.test.sh:
//   hooked yes|no                the window procedure lies in the library after the call
//   freed <n>                    FreeLibrary calls that reported success (at most 4)
//   mapped yes|no                the window procedure's code is still mapped after them
//   pumped sent=<n> dispatched=<d> seen=<m>
//                                the program's own messages sent to the window and answered by
//                                its procedure, posted messages dispatched, and how many of its
//                                own reached its procedure (through the hook)
//   destroyed                    the window was destroyed (its last messages went through too)
//
// With the arguments "linux KK" it is a game whose profile names a gun read from a Linux input
// device and a window that the game never makes (a launcher, or a first probe of DirectInput): it
// polls the keyboard a few times (each poll puts a read of the gun in flight), releases what it
// made and frees the library, then waits until a file named "go" appears in the current folder
// (the gun reports meanwhile, so that the read in flight completes while the game has freed the
// library), loads the library again and polls until the key KK (hexadecimal: the profile's
// trigger key) is down, or 10 seconds have passed. Its lines:
//   polled <n>                   keyboard polls made before the library was freed
//   hooked yes|no                the window procedure lies in the library
//   freed <n>                    as above
//   mapped yes|no                the library's code is still mapped after them
//   waiting                      the library is freed; the program waits for "go"
//   reloaded same|other          LoadLibrary gave the same module again, or another copy
//   key 0xKK down|never down     what the polls after loading it again saw of the key
//   end                          everything released
#define CINTERFACE
#define DIRECTINPUT_VERSION 0x0700
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dinput.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT kProbeMessage = WM_USER + 11;
int probeMessagesSeen = 0;

LRESULT CALLBACK ProbeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kProbeMessage) {
        ++probeMessagesSeen;
        return 0x5A;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Print(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

// The module that holds `address`, or null when nothing is mapped there.
HMODULE ModuleAt(const void* address) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(address, &info, sizeof info) == 0 || info.State != MEM_COMMIT) return nullptr;
    return static_cast<HMODULE>(info.AllocationBase);
}

using CreateA = HRESULT(WINAPI*)(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN);

// The system keyboard made through the library's DirectInputCreateA, acquired in the background.
struct Keyboard {
    LPDIRECTINPUTA input = nullptr;
    LPDIRECTINPUTDEVICEA device = nullptr;

    bool Make(HMODULE library, HWND window) {
        auto create = reinterpret_cast<CreateA>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "DirectInputCreateA")));
        if (create == nullptr || FAILED(create(GetModuleHandleA(nullptr), 0x0700, &input, nullptr)) ||
            input == nullptr) {
            return false;
        }
        if (FAILED(input->lpVtbl->CreateDevice(input, GUID_SysKeyboard, &device, nullptr)) ||
            FAILED(device->lpVtbl->SetDataFormat(device, &c_dfDIKeyboard))) {
            return false;
        }
        device->lpVtbl->SetCooperativeLevel(device, window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
        device->lpVtbl->Acquire(device);
        return true;
    }
    // One poll: whether `key` is down.
    bool Down(int key) {
        BYTE keys[256] = {};
        device->lpVtbl->GetDeviceState(device, sizeof keys, keys);
        return (keys[key] & 0x80) != 0;
    }
    void Release() {
        if (device != nullptr) {
            device->lpVtbl->Unacquire(device);
            device->lpVtbl->Release(device);
        }
        if (input != nullptr) input->lpVtbl->Release(input);
        device = nullptr;
        input = nullptr;
    }
};

int UnloadWithLinuxGun(HWND window, int key) {
    HMODULE shim = LoadLibraryA("DINPUT.DLL");
    Keyboard keyboard;
    if (shim == nullptr || !keyboard.Make(shim, window)) {
        Print("no DINPUT.DLL\n");
        return 2;
    }
    int polled = 0;
    for (; polled < 5; ++polled) {
        keyboard.Down(key);
        Sleep(20);
    }
    keyboard.Release();
    std::printf("polled %d\n", polled);
    const void* procedure = reinterpret_cast<const void*>(GetWindowLongA(window, GWL_WNDPROC));
    std::printf("hooked %s\n", ModuleAt(procedure) == shim ? "yes" : "no");
    const void* code = reinterpret_cast<const void*>(GetProcAddress(shim, "DirectInputCreateA"));
    int freed = 0;
    for (int i = 0; i < 4 && FreeLibrary(shim); ++i) ++freed;
    std::printf("freed %d\n", freed);
    std::printf("mapped %s\n", ModuleAt(code) != nullptr ? "yes" : "no");
    Print("waiting\n");
    while (GetFileAttributesA("go") == INVALID_FILE_ATTRIBUTES) Sleep(20);

    HMODULE again = LoadLibraryA("DINPUT.DLL");
    std::printf("reloaded %s\n", again == shim ? "same" : "other");
    std::fflush(stdout);
    if (again == nullptr || !keyboard.Make(again, window)) {
        Print("no DINPUT.DLL\n");
        return 2;
    }
    bool down = false;
    const DWORD end = GetTickCount() + 10000;
    while (!down && static_cast<LONG>(GetTickCount() - end) < 0) {
        down = keyboard.Down(key);
        Sleep(10);
    }
    std::printf("key 0x%02x %s\n", static_cast<unsigned>(key), down ? "down" : "never down");
    keyboard.Release();
    FreeLibrary(again);
    Print("end\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = ProbeWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LumtraxUnload";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "LumtraxUnload", "Lumtrax Unload", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  0, 0, 320, 240, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        Print("no window\n");
        return 2;
    }
    if (argc > 2 && std::strcmp(argv[1], "linux") == 0) {
        return UnloadWithLinuxGun(window, static_cast<int>(std::strtol(argv[2], nullptr, 16)) & 0xFF);
    }

    HMODULE shim = LoadLibraryA("DINPUT.DLL");
    using CreateA = HRESULT(WINAPI*)(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN);
    auto create = reinterpret_cast<CreateA>(
        reinterpret_cast<void (*)()>(GetProcAddress(shim, "DirectInputCreateA")));
    if (shim == nullptr || create == nullptr) {
        Print("no DINPUT.DLL\n");
        return 2;
    }
    LPDIRECTINPUTA input = nullptr;
    create(windowClass.hInstance, 0x0700, &input, nullptr);
    if (input != nullptr) input->lpVtbl->Release(input);

    const void* procedure = reinterpret_cast<const void*>(GetWindowLongA(window, GWL_WNDPROC));
    std::printf("hooked %s\n", ModuleAt(procedure) == shim ? "yes" : "no");

    int freed = 0;
    for (int i = 0; i < 4 && FreeLibrary(shim); ++i) ++freed;
    std::printf("freed %d\n", freed);
    std::printf("mapped %s\n", ModuleAt(procedure) != nullptr ? "yes" : "no");
    std::fflush(stdout);

    // The game goes on: its own messages, and what the system sends, through the window procedure.
    int sent = 0;
    for (int i = 0; i < 5; ++i) {
        if (SendMessageA(window, kProbeMessage, i, 0) == 0x5A) ++sent;
        PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(10 * i, 10));
        PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10 * i, 10));
        PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(10 * i, 10));
    }
    int dispatched = 0;
    const DWORD end = GetTickCount() + 500;
    MSG message;
    while (static_cast<LONG>(GetTickCount() - end) < 0) {
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            ++dispatched;
        }
        Sleep(10);
    }
    std::printf("pumped sent=%d dispatched=%d seen=%d\n", sent, dispatched, probeMessagesSeen);
    std::fflush(stdout);

    DestroyWindow(window);
    Print("destroyed\n");
    return 0;
}
