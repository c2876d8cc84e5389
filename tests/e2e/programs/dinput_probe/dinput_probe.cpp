// Uses DirectInput as an old game does and reports every step on standard output, one line each:
// "ok <step>" or "FAIL <step>: <why>", then "RESULT pass" or "RESULT fail".
//
//   dinput_probe proxies   a game profile is in force: the DirectInput objects made through
//                          DirectInputCreateA / DirectInputCreateEx (IDirectInputA, IDirectInput7A),
//                          the system keyboard and the system mouse are the shim's proxies
//   dinput_probe real      no profile: every object is the platform's own
//
// An object is a proxy when its method table lies inside the DINPUT.DLL that the program loaded
// (the shim beside it); the platform's objects have their tables in the platform library.
// A "Morvane" message box, the shim's failure message, is dismissed by a watcher thread and
// reported as "seen message <text>".
#define CINTERFACE
#define DIRECTINPUT_VERSION 0x0700
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <dinput.h>

#include <cstdio>
#include <cstring>

namespace {

int failures = 0;
HMODULE shim = nullptr;
volatile LONG watching = 1;

void Report(bool ok, const char* step, const char* why = "") {
    if (ok) {
        std::printf("ok %s\n", step);
    } else {
        std::printf("FAIL %s%s%s\n", step, *why ? ": " : "", why);
        ++failures;
    }
    std::fflush(stdout);
}

void ReportResult(HRESULT result, const char* step) {
    char why[64];
    std::snprintf(why, sizeof why, "result 0x%08lX", static_cast<unsigned long>(result));
    Report(SUCCEEDED(result), step, why);
}

// True when the object's method table lies inside the loaded DINPUT.DLL.
bool IsProxy(const void* object) {
    const void* table = *static_cast<const void* const*>(object);
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(table, &info, sizeof info) == 0) return false;
    return info.AllocationBase == shim;
}

void ReportKind(const void* object, bool wantProxy, const char* step) {
    if (object == nullptr) {
        Report(false, step, "no object");
        return;
    }
    const bool proxy = IsProxy(object);
    Report(proxy == wantProxy, step, proxy ? "a proxy" : "the platform's own object");
}

// The message box's text: its Static child that has text (the other holds the icon, if any).
BOOL CALLBACK FindText(HWND child, LPARAM text) {
    char className[16] = "";
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") != 0) return TRUE;
    return GetWindowTextA(child, reinterpret_cast<char*>(text), 256) == 0;
}

// Dismisses the shim's failure message box (caption "Morvane") so the probe can go on.
DWORD WINAPI WatchForMessageBox(LPVOID) {
    while (watching) {
        HWND box = FindWindowA("#32770", "Morvane");
        if (box != nullptr) {
            char text[256] = "";
            EnumChildWindows(box, FindText, reinterpret_cast<LPARAM>(text));
            std::printf("seen message %s\n", text);
            std::fflush(stdout);
            PostMessageA(box, WM_COMMAND, IDOK, 0);
            for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(50);
        }
        Sleep(50);
    }
    return 0;
}

// Format, cooperative level, Acquire and one state read: what every game does with a device.
template <typename Device>
void UseDevice(Device* device, HWND window, bool keyboard, const char* name) {
    char step[128];
    std::snprintf(step, sizeof step, "%s SetDataFormat", name);
    ReportResult(device->lpVtbl->SetDataFormat(device, keyboard ? &c_dfDIKeyboard : &c_dfDIMouse), step);
    std::snprintf(step, sizeof step, "%s SetCooperativeLevel", name);
    ReportResult(device->lpVtbl->SetCooperativeLevel(device, window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), step);
    std::snprintf(step, sizeof step, "%s Acquire", name);
    ReportResult(device->lpVtbl->Acquire(device), step);
    BYTE keys[256];
    DIMOUSESTATE mouse;
    std::snprintf(step, sizeof step, "%s GetDeviceState", name);
    ReportResult(keyboard ? device->lpVtbl->GetDeviceState(device, sizeof keys, keys)
                          : device->lpVtbl->GetDeviceState(device, sizeof mouse, &mouse),
                 step);
}

