// Runs until it is ended, holding one message-only window. Wine shuts a prefix's services and its
// desktop process down when the last program ends, and starts them again with the next one: two
// to four seconds a program under emulation, measured. While this runs, they stay up. The window
// is message-only, so it is never shown, never takes the focus and gets no broadcast; its
// messages are still pumped, so nothing that sends to it can hang.
//     wine_keeper [READY_FILE]
// READY_FILE is made once the window exists: Wine's desktop is then up, so the programs started
// after it create their windows at once. Wine waits for a new desktop process only a few seconds
// and then fails the window (ERROR_INVALID_WINDOW_HANDLE); on a loaded machine that is not enough,
// so this one tries again until the desktop answers.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Asking for the desktop window starts the desktop process; a null answer means it was not up
    // in time, and asking again finds it once it is.
    while (!GetDesktopWindow() || !CreateWindowExA(0, "STATIC", "Lumtrax Wine keeper", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                                   nullptr, instance, nullptr)) {
        Sleep(200);
    }
    if (__argc >= 2) {
        HANDLE ready = CreateFileA(__argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    }
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
