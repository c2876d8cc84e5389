// Drives MorvaneConfig.exe from outside, as a user would: starts it, reads its controls by id,
// clicks buttons, picks entries, answers its message boxes by their texts. Each scenario prints
// "ok:" and "FAIL:" lines and ends with exit code 0 when nothing failed. Every wait has a limit
// but the one for Wine's mouse, which the script's own limit bounds.
//
//   config_driver mice
//       prints the Raw Input name of every mouse, one a line, once Wine lists at least one
//   config_driver <scenario> <folder of MorvaneConfig.exe> [<ready file> <done file>]
//       scenarios: layout, option-keys, raw-entries, raw-save, switch-save, no-game, save-no-message
//       with a ready and a done file, layout creates the ready file once the window is checked
//       and waits for the done file (a screenshot is taken meanwhile) before closing the window
//   config_driver linux <folder> <entry saved for player 1> <entry for player 1> <entry for player 2>
//                       [<Linux entry>...]
//       the lists offer Wine's mouse, then exactly the Linux entries given; the two are saved
//   config_driver learn <folder> <entry for player 1> <entry for player 2>
//       chooses the two entries, clicks player 1's "Learn reload" and, once the window asks for
//       the reload, says so ("ok: clicking cmdPlayer1LearnReload asks ..."; the script then presses
//       the gun's BTN_THUMB); waits for the code shown and saves
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "frm_main_win32.h"

namespace {

using namespace config;

int failures = 0;
// Each check says when it was made, from the driver's start: where a slow scenario spends its time.
const DWORD started = GetTickCount();

void Check(bool condition, const std::string& what) {
    std::printf("%5.1f s %s: %s\n", (GetTickCount() - started) / 1000.0, condition ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!condition) ++failures;
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

// Time limits stretch where programs run slower (LUMTRAX_TIME_SCALE, as in the test bed).
DWORD TimeScale() {
    char text[16] = "";
    const DWORD length = GetEnvironmentVariableA("LUMTRAX_TIME_SCALE", text, sizeof text);
    const long scale = length > 0 && length < sizeof text ? std::strtol(text, nullptr, 10) : 1;
    return scale >= 1 && scale <= 100 ? static_cast<DWORD>(scale) : 1;
}

template <typename Condition>
bool WaitFor(Condition condition, DWORD milliseconds) {
    milliseconds *= TimeScale();
    const DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(20);
    }
}

// ---- The program under test -------------------------------------------------------------

struct Program {
    PROCESS_INFORMATION process = {};
    HWND window = nullptr;
    DWORD threadId = 0;
};

struct FindContext {
    DWORD processId;
    const char* className;
    const char* title;
    HWND found;
};

BOOL CALLBACK FindTopWindow(HWND hwnd, LPARAM parameter) {
    auto* context = reinterpret_cast<FindContext*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(hwnd, &processId);
    char className[64] = {};
    char title[128] = {};
    GetClassNameA(hwnd, className, sizeof className);
    GetWindowTextA(hwnd, title, sizeof title);
    if (processId == context->processId && IsWindowVisible(hwnd) && lstrcmpiA(className, context->className) == 0 &&
        std::strcmp(title, context->title) == 0) {
        context->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

HWND FindTop(DWORD processId, const char* className, const char* title) {
    FindContext context = {processId, className, title, nullptr};
    EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&context));
    return context.found;
}

HWND Focus(const Program& program);

bool Start(const std::string& folder, Program& program) {
    std::string exe = folder + "\\MorvaneConfig.exe";
    std::vector<char> commandLine(exe.begin(), exe.end());
    commandLine.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &program.process)) {
        Check(false, "MorvaneConfig.exe starts (error " + std::to_string(GetLastError()) + ")");
        return false;
    }
    WaitForInputIdle(program.process.hProcess, 10000);
    // The wait is for the window itself, for as long as the program runs: a busy machine makes
    // the window late, not absent (the driver's own time limit still bounds it).
    WaitFor(
        [&] {
            program.window = FindTop(program.process.dwProcessId, kFrmMainClassName, "Lumtrax");
            return program.window != nullptr || WaitForSingleObject(program.process.hProcess, 0) == WAIT_OBJECT_0;
        },
        300000);
    const bool found = program.window != nullptr;
    Check(found, "the window \"Lumtrax\" opens");
    if (!found) return false;
    program.threadId = GetWindowThreadProcessId(program.window, nullptr);
    // The window is found as soon as it exists; it has opened once it gives a control the focus
    // (on a busy machine the keys of a scenario would otherwise reach no control).
    WaitFor([&] { return Focus(program) != nullptr; }, 10000);
    return true;
}

// Ends the program if a scenario left it running, so that nothing outlives the driver.
void Stop(Program& program) {
    if (!program.process.hProcess) return;
    if (WaitForSingleObject(program.process.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(program.process.hProcess, 99);
        WaitForSingleObject(program.process.hProcess, 5000);
    }
    CloseHandle(program.process.hProcess);
    CloseHandle(program.process.hThread);
    program.process = {};
}

bool WaitClosed(Program& program, const std::string& how) {
    const bool gone = WaitFor([&] { return !IsWindow(program.window); }, 10000);
    Check(gone, how + ": the window closes");
    DWORD exitCode = 1;
    const bool ended = WaitForSingleObject(program.process.hProcess, 10000) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(program.process.hProcess, &exitCode) && exitCode == 0;
    Check(ended, how + ": the program ends with exit code 0");
    return gone && ended;
}

HWND Control(const Program& program, int id) {
    if (id == kIdLabel3) return GetDlgItem(GetDlgItem(program.window, kIdPicture1), id);
    return GetDlgItem(program.window, id);
}

std::string Text(HWND hwnd) {
    char buffer[1024] = {};
    DWORD_PTR result = 0;
    // Not SMTO_ABORTIFHUNG: under emulation a busy program can look hung for a moment.
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL,
                        5000 * TimeScale(), &result);
    return buffer;
}

// Messages without pointers; the program under test answers at once (the script's time limit
// covers a hang).
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessageA(hwnd, message, wParam, lParam);
}

struct Entry {
    std::string text;
    int data;
};

std::vector<Entry> Entries(HWND list, bool combo) {
    std::vector<Entry> entries;
    const LRESULT count = Send(list, combo ? CB_GETCOUNT : LB_GETCOUNT);
    for (LRESULT i = 0; i < count; ++i) {
        // Asked for in UTF-16: the entry's text crosses the process boundary whole that way.
        wchar_t wide[1024] = {};
        SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(wide));
        char text[2048] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        const int data = static_cast<int>(Send(list, combo ? CB_GETITEMDATA : LB_GETITEMDATA, static_cast<WPARAM>(i)));
        entries.push_back({text, data});
    }
    return entries;
}

std::string Describe(const std::vector<Entry>& entries, bool withData) {
    std::string text = "[";
    for (const Entry& entry : entries) {
        if (text.size() > 1) text += ", ";
        text += Quote(entry.text);
        if (withData) text += "/" + std::to_string(entry.data);
    }
    return text + "]";
}

bool Ticked(const Program& program, int id) { return Send(Control(program, id), BM_GETCHECK) == BST_CHECKED; }

HWND Focus(const Program& program) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(program.threadId, &info)) return nullptr;
    return info.hwndFocus;
}

