#include "window_hook.h"
#include "platform.h"

void HookGameWindow() {}
LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto previous = reinterpret_cast<WNDPROC>(platform::GetPropA(window, "lpOriginalWindowProc"));
    return platform::CallWindowProcA(previous, window, message, wParam, lParam);
}