template <typename Object>
void ReleaseAll(Object* object, const char* name) {
    if (object == nullptr) return;
    char step[128];
    std::snprintf(step, sizeof step, "%s Release reaches zero", name);
    const ULONG count = object->lpVtbl->Release(object);
    char why[32];
    std::snprintf(why, sizeof why, "count %lu", count);
    Report(count == 0, step, why);
}

template <typename Function>
Function Export(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(shim, name)));
}

}  // namespace

int main(int argc, char** argv) {
    const bool wantProxies = argc > 1 && std::strcmp(argv[1], "proxies") == 0;
    HANDLE watcher = CreateThread(nullptr, 0, WatchForMessageBox, nullptr, 0, nullptr);

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "LumtraxProbe";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowA("LumtraxProbe", "Lumtrax Probe", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                0, 0, 320, 240, nullptr, nullptr, windowClass.hInstance, nullptr);
    Report(window != nullptr, "window");

    shim = LoadLibraryA("DINPUT.DLL");
    char path[MAX_PATH] = "";
    GetModuleFileNameA(shim, path, sizeof path);
    std::printf("loaded %s\n", path);
    char exe[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, exe, sizeof exe);
    const char* exeSlash = std::strrchr(exe, '\\');
    const char* dllSlash = std::strrchr(path, '\\');
    Report(shim != nullptr && exeSlash && dllSlash && exeSlash - exe == dllSlash - path &&
               _strnicmp(exe, path, exeSlash - exe) == 0,
           "DINPUT.DLL loaded from the program's folder", path);

    using CreateA = HRESULT(WINAPI*)(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN);
    using CreateEx = HRESULT(WINAPI*)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);
    using Main = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
    auto createA = Export<CreateA>("DirectInputCreateA");
    auto createEx = Export<CreateEx>("DirectInputCreateEx");
    auto dllMain = Export<Main>("DllMain");
    Report(createA && createEx && dllMain, "exports found by name");
    if (!createA || !createEx || !dllMain) return 1;
    // DllMain does nothing and says yes to every reason (thread attach and detach here).
    Report(dllMain(shim, DLL_THREAD_ATTACH, nullptr) == TRUE && dllMain(shim, DLL_THREAD_DETACH, nullptr) == TRUE,
           "DllMain returns TRUE");

    const HINSTANCE instance = GetModuleHandleA(nullptr);
    LPDIRECTINPUTA di = nullptr;
    ReportResult(createA(instance, DIRECTINPUT_VERSION, &di, nullptr), "DirectInputCreateA");
    ReportKind(di, wantProxies, "DirectInputCreateA object");

    LPDIRECTINPUTA diEx = nullptr;
    ReportResult(createEx(instance, DIRECTINPUT_VERSION, IID_IDirectInputA, reinterpret_cast<void**>(&diEx), nullptr),
                 "DirectInputCreateEx IDirectInputA");
    ReportKind(diEx, wantProxies, "DirectInputCreateEx IDirectInputA object");

    LPDIRECTINPUT2A di2 = nullptr;
    ReportResult(createEx(instance, DIRECTINPUT_VERSION, IID_IDirectInput2A, reinterpret_cast<void**>(&di2), nullptr),
                 "DirectInputCreateEx IDirectInput2A");
    ReportKind(di2, false, "DirectInputCreateEx IDirectInput2A object (never wrapped)");

    LPDIRECTINPUT7A di7 = nullptr;
    ReportResult(createEx(instance, DIRECTINPUT_VERSION, IID_IDirectInput7A, reinterpret_cast<void**>(&di7), nullptr),
                 "DirectInputCreateEx IDirectInput7A");
    ReportKind(di7, wantProxies, "DirectInputCreateEx IDirectInput7A object");
    if (!di || !diEx || !di2 || !di7) return 1;

    // CreateDevice through IDirectInputA.
    LPDIRECTINPUTDEVICEA keyboard = nullptr;
    LPDIRECTINPUTDEVICEA mouse = nullptr;
    ReportResult(di->lpVtbl->CreateDevice(di, GUID_SysKeyboard, &keyboard, nullptr), "CreateDevice keyboard");
    ReportKind(keyboard, wantProxies, "CreateDevice keyboard object");
    ReportResult(di->lpVtbl->CreateDevice(di, GUID_SysMouse, &mouse, nullptr), "CreateDevice mouse");
    ReportKind(mouse, wantProxies, "CreateDevice mouse object");
    if (keyboard) UseDevice(keyboard, window, true, "keyboard");
    if (mouse) UseDevice(mouse, window, false, "mouse");

    // CreateDeviceEx through IDirectInput7A for IDirectInputDevice7A, with Poll.
    LPDIRECTINPUTDEVICE7A keyboard7 = nullptr;
    LPDIRECTINPUTDEVICE7A mouse7 = nullptr;
    ReportResult(di7->lpVtbl->CreateDeviceEx(di7, GUID_SysKeyboard, IID_IDirectInputDevice7A,
                                             reinterpret_cast<void**>(&keyboard7), nullptr),
                 "CreateDeviceEx keyboard IDirectInputDevice7A");
    ReportKind(keyboard7, wantProxies, "CreateDeviceEx keyboard object");
    ReportResult(di7->lpVtbl->CreateDeviceEx(di7, GUID_SysMouse, IID_IDirectInputDevice7A,
                                             reinterpret_cast<void**>(&mouse7), nullptr),
                 "CreateDeviceEx mouse IDirectInputDevice7A");
    ReportKind(mouse7, wantProxies, "CreateDeviceEx mouse object");
    if (keyboard7) {
        UseDevice(keyboard7, window, true, "keyboard7");
        ReportResult(keyboard7->lpVtbl->Poll(keyboard7), "keyboard7 Poll");
    }
    if (mouse7) {
        UseDevice(mouse7, window, false, "mouse7");
        ReportResult(mouse7->lpVtbl->Poll(mouse7), "mouse7 Poll");
    }

    // A device created through the platform's own IDirectInput2A stays the platform's.
    LPDIRECTINPUTDEVICEA keyboard2 = nullptr;
    ReportResult(di2->lpVtbl->CreateDevice(di2, GUID_SysKeyboard, &keyboard2, nullptr), "IDirectInput2A CreateDevice keyboard");
    ReportKind(keyboard2, false, "IDirectInput2A keyboard object (never wrapped)");

    // QueryInterface through a (possibly wrapped) device hands out the platform's own interface.
    LPDIRECTINPUTDEVICE2A queried = nullptr;
    if (keyboard) {
        ReportResult(keyboard->lpVtbl->QueryInterface(keyboard, IID_IDirectInputDevice2A, reinterpret_cast<void**>(&queried)),
                     "keyboard QueryInterface IDirectInputDevice2A");
        ReportKind(queried, false, "queried interface (never wrapped)");
        if (queried) queried->lpVtbl->Release(queried);
    }

    if (keyboard) keyboard->lpVtbl->Unacquire(keyboard);
    if (mouse) mouse->lpVtbl->Unacquire(mouse);
    if (keyboard7) keyboard7->lpVtbl->Unacquire(keyboard7);
    if (mouse7) mouse7->lpVtbl->Unacquire(mouse7);
    ReleaseAll(keyboard2, "IDirectInput2A keyboard");
    ReleaseAll(keyboard, "keyboard");
    ReleaseAll(mouse, "mouse");
    ReleaseAll(keyboard7, "keyboard7");
    ReleaseAll(mouse7, "mouse7");
    ReleaseAll(di, "IDirectInputA");
    ReleaseAll(diEx, "IDirectInputA (Ex)");
    ReleaseAll(di2, "IDirectInput2A");
    ReleaseAll(di7, "IDirectInput7A");

    watching = 0;
    WaitForSingleObject(watcher, 2000);
    DestroyWindow(window);
    std::printf("RESULT %s\n", failures == 0 ? "pass" : "fail");
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
