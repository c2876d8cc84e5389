// Lumtrax Gallery: a small 32-bit shooting gallery that plays like the old games the shim serves.
// It loads DINPUT.DLL by its plain name, polls the keyboard state every frame, keeps each player's
// aim in fixed-address variables and fires and reloads on keys.
#pragma once

#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0700
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <dinput.h>

#include <cstdint>

namespace gallery {

inline constexpr char kWindowClass[] = "LumtraxGallery";
inline constexpr char kWindowTitle[] = "Lumtrax Gallery";
inline constexpr int kClientWidth = 640;
inline constexpr int kClientHeight = 480;
// The game aims in a 320 x 240 field, as the low-resolution games of its kind did.
inline constexpr int kFieldWidth = 320;
inline constexpr int kFieldHeight = 240;

// The aim variables. The linker puts this section first, at a fixed address (see CMakeLists.txt),
// so a profile can name them: player 1 X/Y at 0x00401000/0x00401002, player 2 at 0x00401004/6.
struct alignas(4) Aim {
    volatile int16_t player1X;
    volatile int16_t player1Y;
    volatile int16_t player2X;
    volatile int16_t player2Y;
};
extern Aim aim;

// The game's own controls (DirectInput key codes).
struct Controls {
    uint8_t fire, reload, start, grenade, bomb;
};
inline constexpr Controls kControls[2] = {
    {DIK_Z, DIK_X, DIK_1, DIK_C, DIK_V},
    {DIK_N, DIK_M, DIK_2, DIK_COMMA, DIK_PERIOD},
};
inline constexpr uint8_t kNonClientTestKey = DIK_F9;

struct Options {
    const char* logPath = nullptr;
    unsigned seconds = 0;         // 0: run until the window is closed
    DWORD mouseCooperation = DISCL_EXCLUSIVE | DISCL_FOREGROUND;
    bool noMouse = false;
    bool nonClientKey = false;    // F9 posts the non-client button presses to the window
    const char* probeExport = nullptr;
    int windowLeft = 40;          // a window over the desktop's right edge, as a full screen is
    unsigned drawMs = 0;          // the picture at most this often (0: every frame)
};

// Log (tests read it): one line per event, "word key=value ...", flushed at once.
void LogOpen(const char* path);
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool LogEnabled();
void LogClose();

// Input (input.cpp).
struct MouseReading {
    HRESULT hr = E_FAIL;
    DIMOUSESTATE state{};
    HRESULT dataHr = E_FAIL;
    DWORD records = 0;
};
bool InputStart(HINSTANCE instance, HWND window, const Options& options);
HRESULT InputPollKeyboard(uint8_t keys[256]);
MouseReading InputPollMouse();
int ProbeExports(HINSTANCE instance, const char* exportName);

// Play (play.cpp).
void PlayStart();
void PlayFrame(const uint8_t keys[256], unsigned poll, DWORD now);
void PlayDraw(HDC dc);
void PlaySummary();

}  // namespace gallery
