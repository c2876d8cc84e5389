// The window as the tool's logic sees it: the few control operations that start-up, the option
// clicks and the save need. The Win32 window implements it; host tests use a recording fake.
// Every operation that can fail says so (false or -1), so that each step can be skipped on its own.
#pragma once

#include "config_types.h"

namespace config {

// The sorted lists: the game combo box and the two controller list boxes.
enum class ListId { UseConfig, Player1Controllers, Player2Controllers };
// The two option buttons of the two-gun support.
enum class OptionId { MultiGunRaw, MultiGunSwitch };
// The option check boxes.
enum class CheckId {
    Player1HideGunSight,
    Player2HideGunSight,
    Player1AutoReload,
    Player2AutoReload,
    Player1OffscreenReload,
    Player2OffscreenReload,
};

class ConfigView {
public:
    virtual ~ConfigView() = default;

    // Lists. Positions count from 0 in the list's (sorted) order.
    virtual bool ClearList(ListId list) = 0;
    // Adds text where sorting puts it; returns that position, or -1 on failure. A selected entry
    // stays selected when later entries are sorted in before or after it.
    virtual int AddListEntry(ListId list, const char* text) = 0;
    virtual bool SetListItemData(ListId list, int position, int data) = 0;
    // Removes the entry at position; a selection below it moves up with its entry.
    virtual bool RemoveListEntry(ListId list, int position) = 0;
    virtual bool GetListItemData(ListId list, int position, int* data) = 0;
    // Number of entries, or -1 on failure.
    virtual int GetListCount(ListId list) = 0;
    // Position of the selected entry, or -1 when none is selected.
    virtual int GetListSelection(ListId list) = 0;
    // Selects the entry at position; -1 removes the selection.
    virtual bool SetListSelection(ListId list, int position) = 0;
    // colorIndex is a system colour index: COLOR_BTNFACE or COLOR_WINDOW.
    virtual bool SetListBackColor(ListId list, int colorIndex) = 0;
    virtual bool EnableList(ListId list, bool enabled) = 0;

    // Option buttons. Selecting one clears the other; it runs no Click behaviour.
    virtual bool SelectOption(OptionId option) = 0;
    virtual bool IsOptionSelected(OptionId option) = 0;
    virtual bool EnableOption(OptionId option, bool enabled) = 0;

    // Check boxes.
    virtual bool SetCheck(CheckId check, bool ticked) = 0;
    virtual bool IsChecked(CheckId check) = 0;

    // The text box that shows the profile file's path.
    virtual bool SetIniFileText(const char* text) = 0;

    // Modal message box owned by the window; returns the button pressed (IDOK, IDCANCEL), or 0
    // when the box could not be shown.
    virtual int ShowMessage(const char* text, const char* caption, UINT style) = 0;

    // Closes the window, which ends the program.
    virtual void Close() = 0;

    // Each player's learn buttons (player 1 or 2), both at once, and the text beside them.
    virtual bool EnableLearnButtons(int player, bool enabled) = 0;
    virtual bool SetGunCodesText(int player, const char* text) = 0;
    // Starts the timer whose ticks are tmrLearn_Timer, every milliseconds (again: anew); 0 stops it.
    virtual bool SetLearnTimer(UINT milliseconds) = 0;

    // Adds text with its item data; returns the entry's position, or -1 when it is not listed. An
    // entry whose data could not be set is taken out again: it would carry 0, which is a valid
    // index, and so lead a save to another game or device than the one it shows.
    int AddListEntryWithData(ListId list, const char* text, int data) {
        const int position = AddListEntry(list, text);
        if (position < 0) return -1;
        if (SetListItemData(list, position, data)) return position;
        RemoveListEntry(list, position);
        return -1;
    }
};

}  // namespace config
