// frmMain as a Win32 window: builds the controls at their places, shows the logic's state through
// the ConfigView operations, and turns the user's clicks into the logic's events. No decision
// about the profile file is made here.
#include <windows.h>

#include "frm_main.h"
#include "frm_main_win32.h"

namespace config {

namespace {

// Places and sizes in twips: 1440 per inch, so 15 per pixel at 96 dots per inch.
constexpr int kTwipsPerInch = 1440;
// The learn buttons' frame lies beside the designed window (6885 twips wide), which grew by it.
constexpr int kClientWidth = 9150;
constexpr int kClientHeight = 6240;
// Tahoma 8.25 point, in hundredths of a point.
constexpr int kFontCentipoints = 825;
constexpr char kFontFace[] = "Tahoma";
constexpr char kCaption[] = "Lumtrax";
constexpr int kIconResource = 1;
// Entries the open drop-down of the game list shows before it scrolls.
constexpr int kDropDownEntries = 8;
// The timer that looks at a learning's reads.
constexpr UINT_PTR kLearnTimer = 1;

enum class Kind { Frame, Label, AutoSizeLabel, TextBox, ComboBox, OptionButton, PictureBox, Line, ListBox, CheckBox, PushButton };
enum class Font { Normal, Bold, Underlined };

struct ControlLayout {
    int id;
    Kind kind;
    int container;  // 0: the window itself; else the id of the frame or picture box it lies in
    int left, top, width, height;
    const char* caption;
    Font font;
};

// In creation order, which is the windows' stacking order from the top and so the Tab order:
// Picture1 lies over the caption of optMultiGunSwitch; then every control that takes the focus,
// in the order Tab visits them; then the labels and lines; the frames lie beneath everything.
// Containers are looked up by id, so a frame may come after the controls that it holds.
constexpr ControlLayout kLayout[] = {
    {kIdPicture1, Kind::PictureBox, kIdFrame2, 4245, 675, 210, 210, "", Font::Normal},
    {kIdLabel3, Kind::Label, kIdPicture1, 15, 0, 615, 315, "TV", Font::Bold},
    {kIdCboUseConfig, Kind::ComboBox, kIdFrame3, 900, 720, 5475, 315, "", Font::Normal},
    {kIdOptMultiGunRaw, Kind::OptionButton, kIdFrame2, 300, 300, 6135, 255,
     "Using the \"Raw Input\" mechanism (Requires Windows XP or later)", Font::Normal},
    {kIdOptMultiGunSwitch, Kind::OptionButton, kIdFrame2, 300, 660, 6135, 255,
     "Using the \"Player1/Player2\" switch on the Quenwick TV  USB Light Guns", Font::Normal},
    {kIdLstPlayer1Controllers, Kind::ListBox, kIdFrame2, 300, 1500, 2895, 840, "", Font::Normal},
    {kIdLstPlayer2Controllers, Kind::ListBox, kIdFrame2, 3420, 1500, 2895, 840, "", Font::Normal},
    {kIdChkPlayer1HideGunSight, Kind::CheckBox, kIdFrame1, 300, 540, 2535, 195, "Hide gun sight between shots",
     Font::Normal},
    {kIdChkPlayer1AutoReload, Kind::CheckBox, kIdFrame1, 300, 840, 2535, 195, "Reload Automatically", Font::Normal},
    {kIdChkPlayer1OffscreenReload, Kind::CheckBox, kIdFrame1, 300, 1050, 2535, 195, "Reload off screen",
     Font::Normal},
    {kIdChkPlayer2HideGunSight, Kind::CheckBox, kIdFrame1, 3420, 540, 2535, 195, "Hide gun sight between shots",
     Font::Normal},
    {kIdChkPlayer2AutoReload, Kind::CheckBox, kIdFrame1, 3420, 840, 2535, 195, "Reload Automatically", Font::Normal},
    {kIdChkPlayer2OffscreenReload, Kind::CheckBox, kIdFrame1, 3420, 1050, 2535, 195, "Reload off screen",
     Font::Normal},
    {kIdCmdOk, Kind::PushButton, 0, 3540, 5760, 1875, 375, "Save Configuration", Font::Normal},
    {kIdCmdCancel, Kind::PushButton, 0, 5520, 5760, 1215, 375, "Cancel", Font::Normal},
    {kIdCmdPlayer1LearnTrigger, Kind::PushButton, kIdFrame4, 180, 540, 1815, 345, "Learn trigger", Font::Normal},
    {kIdCmdPlayer1LearnReload, Kind::PushButton, kIdFrame4, 180, 945, 1815, 345, "Learn reload", Font::Normal},
    {kIdCmdPlayer2LearnTrigger, Kind::PushButton, kIdFrame4, 180, 2340, 1815, 345, "Learn trigger", Font::Normal},
    {kIdCmdPlayer2LearnReload, Kind::PushButton, kIdFrame4, 180, 2745, 1815, 345, "Learn reload", Font::Normal},
    {kIdTxtIniFile, Kind::TextBox, kIdFrame3, 900, 300, 5475, 285, "", Font::Normal},
    {kIdLabel4, Kind::AutoSizeLabel, kIdFrame3, 180, 360, 570, 195, "INI File:", Font::Normal},
    {kIdLabel5, Kind::AutoSizeLabel, kIdFrame3, 180, 780, 465, 195, "Game:", Font::Normal},
    // A line from (300, 1080) to (6300, 1080), one pixel thick.
    {kIdLine1, Kind::Line, kIdFrame2, 300, 1080, 6000, 0, "", Font::Normal},
    {kIdLine2, Kind::Line, kIdFrame2, 300, 1095, 6000, 0, "", Font::Normal},
    {kIdLabel1, Kind::Label, kIdFrame2, 300, 1260, 2895, 255, "Player 1 Controller:", Font::Bold},
    {kIdLabel2, Kind::Label, kIdFrame2, 3420, 1260, 2895, 255, "Player 2 Controller:", Font::Bold},
    {kIdLabel6, Kind::Label, kIdFrame1, 300, 240, 2895, 195, "Player 1", Font::Underlined},
    {kIdLabel7, Kind::Label, kIdFrame1, 3420, 240, 2895, 195, "Player 2", Font::Underlined},
    {kIdLabel8, Kind::Label, kIdFrame4, 180, 300, 1815, 195, "Player 1", Font::Underlined},
    {kIdLabel9, Kind::Label, kIdFrame4, 180, 2100, 1815, 195, "Player 2", Font::Underlined},
    // Three lines: the codes, or what the player is asked to press.
    {kIdLblPlayer1GunCodes, Kind::Label, kIdFrame4, 180, 1350, 1815, 585, "", Font::Normal},
    {kIdLblPlayer2GunCodes, Kind::Label, kIdFrame4, 180, 3150, 1815, 585, "", Font::Normal},
    {kIdFrame3, Kind::Frame, 0, 120, 180, 6615, 1215, "Configuration", Font::Bold},
    {kIdFrame2, Kind::Frame, 0, 120, 1560, 6615, 2595, "How do you want the game to support two light guns?",
     Font::Bold},
    {kIdFrame1, Kind::Frame, 0, 120, 4320, 6615, 1275, "Game Options", Font::Bold},
    // Beside the controller lists and the game options, as high as both.
    {kIdFrame4, Kind::Frame, 0, 6855, 1560, 2175, 4035, "Gun buttons", Font::Bold},
};

const ControlLayout* FindLayout(int id) {
    for (const ControlLayout& control : kLayout) {
        if (control.id == id) return &control;
    }
    return nullptr;
}

struct Scale {
    int dpiX = 96;
    int dpiY = 96;
    int X(int twips) const { return MulDiv(twips, dpiX, kTwipsPerInch); }
    int Y(int twips) const { return MulDiv(twips, dpiY, kTwipsPerInch); }
};

// Where a control lies in the window's client area: the places of its containers added up. Only
// a picture box's label has a real parent other than the window; it is placed in that parent.
POINT PlaceInWindow(const ControlLayout& control, const Scale& scale) {
    POINT place = {scale.X(control.left), scale.Y(control.top)};
    for (const ControlLayout* outer = FindLayout(control.container); outer; outer = FindLayout(outer->container)) {
        place.x += scale.X(outer->left);
        place.y += scale.Y(outer->top);
    }
    return place;
}

struct ClassAndStyle {
    const char* className;
    DWORD style;
    DWORD exStyle;
};

// The option buttons select themselves (automatic radio buttons), so that the arrow keys, which
// the window's keyboard interface turns into clicks of the button they move to, choose an option
// as they do in any Windows dialog. Groups are set at creation (StartsGroup).
ClassAndStyle ClassAndStyleOf(Kind kind) {
    switch (kind) {
    case Kind::Frame: return {"BUTTON", BS_GROUPBOX, 0};
    case Kind::Label:
    case Kind::AutoSizeLabel: return {"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case Kind::TextBox: return {"EDIT", ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case Kind::ComboBox: return {"COMBOBOX", CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL, 0};
    case Kind::OptionButton: return {"BUTTON", BS_AUTORADIOBUTTON, 0};
    case Kind::PictureBox: return {"STATIC", SS_LEFT | WS_CLIPCHILDREN, 0};
    case Kind::Line: return {"STATIC", SS_LEFT, 0};
    case Kind::ListBox:
        return {"LISTBOX", LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL, WS_EX_CLIENTEDGE};
    case Kind::CheckBox: return {"BUTTON", BS_AUTOCHECKBOX, 0};
    case Kind::PushButton: return {"BUTTON", BS_PUSHBUTTON, 0};
    }
    return {"STATIC", 0, 0};
}

// Every control is a group of its own except the two option buttons, which form one group: the
// arrow keys move between them (and nowhere else), and Tab enters the group once, at the selected
// one (the only one with WS_TABSTOP, see SelectOption). A group runs from a control with WS_GROUP
// to the next one, in creation order.
bool StartsGroup(const ControlLayout& control) {
    return control.kind != Kind::OptionButton || &control == kLayout || (&control - 1)->kind != Kind::OptionButton;
}

bool TakesFocus(Kind kind) {
    return kind == Kind::TextBox || kind == Kind::ComboBox || kind == Kind::ListBox || kind == Kind::CheckBox ||
           kind == Kind::PushButton;
}

class Win32View final : public ConfigView {
public:
    HWND window = nullptr;
    int listColors[3] = {COLOR_WINDOW, COLOR_WINDOW, COLOR_WINDOW};
    // While a message box is up, clicks that still reach the window's buttons are not events.
    bool messageShowing = false;
    // The option that the logic selected last: an option button ticks itself before its click
    // arrives, so its own state cannot tell a new choice from a repeated one.
    OptionId selectedOption = OptionId::MultiGunSwitch;

    HWND Control(int id) const { return GetDlgItem(window, id); }

    static int ListIdentifier(ListId list) {
        switch (list) {
        case ListId::UseConfig: return kIdCboUseConfig;
        case ListId::Player1Controllers: return kIdLstPlayer1Controllers;
        case ListId::Player2Controllers: return kIdLstPlayer2Controllers;
        }
        return 0;
    }
    static int OptionIdentifier(OptionId option) {
        return option == OptionId::MultiGunRaw ? kIdOptMultiGunRaw : kIdOptMultiGunSwitch;
    }
    static int CheckIdentifier(CheckId check) {
        switch (check) {
        case CheckId::Player1HideGunSight: return kIdChkPlayer1HideGunSight;
        case CheckId::Player2HideGunSight: return kIdChkPlayer2HideGunSight;
        case CheckId::Player1AutoReload: return kIdChkPlayer1AutoReload;
        case CheckId::Player2AutoReload: return kIdChkPlayer2AutoReload;
        case CheckId::Player1OffscreenReload: return kIdChkPlayer1OffscreenReload;
        case CheckId::Player2OffscreenReload: return kIdChkPlayer2OffscreenReload;
        }
        return 0;
    }

    // The combo box and the list boxes answer the same requests under different message numbers.
    struct ListMessages {
        UINT reset, add, remove, setData, getData, count, getSelection, setSelection;
        LRESULT error;
    };
    static ListMessages MessagesOf(ListId list) {
        if (list == ListId::UseConfig) {
            return {CB_RESETCONTENT, CB_ADDSTRING, CB_DELETESTRING, CB_SETITEMDATA, CB_GETITEMDATA, CB_GETCOUNT,
                    CB_GETCURSEL, CB_SETCURSEL, CB_ERR};
        }
        return {LB_RESETCONTENT, LB_ADDSTRING, LB_DELETESTRING, LB_SETITEMDATA, LB_GETITEMDATA, LB_GETCOUNT,
                LB_GETCURSEL, LB_SETCURSEL, LB_ERR};
    }

    HWND ListWindow(ListId list) const { return Control(ListIdentifier(list)); }

    bool ClearList(ListId list) override {
        HWND hwnd = ListWindow(list);
        if (!hwnd) return false;
        SendMessageA(hwnd, MessagesOf(list).reset, 0, 0);
        return true;
    }

    int AddListEntry(ListId list, const char* text) override {
        HWND hwnd = ListWindow(list);
        if (!hwnd) return -1;
        const LRESULT position = SendMessageA(hwnd, MessagesOf(list).add, 0, reinterpret_cast<LPARAM>(text));
        return position >= 0 ? static_cast<int>(position) : -1;
    }

    bool ValidPosition(ListId list, int position) {
        const int count = GetListCount(list);
        return position >= 0 && position < count;
    }

    bool SetListItemData(ListId list, int position, int data) override {
        if (!ValidPosition(list, position)) return false;
        return SendMessageA(ListWindow(list), MessagesOf(list).setData, static_cast<WPARAM>(position),
                            static_cast<LPARAM>(data)) != MessagesOf(list).error;
    }

    bool RemoveListEntry(ListId list, int position) override {
        if (!ValidPosition(list, position)) return false;
        return SendMessageA(ListWindow(list), MessagesOf(list).remove, static_cast<WPARAM>(position), 0) !=
               MessagesOf(list).error;
    }

    bool GetListItemData(ListId list, int position, int* data) override {
        // The error value is also a possible item, so the position is checked first.
        if (!ValidPosition(list, position)) return false;
        *data = static_cast<int>(
            SendMessageA(ListWindow(list), MessagesOf(list).getData, static_cast<WPARAM>(position), 0));
        return true;
    }

    int GetListCount(ListId list) override {
        HWND hwnd = ListWindow(list);
        if (!hwnd) return -1;
        const LRESULT count = SendMessageA(hwnd, MessagesOf(list).count, 0, 0);
        return count >= 0 ? static_cast<int>(count) : -1;
    }

    int GetListSelection(ListId list) override {
        HWND hwnd = ListWindow(list);
        if (!hwnd) return -1;
        const LRESULT selected = SendMessageA(hwnd, MessagesOf(list).getSelection, 0, 0);
        return selected >= 0 ? static_cast<int>(selected) : -1;
    }

    bool SetListSelection(ListId list, int position) override {
        HWND hwnd = ListWindow(list);
        if (!hwnd) return false;
        if (position != -1 && !ValidPosition(list, position)) return false;
        // Removing the selection (-1) is reported as the error value; it still succeeds.
        const LRESULT result = SendMessageA(hwnd, MessagesOf(list).setSelection, static_cast<WPARAM>(position), 0);
        return position == -1 || result != MessagesOf(list).error;
    }

    bool SetListBackColor(ListId list, int colorIndex) override {
        HWND hwnd = ListWindow(list);
        if (!hwnd) return false;
        listColors[static_cast<int>(list)] = colorIndex;
        InvalidateRect(hwnd, nullptr, TRUE);
        return true;
    }

    bool EnableList(ListId list, bool enabled) override {
        HWND hwnd = ListWindow(list);
        if (!hwnd) return false;
        EnableWindow(hwnd, enabled);
        return true;
    }

    bool SelectOption(OptionId option) override {
        HWND chosen = Control(OptionIdentifier(option));
        HWND other = Control(OptionIdentifier(option == OptionId::MultiGunRaw ? OptionId::MultiGunSwitch
                                                                              : OptionId::MultiGunRaw));
        if (!chosen || !other) return false;
        selectedOption = option;
        SendMessageA(chosen, BM_SETCHECK, BST_CHECKED, 0);
        SendMessageA(other, BM_SETCHECK, BST_UNCHECKED, 0);
        // Tab reaches the two option buttons through the selected one only.
        SetWindowLongA(chosen, GWL_STYLE, GetWindowLongA(chosen, GWL_STYLE) | WS_TABSTOP);
        SetWindowLongA(other, GWL_STYLE, GetWindowLongA(other, GWL_STYLE) & ~WS_TABSTOP);
        return true;
    }

    bool IsOptionSelected(OptionId option) override {
        HWND hwnd = Control(OptionIdentifier(option));
        return hwnd && SendMessageA(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    bool EnableOption(OptionId option, bool enabled) override {
        HWND hwnd = Control(OptionIdentifier(option));
        if (!hwnd) return false;
        EnableWindow(hwnd, enabled);
        return true;
    }

    bool SetCheck(CheckId check, bool ticked) override {
        HWND hwnd = Control(CheckIdentifier(check));
        if (!hwnd) return false;
        SendMessageA(hwnd, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
        return true;
    }

    bool IsChecked(CheckId check) override {
        HWND hwnd = Control(CheckIdentifier(check));
        return hwnd && SendMessageA(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    }

    bool SetIniFileText(const char* text) override {
        HWND hwnd = Control(kIdTxtIniFile);
        return hwnd && SetWindowTextA(hwnd, text);
    }

    int ShowMessage(const char* text, const char* caption, UINT style) override {
        messageShowing = true;
        const int answer = MessageBoxA(window, text, caption, style);
        messageShowing = false;
        return answer;
    }

    void Close() override {
        if (window) DestroyWindow(window);
    }

    bool EnableLearnButtons(int player, bool enabled) override {
        HWND trigger = Control(player == 1 ? kIdCmdPlayer1LearnTrigger : kIdCmdPlayer2LearnTrigger);
        HWND reload = Control(player == 1 ? kIdCmdPlayer1LearnReload : kIdCmdPlayer2LearnReload);
        if (!trigger || !reload) return false;
        EnableWindow(trigger, enabled);
        EnableWindow(reload, enabled);
        return true;
    }

    bool SetGunCodesText(int player, const char* text) override {
        HWND hwnd = Control(player == 1 ? kIdLblPlayer1GunCodes : kIdLblPlayer2GunCodes);
        return hwnd && SetWindowTextA(hwnd, text);
    }

    bool SetLearnTimer(UINT milliseconds) override {
        if (!window) return false;
        if (milliseconds == 0) return KillTimer(window, kLearnTimer) != FALSE;
        return SetTimer(window, kLearnTimer, milliseconds, nullptr) != 0;
    }
};

FrmMainState frmMainState;
Win32View view;
HFONT fonts[3];
HWND focusBeforeDeactivation;

void OnOptionClicked(OptionId option) {
    HWND hwnd = view.Control(Win32View::OptionIdentifier(option));
    // An option button's Click is its becoming the selected one; clicking the selected one again
    // would throw away the user's unsaved controller choices. A click that is no Click leaves the
    // buttons as the logic selected them (the clicked one has already ticked itself).
    if (!hwnd || view.messageShowing || !IsWindowEnabled(hwnd) || option == view.selectedOption) {
        view.SelectOption(view.selectedOption);
        return;
    }
    view.SelectOption(option);
    if (option == OptionId::MultiGunRaw) {
        optMultiGunRaw_Click(frmMainState, view);
    } else {
        optMultiGunSwitch_Click(frmMainState, view);
    }
    // The lists were filled anew: each player's choice is another.
    lstPlayerControllers_Click(frmMainState, view, 1);
    lstPlayerControllers_Click(frmMainState, view, 2);
}

void OnLearnClicked(int player, GunButton button) {
    if (!view.messageShowing) cmdLearn_Click(frmMainState, view, player, button);
}

void OnCommand(int id, int code) {
    if (code == LBN_SELCHANGE && (id == kIdLstPlayer1Controllers || id == kIdLstPlayer2Controllers)) {
        lstPlayerControllers_Click(frmMainState, view, id == kIdLstPlayer1Controllers ? 1 : 2);
        return;
    }
    if (code != BN_CLICKED) return;
    switch (id) {
    case kIdCmdPlayer1LearnTrigger: OnLearnClicked(1, GunButton::Trigger); break;
    case kIdCmdPlayer1LearnReload: OnLearnClicked(1, GunButton::Reload); break;
    case kIdCmdPlayer2LearnTrigger: OnLearnClicked(2, GunButton::Trigger); break;
    case kIdCmdPlayer2LearnReload: OnLearnClicked(2, GunButton::Reload); break;
    case kIdOptMultiGunRaw: OnOptionClicked(OptionId::MultiGunRaw); break;
    case kIdOptMultiGunSwitch: OnOptionClicked(OptionId::MultiGunSwitch); break;
    case kIdCmdOk:
        if (!view.messageShowing) cmdOk_Click(frmMainState, view);
        break;
    case kIdCmdCancel:
        if (!view.messageShowing) cmdCancel_Click(frmMainState, view);
        break;
    // IDOK and IDCANCEL (Enter and Escape) and everything else: the window has no such events.
    default: break;
    }
}

HBRUSH ColorStatic(HDC dc, int id) {
    switch (id) {
    case kIdLabel1:
    case kIdLabel2:
        // Transparent: the text is drawn without a background of its own. The rectangle is still
        // filled with the frame's colour first, or every repaint would draw the smoothed text
        // again over itself and thicken it.
        SetBkMode(dc, TRANSPARENT);
        return GetSysColorBrush(COLOR_BTNFACE);
    case kIdLine1: return GetSysColorBrush(COLOR_BTNSHADOW);
    case kIdLine2: return GetSysColorBrush(COLOR_3DHIGHLIGHT);
    default: return nullptr;
    }
}

LRESULT CALLBACK FrmMainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == kLearnTimer) {
            if (!view.messageShowing) tmrLearn_Timer(frmMainState, view);
            return 0;
        }
        break;
    case WM_CLOSE:
        // The title-bar close control is Cancel.
        if (!view.messageShowing) cmdCancel_Click(frmMainState, view);
        return 0;
    case WM_CTLCOLORSTATIC:
        if (HBRUSH brush = ColorStatic(reinterpret_cast<HDC>(wParam), GetDlgCtrlID(reinterpret_cast<HWND>(lParam)))) {
            return reinterpret_cast<LRESULT>(brush);
        }
        break;
    case WM_CTLCOLOREDIT:
        if (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == kIdTxtIniFile) {
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    case WM_CTLCOLORLISTBOX: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (id == kIdLstPlayer1Controllers || id == kIdLstPlayer2Controllers) {
            const int color = view.listColors[static_cast<int>(
                id == kIdLstPlayer1Controllers ? ListId::Player1Controllers : ListId::Player2Controllers)];
            SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(color));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(color));
        }
        break;
    }
    case WM_ACTIVATE:
        // Like a dialog: the focus leaves with the window and comes back to the same control.
        if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus)) focusBeforeDeactivation = focus;
        } else {
            HWND focus = focusBeforeDeactivation && IsWindow(focusBeforeDeactivation)
                             ? focusBeforeDeactivation
                             : GetDlgItem(hwnd, kIdCboUseConfig);
            SetFocus(focus);
        }
        return 0;
    case WM_DESTROY:
        view.window = nullptr;
        PostQuitMessage(0);
        return 0;
    default: break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

HFONT MakeFont(const Scale& scale, Font font) {
    LOGFONTA description = {};
    description.lfHeight = -MulDiv(kFontCentipoints, scale.dpiY, 72 * 100);
    description.lfWeight = font == Font::Bold ? FW_BOLD : FW_NORMAL;
    description.lfUnderline = font == Font::Underlined;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfOutPrecision = OUT_DEFAULT_PRECIS;
    description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    description.lfQuality = DEFAULT_QUALITY;
    description.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    lstrcpynA(description.lfFaceName, kFontFace, LF_FACESIZE);
    return CreateFontIndirectA(&description);
}

// A label that sizes itself to its text: the width of its caption and the height of one line.
void SizeToText(HWND label, const char* text, HFONT font) {
    HDC dc = GetDC(label);
    if (!dc) return;
    HGDIOBJ previous = SelectObject(dc, font);
    SIZE size = {};
    TEXTMETRICA metrics = {};
    if (GetTextExtentPoint32A(dc, text, lstrlenA(text), &size) && GetTextMetricsA(dc, &metrics)) {
        SetWindowPos(label, nullptr, 0, 0, size.cx, metrics.tmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
}

// A drop-down list's height is that of its closed field, which follows the field's item height
// by a fixed border; the border differs between systems, so the item height is found by trying.
void SizeComboField(HWND combo, int wantedHeight) {
    LRESULT fieldHeight = SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    if (fieldHeight == CB_ERR) return;
    RECT rect;
    for (int attempt = 0; attempt < 4 && fieldHeight > 0; ++attempt) {
        SendMessageA(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), fieldHeight);
        if (!GetWindowRect(combo, &rect)) return;
        const int difference = wantedHeight - static_cast<int>(rect.bottom - rect.top);
        if (difference == 0) return;
        fieldHeight += difference;
    }
}

bool CreateControls(HWND window, HINSTANCE instance, const Scale& scale) {
    for (const ControlLayout& control : kLayout) {
        const ClassAndStyle kind = ClassAndStyleOf(control.kind);
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kind.style;
        if (StartsGroup(control)) style |= WS_GROUP;
        if (TakesFocus(control.kind)) style |= WS_TABSTOP;
        HWND parent = window;
        POINT place = PlaceInWindow(control, scale);
        if (control.container == kIdPicture1) {
            parent = GetDlgItem(window, kIdPicture1);
            place = {scale.X(control.left), scale.Y(control.top)};
        }
        int width = scale.X(control.width);
        int height = scale.Y(control.height);
        if (control.kind == Kind::Line) height = 1;
        // A drop-down list is created with the height of its open list; its field is sized below.
        if (control.kind == Kind::ComboBox) height += kDropDownEntries * height;
        HWND hwnd = CreateWindowExA(kind.exStyle, kind.className, control.caption, style, place.x, place.y, width,
                                    height, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                    instance, nullptr);
        if (!hwnd) return false;
        HFONT font = fonts[static_cast<int>(control.font)];
        SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (control.kind == Kind::AutoSizeLabel) SizeToText(hwnd, control.caption, font);
        if (control.kind == Kind::ComboBox) SizeComboField(hwnd, scale.Y(control.height));
    }
    return true;
}

// Without this, a system set to more than 96 dots per inch would stretch the window as a bitmap
// instead of letting it lay itself out at the system's scale. Older systems lack the function.
void DeclareDpiAware() {
    using SetProcessDpiAwareFunction = BOOL(WINAPI*)();
    HMODULE user32 = GetModuleHandleA("user32.dll");
    if (!user32) return;
    auto function = reinterpret_cast<SetProcessDpiAwareFunction>(
        reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
    if (function) function();
}

Scale SystemScale() {
    Scale scale;
    if (HDC screen = GetDC(nullptr)) {
        scale.dpiX = GetDeviceCaps(screen, LOGPIXELSX);
        scale.dpiY = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    if (scale.dpiX <= 0) scale.dpiX = 96;
    if (scale.dpiY <= 0) scale.dpiY = 96;
    return scale;
}

int Run(HINSTANCE instance) {
    DeclareDpiAware();
    const Scale scale = SystemScale();

    HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = FrmMainProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = icon;
    windowClass.hIconSm = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(kIconResource), IMAGE_ICON,
                                                        GetSystemMetrics(SM_CXSMICON),
                                                        GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFrmMainClassName;
    if (!RegisterClassExA(&windowClass)) return 1;

    // A fixed dialog border with a close control only: no resizing, no minimise, no maximise.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    RECT frame = {0, 0, scale.X(kClientWidth), scale.Y(kClientHeight)};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;

    for (int font = 0; font < 3; ++font) fonts[font] = MakeFont(scale, static_cast<Font>(font));

    // Wine fails a top-level window with ERROR_INVALID_WINDOW_HANDLE when its desktop process does
    // not answer within a few seconds, as on a busy machine; Windows never does. That one error is
    // waited out for a minute before the program gives up.
    HWND window = nullptr;
    for (int tries = 0; !window; ++tries) {
        window = CreateWindowExA(exStyle, kFrmMainClassName, kCaption, style, left, top, width, height, nullptr,
                                 nullptr, instance, nullptr);
        if (!window && (GetLastError() != ERROR_INVALID_WINDOW_HANDLE || tries == 300)) return 1;
        if (!window) Sleep(200);
    }
    view.window = window;
    // Also as the window's own icons, where the title bar and the task switcher look first.
    SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(windowClass.hIcon));
    SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(windowClass.hIconSm));
    if (!CreateControls(window, instance, scale)) {
        DestroyWindow(window);
        return 1;
    }

    frmMain_Initialize(frmMainState);
    frmMain_Load(frmMainState, view);

    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetFocus(GetDlgItem(window, kIdCboUseConfig));

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // Tab, the arrow keys between the option buttons (which select as they move), and the
        // space bar on buttons.
        if (view.window && IsDialogMessageA(view.window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    for (HFONT font : fonts) {
        if (font) DeleteObject(font);
    }
    return 0;
}

}  // namespace

}  // namespace config

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return config::Run(instance); }
