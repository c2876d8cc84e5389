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
#define CINTERFACE
#define DIRECTINPUT_VERSION 0x0700
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dinput.h>

#include <cstdio>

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

}  // namespace

int main() {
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
