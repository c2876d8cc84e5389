// Loads DINPUT.DLL by its plain name, so the copy beside the program is found first, and makes
// three export calls; a watcher thread reads and dismisses every message box titled "Morvane".
// Marks its own steps with debug lines ("probe: call 1", "probe: box shown"), so that a Wine log
// taken with the debug-output channels on shows where the shim's own debug line falls.
// Prints one line per fact, for tests/e2e/startup.test.sh:
//   loaded <path of the DINPUT.DLL in use>
//   box call=<n> text=<text> buttons=<visible buttons' texts> icons=<icons shown>
//   call1 result=<hex> object=proxy|platform      DirectInputCreateA, version 0x0700
//   call2 result=<hex> platform=<hex>             DirectInputCreateA with version 0x0100,
//                                                 and the platform library's own answer to it
//   call3 result=<hex> platform=<hex>             DllCanUnloadNow, and the platform's answer
//   boxes <count>
#define CINTERFACE
#define DIRECTINPUT_VERSION 0x0700
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dinput.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using CreateA = HRESULT(WINAPI*)(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN);
using CanUnloadNow = HRESULT(WINAPI*)();

volatile LONG currentCall = 0;  // the export call in progress, 0 between calls
volatile LONG watching = 1;
volatile LONG boxesSeen = 0;

void Print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

struct BoxContents {
    std::string text;
    std::string buttons;
    int icons = 0;
    HWND ok = nullptr;
};

BOOL CALLBACK ReadChild(HWND child, LPARAM param) {
    auto* box = reinterpret_cast<BoxContents*>(param);
    if (!IsWindowVisible(child)) return TRUE;
    char className[32] = "";
    char text[512] = "";
    GetClassNameA(child, className, sizeof className);
    GetWindowTextA(child, text, sizeof text);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (lstrcmpiA(className, "Button") == 0) {
        if (!box->buttons.empty()) box->buttons += ",";
        box->buttons += text;
        if (GetDlgCtrlID(child) == IDOK) box->ok = child;
    } else if (lstrcmpiA(className, "Static") == 0) {
        if ((style & SS_TYPEMASK) == SS_ICON) {
            // The dialog may keep an empty icon control; only one that shows an icon counts.
            if (SendMessageA(child, STM_GETICON, 0, 0) != 0) ++box->icons;
        } else if (text[0] != '\0') {
            box->text += text;
        }
    }
    return TRUE;
}

DWORD WINAPI WatchForBoxes(LPVOID) {
    while (watching) {
        HWND box = FindWindowA("#32770", "Morvane");
        if (box != nullptr && IsWindowVisible(box)) {
            const LONG call = currentCall;
            BoxContents contents;
            EnumChildWindows(box, ReadChild, reinterpret_cast<LPARAM>(&contents));
            InterlockedIncrement(&boxesSeen);
            OutputDebugStringA("probe: box shown\n");
            Print("box call=%ld text=%s buttons=%s icons=%d\n", call, contents.text.c_str(),
                  contents.buttons.c_str(), contents.icons);
            // Press OK the way a click does: the button tells its dialog.
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(contents.ok));
            for (int i = 0; i < 200 && IsWindow(box); ++i) Sleep(25);
        }
        Sleep(20);
    }
    return 0;
}

template <typename Function>
Function Bind(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// True when the object's method table lies inside module.
bool TableIn(const void* object, HMODULE module) {
    MEMORY_BASIC_INFORMATION info{};
    const void* table = *static_cast<const void* const*>(object);
    return VirtualQuery(table, &info, sizeof info) != 0 && info.AllocationBase == module;
}

}  // namespace

int main() {
    HANDLE watcher = CreateThread(nullptr, 0, WatchForBoxes, nullptr, 0, nullptr);

    HMODULE shim = LoadLibraryA("DINPUT.DLL");
    char path[MAX_PATH] = "";
    GetModuleFileNameA(shim, path, sizeof path);
    Print("loaded %s\n", path);
    auto shimCreate = Bind<CreateA>(shim, "DirectInputCreateA");
    auto shimCanUnload = Bind<CanUnloadNow>(shim, "DllCanUnloadNow");
    if (!shim || !shimCreate || !shimCanUnload) {
        Print("no DINPUT.DLL exports\n");
        return 2;
    }
    HINSTANCE instance = GetModuleHandleA(nullptr);

    OutputDebugStringA("probe: call 1\n");
    currentCall = 1;
    LPDIRECTINPUTA input = nullptr;
    HRESULT first = shimCreate(instance, 0x0700, &input, nullptr);
    currentCall = 0;
    Print("call1 result=%08lX object=%s\n", static_cast<unsigned long>(first),
          input == nullptr ? "none" : TableIn(input, shim) ? "proxy" : "platform");

    // The platform library itself, as the shim binds it (already loaded by now).
    char systemPath[MAX_PATH + 16] = "";
    GetSystemDirectoryA(systemPath, MAX_PATH);
    lstrcatA(systemPath, "\\DINPUT.DLL");
    HMODULE platform = LoadLibraryA(systemPath);
    auto platformCreate = Bind<CreateA>(platform, "DirectInputCreateA");
    auto platformCanUnload = Bind<CanUnloadNow>(platform, "DllCanUnloadNow");
    if (!platformCreate || !platformCanUnload || platform == shim) {
        Print("no platform library\n");
        return 2;
    }

    currentCall = 2;
    LPDIRECTINPUTA old = nullptr;
    HRESULT second = shimCreate(instance, 0x0100, &old, nullptr);
    currentCall = 0;
    LPDIRECTINPUTA oldReal = nullptr;
    HRESULT secondReal = platformCreate(instance, 0x0100, &oldReal, nullptr);
    Print("call2 result=%08lX platform=%08lX\n", static_cast<unsigned long>(second),
          static_cast<unsigned long>(secondReal));

    if (input != nullptr) input->lpVtbl->Release(input);
    if (old != nullptr) old->lpVtbl->Release(old);
    if (oldReal != nullptr) oldReal->lpVtbl->Release(oldReal);

    currentCall = 3;
    HRESULT third = shimCanUnload();
    currentCall = 0;
    Print("call3 result=%08lX platform=%08lX\n", static_cast<unsigned long>(third),
          static_cast<unsigned long>(platformCanUnload()));

    // A late box would still be seen.
    Sleep(1000);
    watching = 0;
    WaitForSingleObject(watcher, 5000);
    Print("boxes %ld\n", static_cast<long>(boxesSeen));
    return 0;
}