void PostKey(HWND hwnd, UINT key) {
    const UINT scan = MapVirtualKeyA(key, 0);
    PostMessageA(hwnd, WM_KEYDOWN, key, 1 | (scan << 16));
    PostMessageA(hwnd, WM_KEYUP, key, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

// Presses Tab in the focused control; returns the control that has the focus afterwards.
HWND PressTab(const Program& program) {
    HWND before = Focus(program);
    if (!before) return nullptr;
    PostKey(before, VK_TAB);
    HWND after = nullptr;
    WaitFor([&] { return (after = Focus(program)) != before; }, 3000);
    return after;
}

const char* NameOf(int id);

std::string FocusName(const Program& program, HWND hwnd) {
    if (!hwnd) return "nothing";
    const int id = GetDlgCtrlID(hwnd);
    if (GetParent(hwnd) != program.window) return "a window inside control " + std::to_string(GetDlgCtrlID(GetParent(hwnd)));
    return NameOf(id);
}

// ---- Message boxes ----------------------------------------------------------------------

struct MessageBoxSeen {
    HWND box = nullptr;
    std::string text;
    bool hasOk = false;
    bool hasCancel = false;
    std::string icon;         // "error", "warning", "information", "question" or "none"
    std::string iconFigures;  // how far the box's icon lies from each of the system's icons
};

// The kinds of box the window shows: an error with OK only, or a warning with OK and Cancel.
enum class BoxKind { Error, Warning };

std::string IconShown(HWND box, std::string& figures);

BOOL CALLBACK FindStaticText(HWND hwnd, LPARAM parameter) {
    char className[32] = {};
    GetClassNameA(hwnd, className, sizeof className);
    // The message text is the box's one static control with text (the icon's has none).
    if (lstrcmpiA(className, "Static") == 0) {
        const std::string text = Text(hwnd);
        if (!text.empty()) *reinterpret_cast<std::string*>(parameter) = text;
    }
    return TRUE;
}

bool WaitMessageBox(const Program& program, MessageBoxSeen& seen, DWORD milliseconds = 10000) {
    if (!WaitFor([&] { return (seen.box = FindTop(program.process.dwProcessId, "#32770", "Lumtrax")) != nullptr; },
                 milliseconds)) {
        return false;
    }
    WaitFor([&] {
        seen.text.clear();
        EnumChildWindows(seen.box, FindStaticText, reinterpret_cast<LPARAM>(&seen.text));
        return !seen.text.empty();
    }, 3000);
    seen.hasOk = GetDlgItem(seen.box, IDOK) != nullptr;
    seen.hasCancel = GetDlgItem(seen.box, IDCANCEL) != nullptr;
    seen.icon = IconShown(seen.box, seen.iconFigures);
    return true;
}

// Clicks Save and expects a message box of the given kind with text; answers it with the given
// button.
void ExpectSaveMessage(const Program& program, const std::string& text, BoxKind kind, int answer) {
    PostMessageA(Control(program, kIdCmdOk), BM_CLICK, 0, 0);
    MessageBoxSeen seen;
    if (!WaitMessageBox(program, seen)) {
        Check(false, "Save shows the message box " + Quote(text));
        return;
    }
    const bool withCancel = kind == BoxKind::Warning;
    const char* icon = withCancel ? "warning" : "error";
    Check(seen.text == text, "Save shows " + Quote(text) + " (seen: " + Quote(seen.text) + ")");
    Check(seen.hasOk && seen.hasCancel == withCancel,
          std::string("the box has the buttons ") + (withCancel ? "OK and Cancel" : "OK only"));
    Check(seen.icon == icon, std::string("the box shows the ") + icon + " icon (seen: " + seen.icon + ";" +
                                 seen.iconFigures + ")");
    PostMessageA(GetDlgItem(seen.box, answer), BM_CLICK, 0, 0);
    const bool answered = WaitFor([&] { return !IsWindow(seen.box); }, 10000);
    Check(answered, std::string("the box closes on ") + (answer == IDOK ? "OK" : "Cancel"));
    if (answer == IDCANCEL || !withCancel) {
        // A stopped save leaves the window open and usable.
        Sleep(200);
        Check(IsWindow(program.window) && IsWindowEnabled(program.window), "the window stays open after the message");
    }
}

// Clicks Save and expects no message: the window closes and the program ends.
void SaveWithoutMessage(Program& program) {
    PostMessageA(Control(program, kIdCmdOk), BM_CLICK, 0, 0);
    MessageBoxSeen seen;
    Check(!WaitMessageBox(program, seen, 1500), "Save shows no message");
    WaitClosed(program, "Save");
    Stop(program);
}

void ClickCancel(Program& program) {
    PostMessageA(Control(program, kIdCmdCancel), BM_CLICK, 0, 0);
    WaitClosed(program, "Cancel");
    Stop(program);
}

// Clicks a button and waits until its check state is as wanted.
void ClickTo(const Program& program, int id, bool ticked, const std::string& name) {
    PostMessageA(Control(program, id), BM_CLICK, 0, 0);
    Check(WaitFor([&] { return Ticked(program, id) == ticked; }, 5000),
          "clicking " + name + (ticked ? " selects/ticks it" : " clears it"));
}

// ---- Layout -------------------------------------------------------------------------------

enum class Kind { Frame, Label, AutoLabel, TextBox, Combo, Option, Picture, Line, List, Check, Push };
enum class Face { Normal, Bold, Underlined };

struct Expected {
    const char* name;
    int id;
    int container;  // 0: the window's client area
    Kind kind;
    int left, top, width, height;  // twips; a line's width and height are its extent
    const char* caption;
    Face face;
};

// The layout as designed: places in twips relative to the container.
const Expected kExpected[] = {
    {"Frame3", kIdFrame3, 0, Kind::Frame, 120, 180, 6615, 1215, "Configuration", Face::Bold},
    {"Label4", kIdLabel4, kIdFrame3, Kind::AutoLabel, 180, 360, 570, 195, "INI File:", Face::Normal},
    {"txtINIFile", kIdTxtIniFile, kIdFrame3, Kind::TextBox, 900, 300, 5475, 285, nullptr, Face::Normal},
    {"Label5", kIdLabel5, kIdFrame3, Kind::AutoLabel, 180, 780, 465, 195, "Game:", Face::Normal},
    {"cboUseConfig", kIdCboUseConfig, kIdFrame3, Kind::Combo, 900, 720, 5475, 315, nullptr, Face::Normal},
    {"Frame2", kIdFrame2, 0, Kind::Frame, 120, 1560, 6615, 2595,
     "How do you want the game to support two light guns?", Face::Bold},
    {"optMultiGunRaw", kIdOptMultiGunRaw, kIdFrame2, Kind::Option, 300, 300, 6135, 255,
     "Using the \"Raw Input\" mechanism (Requires Windows XP or later)", Face::Normal},
    {"optMultiGunSwitch", kIdOptMultiGunSwitch, kIdFrame2, Kind::Option, 300, 660, 6135, 255,
     "Using the \"Player1/Player2\" switch on the Quenwick TV  USB Light Guns", Face::Normal},
    {"Picture1", kIdPicture1, kIdFrame2, Kind::Picture, 4245, 675, 210, 210, nullptr, Face::Normal},
    {"Label3", kIdLabel3, kIdPicture1, Kind::Label, 15, 0, 615, 315, "TV", Face::Bold},
    {"Line1", kIdLine1, kIdFrame2, Kind::Line, 300, 1080, 6000, 0, nullptr, Face::Normal},
    {"Line2", kIdLine2, kIdFrame2, Kind::Line, 300, 1095, 6000, 0, nullptr, Face::Normal},
    {"Label1", kIdLabel1, kIdFrame2, Kind::Label, 300, 1260, 2895, 255, "Player 1 Controller:", Face::Bold},
    {"Label2", kIdLabel2, kIdFrame2, Kind::Label, 3420, 1260, 2895, 255, "Player 2 Controller:", Face::Bold},
    {"lstPlayer1Controllers", kIdLstPlayer1Controllers, kIdFrame2, Kind::List, 300, 1500, 2895, 840, nullptr,
     Face::Normal},
    {"lstPlayer2Controllers", kIdLstPlayer2Controllers, kIdFrame2, Kind::List, 3420, 1500, 2895, 840, nullptr,
     Face::Normal},
    {"Frame1", kIdFrame1, 0, Kind::Frame, 120, 4320, 6615, 1275, "Game Options", Face::Bold},
    {"Label6", kIdLabel6, kIdFrame1, Kind::Label, 300, 240, 2895, 195, "Player 1", Face::Underlined},
    {"chkPlayer1HideGunSight", kIdChkPlayer1HideGunSight, kIdFrame1, Kind::Check, 300, 540, 2535, 195,
     "Hide gun sight between shots", Face::Normal},
    {"chkPlayer1AutoReload", kIdChkPlayer1AutoReload, kIdFrame1, Kind::Check, 300, 840, 2535, 195,
     "Reload Automatically", Face::Normal},
    {"chkPlayer1OffscreenReload", kIdChkPlayer1OffscreenReload, kIdFrame1, Kind::Check, 300, 1050, 2535, 195,
     "Reload off screen", Face::Normal},
    {"Label7", kIdLabel7, kIdFrame1, Kind::Label, 3420, 240, 2895, 195, "Player 2", Face::Underlined},
    {"chkPlayer2HideGunSight", kIdChkPlayer2HideGunSight, kIdFrame1, Kind::Check, 3420, 540, 2535, 195,
     "Hide gun sight between shots", Face::Normal},
    {"chkPlayer2AutoReload", kIdChkPlayer2AutoReload, kIdFrame1, Kind::Check, 3420, 840, 2535, 195,
     "Reload Automatically", Face::Normal},
    {"chkPlayer2OffscreenReload", kIdChkPlayer2OffscreenReload, kIdFrame1, Kind::Check, 3420, 1050, 2535, 195,
     "Reload off screen", Face::Normal},
    {"cmdOk", kIdCmdOk, 0, Kind::Push, 3540, 5760, 1875, 375, "Save Configuration", Face::Normal},
    {"cmdCancel", kIdCmdCancel, 0, Kind::Push, 5520, 5760, 1215, 375, "Cancel", Face::Normal},
    {"Frame4", kIdFrame4, 0, Kind::Frame, 6855, 1560, 2175, 4035, "Gun buttons", Face::Bold},
    {"Label8", kIdLabel8, kIdFrame4, Kind::Label, 180, 300, 1815, 195, "Player 1", Face::Underlined},
    {"cmdPlayer1LearnTrigger", kIdCmdPlayer1LearnTrigger, kIdFrame4, Kind::Push, 180, 540, 1815, 345, "Learn trigger",
     Face::Normal},
    {"cmdPlayer1LearnReload", kIdCmdPlayer1LearnReload, kIdFrame4, Kind::Push, 180, 945, 1815, 345, "Learn reload",
     Face::Normal},
    {"lblPlayer1GunCodes", kIdLblPlayer1GunCodes, kIdFrame4, Kind::Label, 180, 1350, 1815, 585,
     "trigger BTN_LEFT, reload BTN_RIGHT", Face::Normal},
    {"Label9", kIdLabel9, kIdFrame4, Kind::Label, 180, 2100, 1815, 195, "Player 2", Face::Underlined},
    {"cmdPlayer2LearnTrigger", kIdCmdPlayer2LearnTrigger, kIdFrame4, Kind::Push, 180, 2340, 1815, 345, "Learn trigger",
     Face::Normal},
    {"cmdPlayer2LearnReload", kIdCmdPlayer2LearnReload, kIdFrame4, Kind::Push, 180, 2745, 1815, 345, "Learn reload",
     Face::Normal},
    {"lblPlayer2GunCodes", kIdLblPlayer2GunCodes, kIdFrame4, Kind::Label, 180, 3150, 1815, 585,
     "trigger BTN_LEFT, reload BTN_RIGHT", Face::Normal},
};

const char* NameOf(int id) {
    for (const Expected& control : kExpected) {
        if (control.id == id) return control.name;
    }
    return "an unknown control";
}

int dpiX = 96;
int dpiY = 96;
int PixelsX(int twips) { return MulDiv(twips, dpiX, 1440); }
int PixelsY(int twips) { return MulDiv(twips, dpiY, 1440); }

bool Near(long actual, long wanted) { return actual >= wanted - 1 && actual <= wanted + 1; }

std::string RectText(long left, long top, long width, long height) {
    return "(" + std::to_string(left) + ", " + std::to_string(top) + ") " + std::to_string(width) + " x " +
           std::to_string(height);
}

// The size that a label which sizes itself to its text takes in Tahoma 8.25 pt at this DPI.
SIZE TextSize(const char* text, Face face) {
    SIZE size = {0, 0};
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(825, dpiY, 7200), 0, 0, 0, face == Face::Bold ? FW_BOLD : FW_NORMAL, FALSE,
                             face == Face::Underlined, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &size);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    size.cy = metrics.tmHeight;
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    return size;
}

// Font and icon handles do not cross processes, so the fonts show through what they size: each
// list's lines and the combo box's entries are one line of Tahoma 8.25 pt high. (The two labels
// that size themselves to their text, measured above, show it too.)
void CheckFontHeights(const Program& program) {
    const long line = TextSize("Xg", Face::Normal).cy;
    const struct {
        int id;
        UINT message;
    } kLists[] = {{kIdCboUseConfig, CB_GETITEMHEIGHT},
                  {kIdLstPlayer1Controllers, LB_GETITEMHEIGHT},
                  {kIdLstPlayer2Controllers, LB_GETITEMHEIGHT}};
    for (const auto& list : kLists) {
        const LRESULT height = Send(Control(program, list.id), list.message, 0);
        Check(height == line, std::string(NameOf(list.id)) + ": entries " + std::to_string(height) +
                                  " pixels high, one line of Tahoma 8.25 pt (" + std::to_string(line) + ")");
    }
}

// ---- What the screen shows ----------------------------------------------------------------

// A control's client rectangle in screen coordinates.
RECT ScreenRect(HWND hwnd) {
    RECT rect = {};
    GetClientRect(hwnd, &rect);
    MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// 32-bit pixels of a memory bitmap, top row first.
struct Pixels {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    const DWORD* bits = nullptr;
    int width = 0;
    int height = 0;

    Pixels(int w, int h) : width(w), height(h) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* memory = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        bits = static_cast<const DWORD*>(memory);
        previous = SelectObject(dc, bitmap);
    }
    ~Pixels() {
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // The sum over all pixels of the differences of their three colour channels.
    long long Difference(const Pixels& other) const {
        GdiFlush();
        long long sum = 0;
        for (int i = 0; bits && other.bits && i < width * height && i < other.width * other.height; ++i) {
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = static_cast<int>((bits[i] >> shift) & 0xFF);
                const int b = static_cast<int>((other.bits[i] >> shift) & 0xFF);
                sum += a > b ? a - b : b - a;
            }
        }
        return sum;
    }
    // Whether every pixel has one colour (nothing drawn yet).
    bool Plain() const {
        GdiFlush();
        for (int i = 1; bits && i < width * height; ++i) {
            if ((bits[i] & 0xFFFFFF) != (bits[0] & 0xFFFFFF)) return false;
        }
        return true;
    }
    // Copies the screen's pixels from left, top.
    void Capture(int left, int top) {
        HDC screen = GetDC(nullptr);
        BitBlt(dc, 0, 0, width, height, screen, left, top, SRCCOPY);
        ReleaseDC(nullptr, screen);
    }
    // Pixels whose brightness lies nearer the text's colour than the background's.
    int Ink(COLORREF background) const {
        GdiFlush();
        auto level = [](DWORD pixel) { return (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF); };
        const int paper = GetRValue(background) + GetGValue(background) + GetBValue(background);
        const int ink = level(GetSysColor(COLOR_WINDOWTEXT));
        int count = 0;
        for (int i = 0; bits && i < width * height; ++i) {
            const int value = static_cast<int>(level(bits[i]));
            if ((value - paper) * (value - paper) > (value - ink) * (value - ink)) ++count;
        }
        return count;
    }
};

COLORREF ScreenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF color = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return color;
}

