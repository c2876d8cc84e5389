// The gallery's window, frame loop and command line.
//
//   Gallery.exe [--log FILE] [--seconds N] [--mouse-coop FLAGS] [--no-mouse] [--nonclient-key]
//               [--window-left X] [--draw-ms N]
//   Gallery.exe --probe [EXPORT] [--log FILE]
//
// Escape ends the game. --log writes one line per poll and per event; --seconds ends the game
// after N seconds;
// --mouse-coop sets the mouse's cooperative flags (default 0x5, exclusive and foreground);
// --nonclient-key makes F9 post presses of the four mouse buttons on the caption to the window;
// --window-left puts the window's left edge at X; --draw-ms draws the picture at most every N ms
// while it still polls every frame (under emulation, drawing each frame takes the whole processor);
// --probe calls one DINPUT.DLL export (default DirectInputCreateA) twice, prints each result and
// ends.
#include "gallery.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gallery {

__attribute__((section(".aim"), used)) Aim aim = {80, 120, 240, 120};

namespace {

FILE* logFile = nullptr;
DWORD startTick = 0;
unsigned pollCount = 0;
unsigned dispatched = 0;
unsigned wndprocButtons = 0;
HWND window = nullptr;
HDC backDc = nullptr;
HBITMAP backBitmap = nullptr;

const char* MessageName(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN: return "WM_LBUTTONDOWN";
    case WM_LBUTTONUP: return "WM_LBUTTONUP";
    case WM_LBUTTONDBLCLK: return "WM_LBUTTONDBLCLK";
    case WM_RBUTTONDOWN: return "WM_RBUTTONDOWN";
    case WM_RBUTTONUP: return "WM_RBUTTONUP";
    case WM_RBUTTONDBLCLK: return "WM_RBUTTONDBLCLK";
    case WM_MBUTTONDOWN: return "WM_MBUTTONDOWN";
    case WM_MBUTTONUP: return "WM_MBUTTONUP";
    case WM_MBUTTONDBLCLK: return "WM_MBUTTONDBLCLK";
    case WM_XBUTTONDOWN: return "WM_XBUTTONDOWN";
    case WM_XBUTTONUP: return "WM_XBUTTONUP";
    case WM_XBUTTONDBLCLK: return "WM_XBUTTONDBLCLK";
    case WM_NCLBUTTONDOWN: return "WM_NCLBUTTONDOWN";
    case WM_NCRBUTTONDOWN: return "WM_NCRBUTTONDOWN";
    case WM_NCMBUTTONDOWN: return "WM_NCMBUTTONDOWN";
    case WM_NCXBUTTONDOWN: return "WM_NCXBUTTONDOWN";
    case WM_INPUT: return "WM_INPUT";
    case WM_KEYDOWN: return "WM_KEYDOWN";
    case WM_KEYUP: return "WM_KEYUP";
    case WM_SYSKEYDOWN: return "WM_SYSKEYDOWN";
    case WM_SYSKEYUP: return "WM_SYSKEYUP";
    default: return nullptr;
    }
}

void LogOrigin() {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    RECT client{};
    GetClientRect(window, &client);
    Log("window origin=%ld,%ld client=%ldx%ld", origin.x, origin.y, client.right, client.bottom);
}

void PostNonClientPresses() {
    RECT frame{};
    GetWindowRect(window, &frame);
    LPARAM caption = MAKELPARAM(frame.left + 40, frame.top + 8);
    PostMessageA(window, WM_NCLBUTTONDOWN, HTCAPTION, caption);
    PostMessageA(window, WM_NCRBUTTONDOWN, HTCAPTION, caption);
    PostMessageA(window, WM_NCMBUTTONDOWN, HTCAPTION, caption);
    PostMessageA(window, WM_NCXBUTTONDOWN, MAKEWPARAM(HTCAPTION, XBUTTON1), caption);
    Log("posted nonclient poll=%u", pollCount);
}

