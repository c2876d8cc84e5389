// DirectInput 7 as the old games used it: the library loaded by its plain name (so the copy beside
// the executable wins), the system keyboard polled by state, the system mouse taken exclusively.
#include "gallery.h"

#include <cstdio>
#include <cstring>

namespace gallery {
namespace {

using CreateExFn = HRESULT(WINAPI*)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);
using CreateAFn = HRESULT(WINAPI*)(HINSTANCE, DWORD, LPDIRECTINPUTA*, LPUNKNOWN);
using NoArgFn = HRESULT(WINAPI*)();
using ClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*);

// Set by InputStart and read by the polls; a device left null makes its poll report failure
// instead of touching it.
LPDIRECTINPUT7A directInput = nullptr;
LPDIRECTINPUTDEVICE7A keyboard = nullptr;
LPDIRECTINPUTDEVICE7A mouse = nullptr;
HWND gameWindow = nullptr;
DWORD mouseFlags = 0;

// GetProcAddress hands back a generic function pointer; the entry's own type is known by name.
template <typename Fn>
Fn Entry(FARPROC entry) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
}

// Which module an interface's method table lies in: tells a wrapped object from the platform's.
const char* TableModule(void* object) {
    // The returned text lives in this static buffer, so each call overwrites the last; callers log
    // it at once.
    static char name[MAX_PATH];
    std::strcpy(name, "?");
    HMODULE module = nullptr;
    if (object && GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                     *static_cast<LPCSTR*>(object), &module)) {
        GetModuleFileNameA(module, name, sizeof name);
    }
    return name;
}

int CursorCount() {
    // ShowCursor reports the count it leaves; the second call puts it back.
    int raised = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return raised - 1;
}

}  // namespace

void LogRawMice() {
    // The Raw Input mice and their names, as a profile's Player1Device / Player2Device need them.
    RAWINPUTDEVICELIST list[16];
    UINT count = 16;
    UINT got = GetRawInputDeviceList(list, &count, sizeof list[0]);
    if (got == static_cast<UINT>(-1)) {
        Log("rawmouse list failed");
        return;
    }
    for (UINT i = 0; i < got; ++i) {
        if (list[i].dwType != RIM_TYPEMOUSE) continue;
        char name[512] = "";
        UINT size = sizeof name;
        // A name that cannot be read is logged as empty; the mouse is still listed.
        if (GetRawInputDeviceInfoA(list[i].hDevice, RIDI_DEVICENAME, name, &size) == static_cast<UINT>(-1)) name[0] = 0;
        Log("rawmouse handle=0x%lx name=%s", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(list[i].hDevice)), name);
    }
}

bool InputStart(HINSTANCE instance, HWND window, const Options& options) {
    LogRawMice();
    gameWindow = window;
    HMODULE library = LoadLibraryA("DINPUT.DLL");
    if (!library) {
        Log("dinput load failed error=%lu", GetLastError());
        return false;
    }
    char path[MAX_PATH] = "";
    // The logged path shows which copy of the library was actually loaded.
    GetModuleFileNameA(library, path, sizeof path);
    Log("dinput module=%s", path);
    auto create = Entry<CreateExFn>(GetProcAddress(library, "DirectInputCreateEx"));
    if (!create) {
        Log("dinput export DirectInputCreateEx missing");
        return false;
    }
    // 0x0700 asks for version 7, the DIRECTINPUT_VERSION that gallery.h sets.
    HRESULT hr = create(instance, 0x0700, IID_IDirectInput7A, reinterpret_cast<LPVOID*>(&directInput), nullptr);
    Log("dinput create hr=0x%08lx table=%s", hr, TableModule(directInput));
    // Returning here leaves keyboard and mouse null, so both polls report failure.
    if (FAILED(hr) || !directInput) return false;

    hr = directInput->CreateDeviceEx(GUID_SysKeyboard, IID_IDirectInputDevice7A,
                                     reinterpret_cast<LPVOID*>(&keyboard), nullptr);
    Log("keyboard create hr=0x%08lx table=%s", hr, TableModule(keyboard));
    if (FAILED(hr) || !keyboard) return false;
    // These keyboard results are only logged; a failed acquire is retried by InputPollKeyboard.
    hr = keyboard->SetDataFormat(&c_dfDIKeyboard);
    Log("keyboard format hr=0x%08lx", hr);
    hr = keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    Log("keyboard cooperation flags=0x%lx hr=0x%08lx", static_cast<unsigned long>(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), hr);
    hr = keyboard->Acquire();
    Log("keyboard acquire hr=0x%08lx", hr);

    // The mouse stays null, and InputPollMouse returns its default reading: E_FAIL and no records.
    if (options.noMouse) return true;
    hr = directInput->CreateDeviceEx(GUID_SysMouse, IID_IDirectInputDevice7A,
                                     reinterpret_cast<LPVOID*>(&mouse), nullptr);
    Log("mouse create hr=0x%08lx table=%s", hr, TableModule(mouse));
    if (FAILED(hr) || !mouse) {
        // A missing mouse does not stop the game; it runs on the keyboard alone.
        mouse = nullptr;
        return true;
    }
    hr = mouse->SetDataFormat(&c_dfDIMouse);
    Log("mouse format hr=0x%08lx", hr);
    DIPROPDWORD buffer{};
    buffer.diph.dwSize = sizeof buffer;
    buffer.diph.dwHeaderSize = sizeof buffer.diph;
    buffer.diph.dwHow = DIPH_DEVICE;
    // 32 records, as many as InputPollMouse reads at once; buffered data needs a nonzero buffer
    // size.
    buffer.dwData = 32;
    hr = mouse->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
    Log("mouse buffer hr=0x%08lx", hr);
    // The count before and after the cooperative level is set is logged, so the log shows what
    // that level did to the cursor.
    int before = CursorCount();
    mouseFlags = options.mouseCooperation;
    hr = mouse->SetCooperativeLevel(window, mouseFlags);
    Log("mouse cooperation flags=0x%lx hr=0x%08lx", mouseFlags, hr);
    CURSORINFO info{};
    info.cbSize = sizeof info;
    GetCursorInfo(&info);
    Log("cursor before=%d after=%d showing=%d", before, CursorCount(), (info.flags & CURSOR_SHOWING) ? 1 : 0);
    hr = mouse->Acquire();
    Log("mouse acquire hr=0x%08lx", hr);
    return true;
}

