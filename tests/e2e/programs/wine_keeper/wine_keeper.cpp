// Runs until it is ended, holding one message-only window. Wine shuts a prefix's services and its
// desktop process down when the last program ends, and starts them again with the next one: two
// to four seconds a program under emulation, measured. While this runs, they stay up. The window
// is message-only, so it is never shown, never takes the focus and gets no broadcast; its
// messages are still pumped, so nothing that sends to it can hang.
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Any window of the process makes Wine start the desktop process; this one is invisible.
    CreateWindowExA(0, "STATIC", "Lumtrax Wine keeper", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    return 0;
}