void Draw() {
    HDC dc = GetDC(window);
    if (!backDc) {
        backDc = CreateCompatibleDC(dc);
        backBitmap = CreateCompatibleBitmap(dc, kClientWidth, kClientHeight);
        SelectObject(backDc, backBitmap);
    }
    PlayDraw(backDc);
    BitBlt(dc, 0, 0, kClientWidth, kClientHeight, backDc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const char* name = MessageName(message)) {
        ++wndprocButtons;
        Log("wndproc %s poll=%u wparam=0x%lx x=%d y=%d", name, pollCount, static_cast<unsigned long>(wParam),
            static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        // The game has no use for presses on its frame; it keeps them away from the default
        // handling (which would start a move loop).
        if (message == WM_NCLBUTTONDOWN || message == WM_NCRBUTTONDOWN || message == WM_NCMBUTTONDOWN ||
            message == WM_NCXBUTTONDOWN)
            return 0;
        if (message == WM_XBUTTONDOWN || message == WM_XBUTTONUP || message == WM_XBUTTONDBLCLK) return TRUE;
    }
    switch (message) {
    case WM_MOVE:
        if (window) LogOrigin();
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        if (window) Draw();
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void LogPoll(HRESULT hr, const uint8_t keys[256], const MouseReading& mouse) {
    if (!logFile) return;
    char down[256 * 3 + 1] = "";
    char* at = down;
    for (int code = 0; code < 256; ++code) {
        if (keys[code] & 0x80) at += std::sprintf(at, "%s%02x", at == down ? "" : ",", code);
    }
    if (at == down) std::strcpy(down, "-");
    POINT cursor{};
    GetCursorPos(&cursor);
    const DIMOUSESTATE& m = mouse.state;
    Log("poll n=%u t=%lu hr=0x%08lx keys=%s aim1=%d,%d aim2=%d,%d mouse=%ld,%ld,%ld,%02x%02x%02x%02x mhr=0x%08lx "
        "mdata=%lu dhr=0x%08lx cursor=%ld,%ld dispatched=%u",
        pollCount, GetTickCount() - startTick, hr, down, aim.player1X, aim.player1Y, aim.player2X, aim.player2Y,
        m.lX, m.lY, m.lZ, m.rgbButtons[0], m.rgbButtons[1], m.rgbButtons[2], m.rgbButtons[3], mouse.hr,
        mouse.records, mouse.dataHr, cursor.x, cursor.y, dispatched);
}

int ParseFlags(const char* text) { return static_cast<int>(std::strtoul(text, nullptr, 0)); }

}  // namespace

void LogOpen(const char* path) {
    logFile = std::fopen(path, "w");
}
bool LogEnabled() { return logFile != nullptr; }
void Log(const char* format, ...) {
    if (!logFile) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
    std::fputc('\n', logFile);
    std::fflush(logFile);
}
void LogClose() {
    if (logFile) std::fclose(logFile);
    logFile = nullptr;
}

int Run(HINSTANCE instance, const Options& options) {
    startTick = GetTickCount();
    if (options.probeExport) {
        int code = ProbeExports(instance, options.probeExport);
        LogClose();
        return code;
    }
    Log("start class=%s title=%s aim=0x%08lx field=%dx%d pid=%lu", kWindowClass, kWindowTitle,
        static_cast<unsigned long>(reinterpret_cast<uintptr_t>(&aim)), kFieldWidth, kFieldHeight,
        GetCurrentProcessId());

    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
    wc.lpszClassName = kWindowClass;
    RegisterClassA(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, kClientWidth, kClientHeight};
    AdjustWindowRect(&frame, style, FALSE);
    // Wine waits for its desktop process only a few seconds and then fails a top-level window with
    // ERROR_INVALID_WINDOW_HANDLE; a loaded machine can take longer, so that one error is waited
    // out (the desktop answers in the end), and any other ends the game.
    DWORD desktopWaits = 0;
    for (;;) {
        window = CreateWindowA(kWindowClass, kWindowTitle, style, options.windowLeft, 40,
                               frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                               instance, nullptr);
        const DWORD error = window ? 0 : GetLastError();
        if (window || error != ERROR_INVALID_WINDOW_HANDLE) break;
        if (desktopWaits++ == 0) Log("window waits for the desktop error=%lu", error);
        Sleep(200);
    }
    if (!window) {
        Log("window failed error=%lu", GetLastError());
        return 1;
    }
    if (desktopWaits) Log("window after %lu tries", desktopWaits + 1);
    PlayStart();
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    UpdateWindow(window);
    LogOrigin();
    if (!InputStart(instance, window, options)) {
        Log("input failed");
        MessageBoxA(window, "DirectInput could not be started.", kWindowTitle, MB_OK | MB_ICONERROR);
        return 1;
    }
    Log("ready");

    const DWORD frameMs = 16;
    // A held key repeats (as Windows' keyboard does); on a slow machine the repeats can come as
    // fast as the frame handles them, so a frame takes at most this many and then polls.
    const int messagesPerFrame = 16;
    DWORD next = GetTickCount();
    DWORD lastDraw = next - options.drawMs;
    bool running = true;
    bool testKeyWasDown = false;
    int exitCode = 0;
    while (running) {
        MSG msg;
        for (int taken = 0; taken < messagesPerFrame && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
             ++taken) {
            if (msg.message == WM_QUIT) {
                running = false;
                exitCode = static_cast<int>(msg.wParam);
                break;
            }
            ++dispatched;
            if (const char* name = MessageName(msg.message)) {
                // The tick is when the window procedure (and a hook on it) gets the message.
                Log("dispatch %s poll=%u tick=%lu wparam=0x%lx x=%d y=%d", name, pollCount,
                    static_cast<unsigned long>(GetTickCount()), static_cast<unsigned long>(msg.wParam),
                    static_cast<short>(LOWORD(msg.lParam)),
                    static_cast<short>(HIWORD(msg.lParam)));
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (!running) break;
        DWORD now = GetTickCount();
        if (options.seconds && now - startTick >= options.seconds * 1000) {
            Log("time up");
            break;
        }
        if (static_cast<LONG>(now - next) < 0) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, next - now, QS_ALLINPUT);
            continue;
        }
        next += frameMs;
        if (static_cast<LONG>(now - next) > 100) next = now + frameMs;  // fell far behind: do not race

        uint8_t keys[256];
        ++pollCount;
        HRESULT hr = InputPollKeyboard(keys);
        MouseReading mouse = InputPollMouse();
        bool testKey = keys[kNonClientTestKey] & 0x80;
        if (options.nonClientKey && testKey && !testKeyWasDown) PostNonClientPresses();
        testKeyWasDown = testKey;
        if (keys[DIK_ESCAPE] & 0x80) {
            Log("quit key poll=%u", pollCount);
            running = false;
        }
        PlayFrame(keys, pollCount, now);
        LogPoll(hr, keys, mouse);
        if (now - lastDraw >= options.drawMs) {
            Draw();
            lastDraw = now;
        }
    }
    Log("end polls=%u dispatched=%u wndproc=%u", pollCount, dispatched, wndprocButtons);
    PlaySummary();
    LogClose();
    return exitCode;
}

}  // namespace gallery

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    gallery::Options options;
    for (int i = 1; i < __argc; ++i) {
        const char* arg = __argv[i];
        const char* value = i + 1 < __argc ? __argv[i + 1] : nullptr;
        if (!std::strcmp(arg, "--log") && value) {
            options.logPath = value;
            ++i;
        } else if (!std::strcmp(arg, "--seconds") && value) {
            options.seconds = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
            ++i;
        } else if (!std::strcmp(arg, "--mouse-coop") && value) {
            options.mouseCooperation = static_cast<DWORD>(gallery::ParseFlags(value));
            ++i;
        } else if (!std::strcmp(arg, "--draw-ms") && value) {
            options.drawMs = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
            ++i;
        } else if (!std::strcmp(arg, "--window-left") && value) {
            options.windowLeft = static_cast<int>(std::strtol(value, nullptr, 10));
            ++i;
        } else if (!std::strcmp(arg, "--no-mouse")) {
            options.noMouse = true;
        } else if (!std::strcmp(arg, "--nonclient-key")) {
            options.nonClientKey = true;
        } else if (!std::strcmp(arg, "--probe")) {
            options.probeExport = "DirectInputCreateA";
            if (value && std::strncmp(value, "--", 2) != 0) {
                options.probeExport = value;
                ++i;
            }
        } else {
            std::printf("unknown argument %s\n", arg);
            return 2;
        }
    }
    if (options.logPath) gallery::LogOpen(options.logPath);
    return gallery::Run(instance, options);
}