HRESULT InputPollKeyboard(uint8_t keys[256]) {
    // Cleared first, so a missing keyboard or a failed read counts as no key down.
    std::memset(keys, 0, 256);
    if (!keyboard) return E_FAIL;
    HRESULT hr = keyboard->GetDeviceState(256, keys);
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
        // Focus came back: take the keyboard again for the next frame, as games do.
        keyboard->Acquire();
    }
    return hr;
}

MouseReading InputPollMouse() {
    MouseReading reading;
    if (!mouse) return reading;
    reading.hr = mouse->GetDeviceState(sizeof reading.state, &reading.state);
    // This frame's reading keeps its failure code; the new acquire serves the next frame.
    if (reading.hr == DIERR_INPUTLOST || reading.hr == DIERR_NOTACQUIRED) mouse->Acquire();
    DIDEVICEOBJECTDATA records[32];
    reading.records = 32;
    // records goes in as the array's capacity and comes back as the count stored; with flags 0 the
    // records read are taken out of the device's buffer.
    reading.dataHr = mouse->GetDeviceData(sizeof records[0], records, &reading.records, 0);
    // On failure no record is reported, whatever the count came back as.
    if (FAILED(reading.dataHr)) reading.records = 0;
    return reading;
}

// One export call, its result, a second call, and out: the start-up checks watch what the library
// does at the first call and that it does it only once.
int ProbeExports(HINSTANCE instance, const char* exportName) {
    HMODULE library = LoadLibraryA("DINPUT.DLL");
    if (!library) {
        std::printf("probe load failed error=%lu\n", GetLastError());
        std::fflush(stdout);
        return 2;
    }
    FARPROC entry = GetProcAddress(library, exportName);
    if (!entry) {
        std::printf("probe export %s missing\n", exportName);
        std::fflush(stdout);
        return 3;
    }
    // The caller-supplied name picks the entry's signature; a name not listed is called with no
    // arguments.
    for (int call = 1; call <= 2; ++call) {
        HRESULT hr = E_FAIL;
        void* object = nullptr;
        if (!std::strcmp(exportName, "DirectInputCreateEx")) {
            hr = Entry<CreateExFn>(entry)(instance, 0x0700, IID_IDirectInput7A, &object, nullptr);
        } else if (!std::strcmp(exportName, "DirectInputCreateA")) {
            hr = Entry<CreateAFn>(entry)(instance, 0x0700, reinterpret_cast<LPDIRECTINPUTA*>(&object), nullptr);
        } else if (!std::strcmp(exportName, "DirectInputCreateW")) {
            hr = Entry<CreateAFn>(entry)(instance, 0x0700, reinterpret_cast<LPDIRECTINPUTA*>(&object), nullptr);
        } else if (!std::strcmp(exportName, "DllGetClassObject")) {
            // Asks the library for the class factory of the DirectInput class.
            hr = Entry<ClassObjectFn>(entry)(CLSID_DirectInput, IID_IClassFactory, &object);
        } else {
            hr = Entry<NoArgFn>(entry)();
        }
        // Printed and flushed at once so the start-up checks read it as it happens; object=1 when
        // an interface came back.
        std::printf("probe call=%d export=%s hr=0x%08lx object=%d\n", call, exportName, hr, object ? 1 : 0);
        std::fflush(stdout);
        Log("probe call=%d export=%s hr=0x%08lx object=%d", call, exportName, hr, object ? 1 : 0);
        // Each call's object is released before the next call, so no interface is kept.
        if (object) static_cast<IUnknown*>(object)->Release();
    }
    // 0 means both calls were made, whatever they returned; 2 and 3 above mean a failed load and a
    // missing export.
    return 0;
}

}  // namespace gallery