// Waits until the screen shows the colour at a point of a control's client area (the window may
// still be painting); from the right or bottom edge when the offset is negative.
bool ShowsColor(HWND hwnd, int x, int y, int colorIndex) {
    const RECT rect = ScreenRect(hwnd);
    const int px = x >= 0 ? rect.left + x : rect.right + x;
    const int py = y >= 0 ? rect.top + y : rect.bottom + y;
    return WaitFor([&] { return ScreenPixel(px, py) == GetSysColor(colorIndex); }, 3000);
}

HFONT MakeTahoma(Face face) {
    return CreateFontA(-MulDiv(825, dpiY, 7200), 0, 0, 0, face == Face::Bold ? FW_BOLD : FW_NORMAL, FALSE,
                       face == Face::Underlined, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Tahoma");
}

const char* FaceName(Face face) {
    return face == Face::Bold ? "bold" : face == Face::Underlined ? "underlined" : "normal";
}

// Font handles do not cross processes, so a label's font is told by its ink: the label's pixels
// on the screen are compared with its text drawn here in plain, bold and underlined Tahoma
// 8.25 pt; the nearest amount of ink names the face. (holder: the window whose area is captured,
// which clips the label; offset: the label's place in it.)
void CheckLabelFace(const Program& program, const Expected& label) {
    HWND hwnd = Control(program, label.id);
    HWND holder = label.container == kIdPicture1 ? Control(program, kIdPicture1) : hwnd;
    const RECT area = ScreenRect(holder);
    const RECT place = ScreenRect(hwnd);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const COLORREF background = GetSysColor(COLOR_BTNFACE);

    Pixels shown(width, height);
    shown.Capture(area.left, area.top);
    const int shownInk = shown.Ink(background);

    Face nearest = Face::Normal;
    int nearestDistance = -1;
    std::string figures;
    for (Face face : {Face::Normal, Face::Bold, Face::Underlined}) {
        Pixels drawn(width, height);
        HBRUSH brush = CreateSolidBrush(background);
        RECT all = {0, 0, width, height};
        FillRect(drawn.dc, &all, brush);
        DeleteObject(brush);
        HFONT font = MakeTahoma(face);
        HGDIOBJ old = SelectObject(drawn.dc, font);
        SetBkMode(drawn.dc, TRANSPARENT);
        SetTextColor(drawn.dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT text = {place.left - area.left, place.top - area.top, place.right - area.left, place.bottom - area.top};
        DrawTextA(drawn.dc, label.caption, -1, &text, DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        SelectObject(drawn.dc, old);
        DeleteObject(font);
        const int ink = drawn.Ink(background);
        const int distance = ink > shownInk ? ink - shownInk : shownInk - ink;
        figures += std::string(" ") + FaceName(face) + " " + std::to_string(ink);
        if (nearestDistance < 0 || distance < nearestDistance) {
            nearestDistance = distance;
            nearest = face;
        }
    }
    Check(nearest == label.face, std::string(label.name) + " is drawn " + FaceName(label.face) + ": ink " +
                                     std::to_string(shownInk) + ", drawn here" + figures);
}

// A hidden window of the driver's own that holds the frames drawn here, with the window
// procedure's default colours, as the window under test gives its frames.
HWND Holder() {
    static HWND holder = nullptr;
    if (holder) return holder;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "ConfigDriverHolder";
    RegisterClassA(&windowClass);
    holder = CreateWindowExA(0, windowClass.lpszClassName, "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                             windowClass.hInstance, nullptr);
    return holder;
}

// A frame's caption face, told by its pixels as a label's is: the top strip of the frame on the
// screen, one line of text high, is compared pixel by pixel with the same strip of a frame of the
// driver's own, of the same size and caption, drawn in plain and in bold Tahoma 8.25 pt; the
// nearer one names the face. (The frame's own drawing, edges included, is the same in both.)
void CheckFrameFace(const Program& program, const Expected& frame) {
    HWND hwnd = Control(program, frame.id);
    const RECT area = ScreenRect(hwnd);
    const int width = area.right - area.left;
    const int height = TextSize("Xg", Face::Bold).cy + 1;

    Pixels shown(width, height);
    shown.Capture(area.left, area.top);

    HWND own = CreateWindowExA(0, "BUTTON", frame.caption, WS_CHILD | BS_GROUPBOX, 0, 0, width,
                               area.bottom - area.top, Holder(), nullptr, GetModuleHandleA(nullptr), nullptr);
    Face nearest = Face::Normal;
    long long nearestDistance = -1;
    std::string figures;
    for (Face face : {Face::Normal, Face::Bold}) {
        Pixels drawn(width, height);
        RECT all = {0, 0, width, height};
        FillRect(drawn.dc, &all, GetSysColorBrush(COLOR_BTNFACE));
        HFONT font = MakeTahoma(face);
        SendMessageA(own, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        SendMessageA(own, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(drawn.dc), PRF_CLIENT);
        SendMessageA(own, WM_SETFONT, 0, FALSE);
        DeleteObject(font);
        const long long distance = drawn.Difference(shown);
        figures += std::string(" ") + FaceName(face) + " " + std::to_string(distance);
        if (nearestDistance < 0 || distance < nearestDistance) {
            nearestDistance = distance;
            nearest = face;
        }
    }
    if (own) DestroyWindow(own);
    Check(own && nearest == frame.face, std::string(frame.name) + "'s caption is drawn " + FaceName(frame.face) +
                                            ": differences from the frames drawn here:" + figures);
}

BOOL CALLBACK FindIconControl(HWND hwnd, LPARAM parameter) {
    char className[32] = {};
    GetClassNameA(hwnd, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0 && (GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HWND*>(parameter) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The icon that a message box shows. Icon handles do not cross processes either, so the box's
// icon control is compared on the screen with each of the system's message icons drawn here at
// its size over its corner's colour. A box still being painted looks like none of them (under
// emulation that can last a while), so the screen is read again until one icon is a clear match,
// at most 10 s; then the nearest one names it.
std::string IconShown(HWND box, std::string& figures) {
    HWND control = nullptr;
    EnumChildWindows(box, FindIconControl, reinterpret_cast<LPARAM>(&control));
    if (!control || !IsWindowVisible(control)) return "none";
    const RECT area = ScreenRect(control);
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (width <= 0 || height <= 0) return "none";
    const struct {
        const char* name;
        WORD resource;
    } kIcons[] = {{"error", 32513}, {"question", 32514}, {"warning", 32515}, {"information", 32516}};
    Pixels shown(width, height);
    std::string nearest = "none";
    WaitFor([&] {
        shown.Capture(area.left, area.top);
        if (shown.Plain()) return false;
        const COLORREF corner = GetPixel(shown.dc, 0, 0);
        figures.clear();
        nearest = "none";
        long long nearestDistance = -1;
        long long secondDistance = -1;
        for (const auto& icon : kIcons) {
            Pixels drawn(width, height);
            HBRUSH brush = CreateSolidBrush(corner);
            RECT all = {0, 0, width, height};
            FillRect(drawn.dc, &all, brush);
            DeleteObject(brush);
            DrawIconEx(drawn.dc, 0, 0, LoadIconA(nullptr, MAKEINTRESOURCEA(icon.resource)), width, height, 0,
                       nullptr, DI_NORMAL);
            const long long distance = drawn.Difference(shown);
            figures += std::string(" ") + icon.name + " " + std::to_string(distance);
            if (nearestDistance < 0 || distance < nearestDistance) {
                secondDistance = nearestDistance;
                nearestDistance = distance;
                nearest = icon.name;
            } else if (secondDistance < 0 || distance < secondDistance) {
                secondDistance = distance;
            }
        }
        // The icon drawn as it is shown differs from it by little more than rounding; the others
        // by whole shapes and colours.
        return nearestDistance * 4 < secondDistance;
    }, 10000);
    return nearest;
}

// The colours that the window gives its text box, its two lists (by mode) and its etched rule, as
// the screen shows them.
void CheckColors(const Program& program, bool rawMode) {
    Check(ShowsColor(Control(program, kIdTxtIniFile), -2, 1, COLOR_BTNFACE), "txtINIFile has the button-face background");
    const int listColor = rawMode ? COLOR_WINDOW : COLOR_BTNFACE;
    for (int id : {kIdLstPlayer1Controllers, kIdLstPlayer2Controllers}) {
        Check(ShowsColor(Control(program, id), -2, -2, listColor),
              std::string(NameOf(id)) + (rawMode ? " has the window background" : " has the button-face background"));
    }
    Check(ShowsColor(Control(program, kIdLine1), 100, 0, COLOR_BTNSHADOW) &&
              ShowsColor(Control(program, kIdLine2), 100, 0, COLOR_3DHIGHLIGHT),
          "Line1 and Line2 draw the etched rule in button shadow over 3-D highlight");
}

void CheckKind(HWND hwnd, const Expected& control) {
    char className[64] = {};
    GetClassNameA(hwnd, className, sizeof className);
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    const LONG buttonType = style & BS_TYPEMASK;
    bool ok = false;
    std::string what;
    switch (control.kind) {
    case Kind::Frame:
        ok = lstrcmpiA(className, "Button") == 0 && buttonType == BS_GROUPBOX;
        what = "a frame";
        break;
    case Kind::Label:
    case Kind::AutoLabel:
    case Kind::Picture:
    case Kind::Line:
        ok = lstrcmpiA(className, "Static") == 0 && !(style & WS_BORDER);
        what = "a static control without border";
        break;
    case Kind::TextBox:
        ok = lstrcmpiA(className, "Edit") == 0 && !(style & ES_READONLY);
        what = "an editable text box";
        break;
    case Kind::Combo:
        ok = lstrcmpiA(className, "ComboBox") == 0 && (style & 3) == CBS_DROPDOWNLIST && (style & CBS_SORT);
        what = "a sorted drop-down list";
        break;
    case Kind::Option:
        ok = lstrcmpiA(className, "Button") == 0 && (buttonType == BS_RADIOBUTTON || buttonType == BS_AUTORADIOBUTTON);
        what = "an option button";
        break;
    case Kind::List:
        ok = lstrcmpiA(className, "ListBox") == 0 && (style & LBS_SORT) &&
             !(style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL | LBS_NOSEL));
        what = "a sorted single-selection list box";
        break;
    case Kind::Check:
        ok = lstrcmpiA(className, "Button") == 0 && (buttonType == BS_AUTOCHECKBOX || buttonType == BS_CHECKBOX);
        what = "a check box";
        break;
    case Kind::Push:
        ok = lstrcmpiA(className, "Button") == 0 && buttonType == BS_PUSHBUTTON;
        what = "a push button, not a default button";
        break;
    }
    Check(ok, std::string(control.name) + " is " + what + " (class " + className + ")");
}

void CheckLayout(const Program& program) {
    HDC screen = GetDC(nullptr);
    dpiX = GetDeviceCaps(screen, LOGPIXELSX);
    dpiY = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    std::printf("screen: %d x %d dots per inch\n", dpiX, dpiY);

    // The window: caption, fixed dialog border without minimise or maximise, client area, centred.
    Check(Text(program.window) == "Lumtrax", "the window's caption is \"Lumtrax\"");
    const LONG style = GetWindowLongA(program.window, GWL_STYLE);
    const LONG exStyle = GetWindowLongA(program.window, GWL_EXSTYLE);
    Check((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && !(style & WS_THICKFRAME) &&
              !(style & WS_MINIMIZEBOX) && !(style & WS_MAXIMIZEBOX) && (exStyle & WS_EX_DLGMODALFRAME),
          "the window has a fixed dialog border, a close control, no minimise and no maximise button");
    RECT client = {};
    GetClientRect(program.window, &client);
    // The designed 6885 twips wide, and the learn buttons' frame beside.
    Check(client.right == PixelsX(9150) && client.bottom == PixelsY(6240),
          "client area " + std::to_string(client.right) + " x " + std::to_string(client.bottom) + " (9150 x 6240 twips = " +
              std::to_string(PixelsX(9150)) + " x " + std::to_string(PixelsY(6240)) + ")");
    RECT frame = {};
    GetWindowRect(program.window, &frame);
    const long wantedLeft = (GetSystemMetrics(SM_CXSCREEN) - (frame.right - frame.left)) / 2;
    const long wantedTop = (GetSystemMetrics(SM_CYSCREEN) - (frame.bottom - frame.top)) / 2;
    Check(Near(frame.left, wantedLeft) && Near(frame.top, wantedTop),
          "the window is centred on the screen (at " + std::to_string(frame.left) + ", " + std::to_string(frame.top) + ")");

    // Every control: kind, place and size within its container, caption, font.
    for (const Expected& control : kExpected) {
        HWND hwnd = Control(program, control.id);
        if (!hwnd) {
            Check(false, std::string(control.name) + " exists");
            continue;
        }
        CheckKind(hwnd, control);
        HWND container = control.container ? Control(program, control.container) : program.window;
        RECT rect = {};
        GetWindowRect(hwnd, &rect);
        MapWindowPoints(nullptr, container, reinterpret_cast<POINT*>(&rect), 2);
        const long width = rect.right - rect.left;
        const long height = rect.bottom - rect.top;
        long wantedWidth = PixelsX(control.width);
        long wantedHeight = PixelsY(control.height);
        std::string note;
        if (control.kind == Kind::Line) wantedHeight = 1;  // a line is one pixel thick
        if (control.kind == Kind::AutoLabel) {
            // Such a label takes the size of its text. The designed size is that of Tahoma as
            // Windows draws it; other renderers of the font give another width.
            const SIZE text = TextSize(control.caption, control.face);
            wantedWidth = text.cx;
            wantedHeight = text.cy;
            note = ", its text's size; designed as " + std::to_string(PixelsX(control.width)) + " x " +
                   std::to_string(PixelsY(control.height));
        }
        const bool placed = Near(rect.left, PixelsX(control.left)) && Near(rect.top, PixelsY(control.top)) &&
                            Near(width, wantedWidth) && Near(height, wantedHeight);
        Check(placed, std::string(control.name) + " at " + RectText(rect.left, rect.top, width, height) +
                          " in its container, wanted " +
                          RectText(PixelsX(control.left), PixelsY(control.top), wantedWidth, wantedHeight) + note);
        if (control.caption) {
            const std::string caption = Text(hwnd);
            Check(caption == control.caption, std::string(control.name) + " reads " + Quote(caption));
        }
    }
    CheckFontHeights(program);

    // Picture1 holds Label3, which is larger than its holder and so is cut off by it, and lies
    // over the caption of optMultiGunSwitch.
    HWND picture = Control(program, kIdPicture1);
    HWND label3 = Control(program, kIdLabel3);
    Check(label3 && GetParent(label3) == picture, "Label3 lies inside Picture1");
    bool pictureAbove = false;
    for (HWND child = GetWindow(program.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (child == picture) {
            pictureAbove = true;
            break;
        }
        if (child == Control(program, kIdOptMultiGunSwitch)) break;
    }
    Check(pictureAbove, "Picture1 lies above optMultiGunSwitch");
}

// Presses Tab round the window from order[0], which has the focus (when: since when), and checks
// that the focus visits the rest of order and comes back.
void CheckTabOrder(const Program& program, const std::vector<int>& order, const std::string& when) {
    Check(Focus(program) == Control(program, order[0]),
          std::string(NameOf(order[0])) + " has the focus " + when + " (" + FocusName(program, Focus(program)) + ")");
    std::string visited = NameOf(order[0]);
    bool ok = Focus(program) == Control(program, order[0]);
    for (std::size_t i = 1; i <= order.size(); ++i) {
        const int wanted = i < order.size() ? order[i] : order[0];
        HWND focus = PressTab(program);
        visited += " > " + FocusName(program, focus);
        if (focus != Control(program, wanted)) {
            ok = false;
            break;
        }
    }
    Check(ok, "Tab visits " + visited);
}

// Enter and Escape, pressed in the given control, do nothing: no message, no closing. (A push
// button that has the focus answers Enter as it answers the space bar; that is the button's own
// keyboard interface, not a default button of the window.)
void CheckKeysDoNothing(const Program& program, int id, std::initializer_list<UINT> keys, const std::string& what) {
    HWND control = Control(program, id);
    for (int tabs = 0; tabs < 20 && Focus(program) != control; ++tabs) {
        if (!PressTab(program)) break;
    }
    for (UINT key : keys) PostKey(control, key);
    // The Tab after them shows that they have been handled.
    PressTab(program);
    Sleep(300);
    Check(IsWindow(program.window) && !FindTop(program.process.dwProcessId, "#32770", "Lumtrax"),
          what + " in " + NameOf(id) + " neither saves, nor closes, nor shows a message");
}

// ---- Scenarios ----------------------------------------------------------------------------

std::vector<std::string> MouseNames() {
    std::vector<std::string> names;
    UINT count = 0;
    if (GetRawInputDeviceList(nullptr, &count, sizeof(RAWINPUTDEVICELIST)) != 0 || count == 0) return names;
    std::vector<RAWINPUTDEVICELIST> devices(count);
    const UINT stored = GetRawInputDeviceList(devices.data(), &count, sizeof(RAWINPUTDEVICELIST));
    for (UINT i = 0; i < stored && i < devices.size(); ++i) {
        if (devices[i].dwType != RIM_TYPEMOUSE) continue;
        char name[1024] = {};
        UINT size = sizeof name;
        if (GetRawInputDeviceInfoA(devices[i].hDevice, RIDI_DEVICENAME, name, &size) != static_cast<UINT>(-1)) {
            names.push_back(name);
        }
    }
    return names;
}

std::string VersionValue(const std::vector<char>& record, const char* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(record.data(), path.c_str(), &value, &length) || !value) return "(none)";
    return static_cast<const char*>(value);
}

void CheckResources(const std::string& folder) {
    const std::string exe = folder + "\\MorvaneConfig.exe";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(exe.c_str(), &handle);
    std::vector<char> record(size ? size : 1);
    const bool read = size && GetFileVersionInfoA(exe.c_str(), 0, size, record.data());
    Check(read, "MorvaneConfig.exe has a version record");
    if (read) {
        const struct {
            const char* name;
            const char* value;
        } kValues[] = {{"FileVersion", "1.00"},
                       {"ProductVersion", "1.00"},
                       {"ProductName", "Lumtrax"},
                       {"InternalName", "MorvaneConfig"}};
        for (const auto& value : kValues) {
            const std::string actual = VersionValue(record, value.name);
            Check(actual == value.value, std::string("version record ") + value.name + " = " + Quote(actual));
        }
    }
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    Check(module && FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(14)),  // RT_GROUP_ICON
          "MorvaneConfig.exe holds an application icon");
    if (module) FreeLibrary(module);
}

// The window of the layout fixture: Raw Input mode, the saved first player's mouse selected.
void ScenarioLayout(const std::string& folder, const char* readyFile, const char* doneFile) {
    CheckResources(folder);
    Program program;
    if (!Start(folder, program)) return Stop(program);
    CheckLayout(program);
    // Once the colours show, the window has been painted.
    CheckColors(program, true);
    // At 120 and 144 dpi Wine draws another face for Tahoma, in this driver as in the window,
    // and its bold comes out plain; so the faces are told apart at 96 dpi only.
    if (dpiY == 96) {
        for (const Expected& control : kExpected) {
            if (control.kind == Kind::Label || control.kind == Kind::AutoLabel) CheckLabelFace(program, control);
            if (control.kind == Kind::Frame) CheckFrameFace(program, control);
        }
    } else {
        std::printf("label and frame faces: compared at 96 dpi only\n");
    }
    Check(Text(Control(program, kIdTxtIniFile)) == folder + "\\Morvane.ini",
          "txtINIFile shows " + Quote(Text(Control(program, kIdTxtIniFile))));
    CheckTabOrder(program, {kIdCboUseConfig, kIdOptMultiGunRaw, kIdLstPlayer1Controllers, kIdLstPlayer2Controllers,
                            kIdChkPlayer1HideGunSight, kIdChkPlayer1AutoReload, kIdChkPlayer1OffscreenReload,
                            kIdChkPlayer2HideGunSight, kIdChkPlayer2AutoReload, kIdChkPlayer2OffscreenReload,
                            kIdCmdOk, kIdCmdCancel, kIdTxtIniFile},
                  "at opening");
    CheckKeysDoNothing(program, kIdCboUseConfig, {VK_RETURN, VK_ESCAPE}, "Enter and Escape");
    CheckKeysDoNothing(program, kIdChkPlayer1AutoReload, {VK_RETURN, VK_ESCAPE}, "Enter and Escape");
    CheckKeysDoNothing(program, kIdCmdOk, {VK_ESCAPE}, "Escape");
    CheckKeysDoNothing(program, kIdCmdCancel, {VK_ESCAPE}, "Escape");
    if (readyFile && doneFile) {
        // The focus back where the window opened, for the picture.
        for (int tabs = 0; tabs < 20 && Focus(program) != Control(program, kIdCboUseConfig); ++tabs) {
            if (!PressTab(program)) break;
        }
        HANDLE ready = CreateFileA(readyFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
        Check(WaitFor([&] { return GetFileAttributesA(doneFile) != INVALID_FILE_ATTRIBUTES; }, 60000),
              "the screenshot has been taken");
    }
    // The title-bar close control: the system command it sends.
    PostMessageA(program.window, WM_SYSCOMMAND, SC_CLOSE, 0);
    WaitClosed(program, "the close control");
    Stop(program);
}

// The two option buttons from the keyboard, in the layout fixture's window (Raw Input mode, the
// first player's saved mouse selected): each arrow key moves the focus to the other button and
// selects it, which fills the lists for its mode; the two wrap round and take no other control
// in. Tab then enters the pair once, at the selected button.
void ScenarioOptionKeys(const std::string& folder) {
    Program program;
    if (!Start(folder, program)) return Stop(program);
    HWND list1 = Control(program, kIdLstPlayer1Controllers);
    HWND list2 = Control(program, kIdLstPlayer2Controllers);
    Check(PressTab(program) == Control(program, kIdOptMultiGunRaw),
          "Tab from cboUseConfig reaches the selected optMultiGunRaw (" + FocusName(program, Focus(program)) + ")");
    const struct {
        UINT key;
        const char* name;
        int option;
    } kPresses[] = {
        {VK_DOWN, "Down", kIdOptMultiGunSwitch}, {VK_DOWN, "Down", kIdOptMultiGunRaw},
        {VK_UP, "Up", kIdOptMultiGunSwitch},     {VK_UP, "Up", kIdOptMultiGunRaw},
        {VK_RIGHT, "Right", kIdOptMultiGunSwitch}, {VK_LEFT, "Left", kIdOptMultiGunRaw},
        {VK_RIGHT, "Right", kIdOptMultiGunSwitch},
    };
    for (const auto& press : kPresses) {
        HWND from = Focus(program);
        const bool raw = press.option == kIdOptMultiGunRaw;
        const int other = raw ? kIdOptMultiGunSwitch : kIdOptMultiGunRaw;
        // The lists as the option's Click leaves them: the mouse, with the first player's saved
        // mouse selected, or the fixed entries, disabled.
        const std::string wanted1 = raw ? "[\"Gun Port 1\"]" : "[\"Mouse Buttons 0 and 1\"]";
        const std::string wanted2 = raw ? "[\"Gun Port 1\"]" : "[\"Mouse Buttons 2 and 3\"]";
        PostKey(from, press.key);
        const bool selected = WaitFor(
            [&] {
                return Focus(program) == Control(program, press.option) && Ticked(program, press.option) &&
                       !Ticked(program, other) && IsWindowEnabled(list1) == raw;
            },
            3000);
        const std::string entries1 = Describe(Entries(list1, false), false);
        const std::string entries2 = Describe(Entries(list2, false), false);
        const bool filled = entries1 == wanted1 && entries2 == wanted2 && IsWindowEnabled(list2) == raw &&
                            Send(list1, LB_GETCURSEL) == (raw ? 0 : LB_ERR) && Send(list2, LB_GETCURSEL) == LB_ERR;
        Check(selected && filled, std::string(press.name) + " in " + FocusName(program, from) + " selects " +
                                      NameOf(press.option) + " (focus: " + FocusName(program, Focus(program)) +
                                      ", lists " + entries1 + " " + entries2 + ")");
    }
    CheckTabOrder(program, {kIdOptMultiGunSwitch, kIdChkPlayer1HideGunSight, kIdChkPlayer1AutoReload,
                            kIdChkPlayer1OffscreenReload, kIdChkPlayer2HideGunSight, kIdChkPlayer2AutoReload,
                            kIdChkPlayer2OffscreenReload, kIdCmdOk, kIdCmdCancel, kIdTxtIniFile, kIdCboUseConfig},
                  "after the arrow keys");
    ClickCancel(program);
}

// The entries that start-up shows for the layout fixture.
void ScenarioRawEntries(const std::string& folder, const std::string& mouse) {
    Program program;
    if (!Start(folder, program)) return Stop(program);
    // Section order in the file: General 0, Vortex 1, Crypt 2, general 3, Amber 4.
    const std::vector<Entry> games = Entries(Control(program, kIdCboUseConfig), true);
    const std::string seen = Describe(games, true);
    Check(seen == "[\"Crypt Raiders\"/2, \"Crypt Raiders\"/4, \"general\"/3, \"Vortex Patrol\"/1]" ||
              seen == "[\"Crypt Raiders\"/4, \"Crypt Raiders\"/2, \"general\"/3, \"Vortex Patrol\"/1]",
          "cboUseConfig lists the games sorted, each with its section's index: " + seen);
    const LRESULT selected = Send(Control(program, kIdCboUseConfig), CB_GETCURSEL);
    Check(selected >= 0 && selected < static_cast<LRESULT>(games.size()) && games[selected].data == 2,
          "the game in force (section Crypt, index 2) is selected");
    Check(Ticked(program, kIdOptMultiGunRaw) && !Ticked(program, kIdOptMultiGunSwitch) &&
              IsWindowEnabled(Control(program, kIdOptMultiGunRaw)),
          "optMultiGunRaw is selected and enabled");
    const std::string wantedList = "[\"Gun Port 1\"/0]";
    for (int id : {kIdLstPlayer1Controllers, kIdLstPlayer2Controllers}) {
        HWND list = Control(program, id);
        const std::string entries = Describe(Entries(list, false), true);
        Check(entries == wantedList && IsWindowEnabled(list),
              std::string(NameOf(id)) + " offers the mouse by its location text, enabled: " + entries);
    }
    Check(Send(Control(program, kIdLstPlayer1Controllers), LB_GETCURSEL) == 0,
          "lstPlayer1Controllers selects the saved mouse " + mouse);
    Check(Send(Control(program, kIdLstPlayer2Controllers), LB_GETCURSEL) == LB_ERR,
          "lstPlayer2Controllers selects nothing: its saved device is gone");
    // Crypt: Player1HideGunSight=0, Player2HideGunSight missing (default 1), Player1AutoReload=1,
    // Player2AutoReload=7 (non-zero: ticked).
    Check(!Ticked(program, kIdChkPlayer1HideGunSight) && Ticked(program, kIdChkPlayer2HideGunSight) &&
              Ticked(program, kIdChkPlayer1AutoReload) && Ticked(program, kIdChkPlayer2AutoReload),
          "the option boxes show the game's section: clear, ticked (default), ticked, ticked (7)");
    // Crypt: Player1OffscreenReload missing (default off), Player2OffscreenReload=3 (ticked).
    Check(!Ticked(program, kIdChkPlayer1OffscreenReload) && Ticked(program, kIdChkPlayer2OffscreenReload),
          "the off-screen reload boxes show the game's section: clear (default), ticked (3)");
    ClickCancel(program);
}

// Raw Input mode without saved devices: both controller checks, the same-controller warning
// answered with Cancel and then OK; another game chosen before saving.
void ScenarioRawSave(const std::string& folder) {
    Program program;
    if (!Start(folder, program)) return Stop(program);
    HWND list1 = Control(program, kIdLstPlayer1Controllers);
    HWND list2 = Control(program, kIdLstPlayer2Controllers);
    Check(Ticked(program, kIdOptMultiGunRaw) && Send(list1, LB_GETCURSEL) == LB_ERR &&
              Send(list2, LB_GETCURSEL) == LB_ERR,
          "Raw Input mode with no controller selected");
    ExpectSaveMessage(program, "Must select a controller for Player 1.", BoxKind::Error, IDOK);
    Send(list1, LB_SETCURSEL, 0);
    // A click on the option that is already selected is no new choice: the lists keep the user's
    // pick (else the next message would ask for player 1 again).
    PostMessageA(Control(program, kIdOptMultiGunRaw), BM_CLICK, 0, 0);
    ExpectSaveMessage(program, "Must select a controller for Player 2.", BoxKind::Error, IDOK);
    Send(list2, LB_SETCURSEL, 0);
    ExpectSaveMessage(program, "Warning:  Player 1 and Player 2 are mapped to the same controller.", BoxKind::Warning,
                      IDCANCEL);

    // Another game: the option boxes keep what was read for the first one (Crypt: defaults).
    HWND games = Control(program, kIdCboUseConfig);
    int vortex = -1;
    const std::vector<Entry> entries = Entries(games, true);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].text == "Vortex Patrol") vortex = static_cast<int>(i);
    }
    Check(vortex >= 0, "cboUseConfig offers \"Vortex Patrol\"");
    Send(games, CB_SETCURSEL, static_cast<WPARAM>(vortex));
    PostMessageA(program.window, WM_COMMAND, MAKEWPARAM(kIdCboUseConfig, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(games));
    ClickTo(program, kIdChkPlayer2AutoReload, true, "chkPlayer2AutoReload");
    Check(Ticked(program, kIdChkPlayer1HideGunSight) && Ticked(program, kIdChkPlayer2HideGunSight) &&
              !Ticked(program, kIdChkPlayer1AutoReload),
          "choosing another game leaves the option boxes as they were");
    ClickTo(program, kIdChkPlayer1OffscreenReload, true, "chkPlayer1OffscreenReload");
    ExpectSaveMessage(program, "Warning:  Player 1 and Player 2 are mapped to the same controller.", BoxKind::Warning,
                      IDOK);
    WaitClosed(program, "Save after OK");
    Stop(program);
}

// Switch mode from "MultiGun=Raw" (letter case counts); through Raw Input mode and back.
void ScenarioSwitchSave(const std::string& folder) {
    Program program;
    if (!Start(folder, program)) return Stop(program);
    auto checkSwitchLists = [&](const std::string& when) {
        const struct {
            int id;
            const char* entry;
        } kLists[] = {{kIdLstPlayer1Controllers, "[\"Mouse Buttons 0 and 1\"]"},
                      {kIdLstPlayer2Controllers, "[\"Mouse Buttons 2 and 3\"]"}};
        for (const auto& list : kLists) {
            HWND hwnd = Control(program, list.id);
            const std::string entries = Describe(Entries(hwnd, false), false);
            Check(entries == list.entry && !IsWindowEnabled(hwnd) && Send(hwnd, LB_GETCURSEL) == LB_ERR,
                  when + ": " + NameOf(list.id) + " shows " + entries + ", disabled, nothing selected");
        }
    };
    Check(Ticked(program, kIdOptMultiGunSwitch) && !Ticked(program, kIdOptMultiGunRaw) &&
              IsWindowEnabled(Control(program, kIdOptMultiGunRaw)),
          "\"MultiGun=Raw\" selects optMultiGunSwitch; optMultiGunRaw stays enabled");
    checkSwitchLists("at start");
    CheckColors(program, false);
    // Vortex: 1, 0, "abc" (not a number: clear), 1.
    Check(Ticked(program, kIdChkPlayer1HideGunSight) && !Ticked(program, kIdChkPlayer2HideGunSight) &&
              !Ticked(program, kIdChkPlayer1AutoReload) && Ticked(program, kIdChkPlayer2AutoReload),
          "the option boxes show the game's section: ticked, clear, clear, ticked");
    // Vortex: Player1OffscreenReload=0, Player2OffscreenReload=1.
    Check(!Ticked(program, kIdChkPlayer1OffscreenReload) && Ticked(program, kIdChkPlayer2OffscreenReload),
          "the off-screen reload boxes show the game's section: clear, ticked");
    CheckTabOrder(program, {kIdCboUseConfig, kIdOptMultiGunSwitch, kIdChkPlayer1HideGunSight, kIdChkPlayer1AutoReload,
                            kIdChkPlayer1OffscreenReload, kIdChkPlayer2HideGunSight, kIdChkPlayer2AutoReload,
                            kIdChkPlayer2OffscreenReload, kIdCmdOk, kIdCmdCancel, kIdTxtIniFile},
                  "at opening");

    ClickTo(program, kIdOptMultiGunRaw, true, "optMultiGunRaw");
    HWND list1 = Control(program, kIdLstPlayer1Controllers);
    HWND list2 = Control(program, kIdLstPlayer2Controllers);
    Check(WaitFor([&] { return IsWindowEnabled(list1) && IsWindowEnabled(list2); }, 3000) &&
              Describe(Entries(list1, false), false) == "[\"Gun Port 1\"]" && Send(list1, LB_GETCURSEL) == 0 &&
              Send(list2, LB_GETCURSEL) == 0,
          "in Raw Input mode both lists offer the mouse and select the saved devices");
    ClickTo(program, kIdOptMultiGunSwitch, true, "optMultiGunSwitch");
    WaitFor([&] { return !IsWindowEnabled(list1); }, 3000);
    checkSwitchLists("back in switch mode");

    ClickTo(program, kIdChkPlayer1HideGunSight, false, "chkPlayer1HideGunSight");
    ClickTo(program, kIdChkPlayer2OffscreenReload, false, "chkPlayer2OffscreenReload");
    SaveWithoutMessage(program);
}

// A profile file without any game (or no file at all): nothing to select, saving refused.
void ScenarioNoGame(const std::string& folder) {
    Program program;
    if (!Start(folder, program)) return Stop(program);
    HWND games = Control(program, kIdCboUseConfig);
    Check(Send(games, CB_GETCOUNT) == 0 && Send(games, CB_GETCURSEL) == CB_ERR, "cboUseConfig is empty");
    Check(!Ticked(program, kIdChkPlayer1HideGunSight) && !Ticked(program, kIdChkPlayer2HideGunSight) &&
              !Ticked(program, kIdChkPlayer1AutoReload) && !Ticked(program, kIdChkPlayer2AutoReload),
          "the four option boxes are clear");
    Check(!Ticked(program, kIdChkPlayer1OffscreenReload) && !Ticked(program, kIdChkPlayer2OffscreenReload),
          "the off-screen reload boxes are clear");
    ExpectSaveMessage(program, "Must select a game for this configuration file.", BoxKind::Error, IDOK);
    ClickCancel(program);
}

// Save with complete choices: the window closes without any message (even when nothing could be
// written).
void ScenarioSaveNoMessage(const std::string& folder) {
    Program program;
    if (!Start(folder, program)) return Stop(program);
    SaveWithoutMessage(program);
}

// Raw Input mode under Wine with Linux guns plugged in (the linux fixture: a gun saved for player
// 1, shown as the entry saved1; nothing for player 2). Both lists offer Wine's mouse, then exactly
// the Linux entries given, in that order of the devices (the lists show them sorted by text); the
// entries pick1 and pick2 are chosen and saved. Opened again, the window selects them.
void ScenarioLinux(const std::string& folder, const std::string& saved1, const std::string& pick1,
                   const std::string& pick2, const std::vector<std::string>& linuxEntries) {
    // Item data: Wine's Raw Input mice are the first devices (the guns may be among them under
    // some versions), the Linux devices follow in the listing's order.
    int mice = 0;
    auto deviceOf = [&](const std::string& entry) {
        for (std::size_t i = 0; i < linuxEntries.size(); ++i) {
            if (linuxEntries[i] == entry) return mice + static_cast<int>(i);
        }
        return -1;
    };
    auto positionOf = [](HWND list, int device) {
        const std::vector<Entry> entries = Entries(list, false);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].data == device) return static_cast<LRESULT>(i);
        }
        return static_cast<LRESULT>(LB_ERR);
    };
    // selected1, selected2: the devices selected (their item data), -1 for none.
    auto checkLists = [&](const Program& program, int selected1, int selected2, const std::string& when) {
        for (int id : {kIdLstPlayer1Controllers, kIdLstPlayer2Controllers}) {
            HWND list = Control(program, id);
            std::vector<Entry> entries = Entries(list, false);
            std::stable_sort(entries.begin(), entries.end(),
                             [](const Entry& a, const Entry& b) { return a.data < b.data; });
            // The mice's texts are Wine's and differ between its versions; they are shown, not compared.
            std::string wanted = "[";
            std::string miceSeen;
            for (int i = 0; i < mice; ++i) {
                wanted += "\"*\"/" + std::to_string(i) + ", ";
                if (static_cast<std::size_t>(i) < entries.size()) {
                    miceSeen += (i ? ", " : "") + Quote(entries[i].text);
                    entries[i].text = "*";
                }
            }
            for (std::size_t i = 0; i < linuxEntries.size(); ++i) {
                wanted += (i ? ", " : "") + Quote(linuxEntries[i]) + "/" + std::to_string(mice + static_cast<int>(i));
            }
            wanted += "]";
            const std::string seen = Describe(entries, true);
            Check(seen == wanted && IsWindowEnabled(list), when + ": " + NameOf(id) + " offers Wine's mice (" +
                                                               miceSeen + "), then the guns: " + seen);
            const int device = id == kIdLstPlayer1Controllers ? selected1 : selected2;
            const LRESULT cursor = Send(list, LB_GETCURSEL);
            const int seenDevice = cursor == LB_ERR ? -1 : static_cast<int>(Send(list, LB_GETITEMDATA, cursor));
            Check(seenDevice == device, when + ": " + NameOf(id) + " selects device " + std::to_string(device) +
                                            " (seen " + std::to_string(seenDevice) + ")");
        }
    };
    Program program;
    if (!Start(folder, program)) return Stop(program);
    // Every entry that is not a Linux device is one of Wine's Raw Input mice.
    mice = static_cast<int>(Entries(Control(program, kIdLstPlayer1Controllers), false).size() - linuxEntries.size());
    Check(mice >= 1, "Wine's mouse is listed: " + std::to_string(mice) + " entries besides the Linux devices");
    const int device1 = deviceOf(pick1);
    const int device2 = deviceOf(pick2);
    Check(deviceOf(saved1) >= 0 && device1 >= 0 && device2 >= 0 && device1 != device2,
          "the entries saved and to pick are among the Linux entries");
    checkLists(program, deviceOf(saved1), -1, "at opening");
    HWND list1 = Control(program, kIdLstPlayer1Controllers);
    HWND list2 = Control(program, kIdLstPlayer2Controllers);
    Send(list1, LB_SETCURSEL, static_cast<WPARAM>(positionOf(list1, device1)));
    Send(list2, LB_SETCURSEL, static_cast<WPARAM>(positionOf(list2, device2)));
    SaveWithoutMessage(program);

    Program again;
    if (!Start(folder, again)) return Stop(again);
    checkLists(again, device1, device2, "opened again");
    ClickCancel(again);
}

// Raw Input mode under Wine with an arcade gun plugged in: entry1 (the arcade gun's mouse node) is
// chosen for player 1, as a click chooses it, and entry2 for player 2; player 1's learn buttons
// are enabled; "Learn reload" asks for the reload, and the script, told by the check's line,
// presses the joystick node's BTN_THUMB; the window shows it as player 1's reload and saves.
void ScenarioLearn(const std::string& folder, const std::string& entry1, const std::string& entry2) {
    Program program;
    if (!Start(folder, program)) return Stop(program);
    // Chosen as a click chooses: the selection, and the list's notice to the window.
    auto choose = [&](int id, const std::string& entry) {
        HWND list = Control(program, id);
        const std::vector<Entry> entries = Entries(list, false);
        LRESULT position = LB_ERR;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].text == entry) position = static_cast<LRESULT>(i);
        }
        Check(position != LB_ERR, std::string(NameOf(id)) + " offers " + Quote(entry) + ": " + Describe(entries, false));
        Send(list, LB_SETCURSEL, static_cast<WPARAM>(position));
        Send(program.window, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    };
    choose(kIdLstPlayer1Controllers, entry1);
    choose(kIdLstPlayer2Controllers, entry2);
    HWND codes = Control(program, kIdLblPlayer1GunCodes);
    const std::string defaults = "trigger BTN_LEFT, reload BTN_RIGHT";
    Check(Text(codes) == defaults, "player 1's codes are the defaults: " + Quote(Text(codes)));
    Check(IsWindowEnabled(Control(program, kIdCmdPlayer1LearnTrigger)) &&
              IsWindowEnabled(Control(program, kIdCmdPlayer1LearnReload)),
          "player 1's learn buttons are enabled for a Linux input device");

    PostMessageA(Control(program, kIdCmdPlayer1LearnReload), BM_CLICK, 0, 0);
    const std::string asking = "Press the reload of player 1's gun...";
    const bool asked = WaitFor([&] { return Text(codes) == asking; }, 10000);
    Check(asked, "clicking cmdPlayer1LearnReload asks " + Quote(asking) + " (seen " + Quote(Text(codes)) + ")");
    if (!asked) return ClickCancel(program);
    // The window stays responsive while it waits: it answers at once.
    DWORD_PTR result = 0;
    Check(SendMessageTimeoutA(program.window, WM_NULL, 0, 0, SMTO_NORMAL, 2000 * TimeScale(), &result) != 0,
          "the window answers while it waits for the press");
    const std::string learnt = "trigger BTN_LEFT, reload BTN_THUMB";
    Check(WaitFor([&] { return Text(codes) == learnt; }, 15000),
          "the press of BTN_THUMB shows " + Quote(learnt) + " (seen " + Quote(Text(codes)) + ")");
    Check(!FindTop(program.process.dwProcessId, "#32770", "Lumtrax"), "the learning shows no message");
    SaveWithoutMessage(program);
}

}  // namespace

