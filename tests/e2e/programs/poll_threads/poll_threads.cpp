// A game that restarts its input thread, for tests/e2e/gun_threads.test.sh: it loads DINPUT.DLL by
// its plain name, makes the system keyboard, and polls it every 10 ms on a first input thread
// until a file named "next" appears in the current folder; that thread then ends, and a second
// one polls on until a file named "stop" appears. Its window is not the profile's, so a gun read
// from a Linux input device is read at these polls only, and the read in flight when the first
// thread ends is that thread's. Prints one line per fact, flushed:
//   polling first|second          the thread has made its first poll
//   first|second key 0xKK down|up a poll of that thread saw the key KK go down or up
//   ended first|second            the thread has ended (the second starts only after the first)
//   end                           everything released
//   error <what>                  the program cannot go on (exit code 2)
// Argument: KK, the key (hexadecimal DirectInput code) to watch: the profile's trigger key.
#define CINTERFACE
#define DIRECTINPUT_VERSION 0x0700
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dinput.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

LPDIRECTINPUTDEVICEA keyboard = nullptr;
int watchedKey = 0x39;
volatile LONG stopPolling = 0;

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

int Fail(const char* what) {
    std::printf("error %s\n", what);
    std::fflush(stdout);
    return 2;
}

DWORD WINAPI Poll(LPVOID parameter) {
    const char* name = static_cast<const char*>(parameter);
    bool first = true;
    bool down = false;
    while (InterlockedCompareExchange(&stopPolling, 0, 0) == 0) {
        BYTE keys[256] = {};
        keyboard->lpVtbl->GetDeviceState(keyboard, sizeof keys, keys);
        if (first) {
            Say("polling %s", name);
            first = false;
        }
        const bool now = (keys[watchedKey] & 0x80) != 0;
        if (now != down) {
            down = now;
            Say("%s key 0x%02x %s", name, static_cast<unsigned>(watchedKey), down ? "down" : "up");
        }
        Sleep(10);
    }
    return 0;
}

bool Exists(const char* file) { return GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES; }

// Runs one input thread until `until` exists, then waits for its end.
void RunThread(const char* name, const char* until) {
    InterlockedExchange(&stopPolling, 0);
    HANDLE thread = CreateThread(nullptr, 0, Poll, const_cast<char*>(name), 0, nullptr);
    if (thread == nullptr) {
        Say("error no thread for %s", name);
        std::exit(2);
    }
    while (!Exists(until)) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
        Sleep(20);
    }
    InterlockedExchange(&stopPolling, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    Say("ended %s", name);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) watchedKey = static_cast<int>(std::strtol(argv[1], nullptr, 16)) & 0xFF;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LumtraxPollThreads";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "LumtraxPollThreads", "Lumtrax Poll Threads", WS_OVERLAPPEDWINDOW,
                                  0, 0, 320, 240, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) return Fail("no window");

    HMODULE shim = LoadLibraryA("DINPUT.DLL");
    using CreateA = HRESULT(WINAPI*)(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN);
    auto create = reinterpret_cast<CreateA>(
        reinterpret_cast<void (*)()>(GetProcAddress(shim, "DirectInputCreateA")));
    if (shim == nullptr || create == nullptr) return Fail("no DINPUT.DLL");
    LPDIRECTINPUTA input = nullptr;
    if (FAILED(create(windowClass.hInstance, 0x0700, &input, nullptr)) || input == nullptr) {
        return Fail("no DirectInput");
    }
    if (FAILED(input->lpVtbl->CreateDevice(input, GUID_SysKeyboard, &keyboard, nullptr)) ||
        FAILED(keyboard->lpVtbl->SetDataFormat(keyboard, &c_dfDIKeyboard))) {
        return Fail("no keyboard");
    }
    keyboard->lpVtbl->SetCooperativeLevel(keyboard, window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    keyboard->lpVtbl->Acquire(keyboard);

    RunThread("first", "next");
    RunThread("second", "stop");

    keyboard->lpVtbl->Unacquire(keyboard);
    keyboard->lpVtbl->Release(keyboard);
    input->lpVtbl->Release(input);
    DestroyWindow(window);
    std::printf("end\n");
    std::fflush(stdout);
    return 0;
}