int main(int argc, char** argv) {
    // Measure the layout at the system's own scale, as the window lays itself out.
    using SetProcessDpiAwareFunction = BOOL(WINAPI*)();
    if (auto function = reinterpret_cast<SetProcessDpiAwareFunction>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDPIAware")))) {
        function();
    }
    if (argc >= 2 && std::strcmp(argv[1], "mice") == 0) {
        // Wine's services add its mouse while they start, later than the first program on a
        // loaded machine: wait for it (the script's limit bounds the wait).
        std::vector<std::string> names;
        while ((names = MouseNames()).empty()) Sleep(250);
        for (const std::string& name : names) std::printf("%s\n", name.c_str());
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: config_driver mice | <scenario> <folder> [<ready file> <done file>]\n");
        return 2;
    }
    const std::string scenario = argv[1];
    const std::string folder = argv[2];
    const std::vector<std::string> mice = MouseNames();
    const std::string mouse = mice.empty() ? std::string() : mice.front();
    if (scenario == "layout") {
        ScenarioLayout(folder, argc >= 5 ? argv[3] : nullptr, argc >= 5 ? argv[4] : nullptr);
    } else if (scenario == "option-keys") {
        ScenarioOptionKeys(folder);
    } else if (scenario == "raw-entries") {
        ScenarioRawEntries(folder, mouse);
    } else if (scenario == "raw-save") {
        ScenarioRawSave(folder);
    } else if (scenario == "switch-save") {
        ScenarioSwitchSave(folder);
    } else if (scenario == "no-game") {
        ScenarioNoGame(folder);
    } else if (scenario == "save-no-message") {
        ScenarioSaveNoMessage(folder);
    } else if (scenario == "linux" && argc >= 6) {
        ScenarioLinux(folder, argv[3], argv[4], argv[5], std::vector<std::string>(argv + 6, argv + argc));
    } else if (scenario == "learn" && argc == 5) {
        ScenarioLearn(folder, argv[3], argv[4]);
    } else {
        std::fprintf(stderr, "unknown scenario %s\n", scenario.c_str());
        return 2;
    }
    std::printf("%s: %d failure(s)\n", scenario.c_str(), failures);
    return failures ? 1 : 0;
}
