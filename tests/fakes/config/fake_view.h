// A recording stand-in for the configuration window. Lists keep their entries sorted without regard
// to case, and a selection follows its entry as entries are sorted in before it, as the window's
// sorted lists do. Every call is logged as text, e.g. "AddListEntry(Player1, Mouse Buttons 0 and 1)";
// a call whose log text starts with a prefix in failing fails (false / -1) and changes nothing.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "config_view.h"

namespace fake {

class View : public config::ConfigView {
public:
    struct Entry {
        std::string text;
        int data = 0;
    };
    struct List {
        std::vector<Entry> entries;
        int selection = -1;
        int backColor = -1;
        bool enabled = true;
    };
    struct Message {
        std::string text, caption;
        UINT style;
    };

    bool ClearList(config::ListId list) override;
    int AddListEntry(config::ListId list, const char* text) override;
    bool SetListItemData(config::ListId list, int position, int data) override;
    bool RemoveListEntry(config::ListId list, int position) override;
    bool GetListItemData(config::ListId list, int position, int* data) override;
    int GetListCount(config::ListId list) override;
    int GetListSelection(config::ListId list) override;
    bool SetListSelection(config::ListId list, int position) override;
    bool SetListBackColor(config::ListId list, int colorIndex) override;
    bool EnableList(config::ListId list, bool enabled) override;
    bool SelectOption(config::OptionId option) override;
    bool IsOptionSelected(config::OptionId option) override;
    bool EnableOption(config::OptionId option, bool enabled) override;
    bool SetCheck(config::CheckId check, bool ticked) override;
    bool IsChecked(config::CheckId check) override;
    bool SetIniFileText(const char* text) override;
    int ShowMessage(const char* text, const char* caption, UINT style) override;
    void Close() override;
    bool EnableLearnButtons(int player, bool enabled) override;
    bool SetGunCodesText(int player, const char* text) override;
    bool SetLearnTimer(UINT milliseconds) override;

    List& list(config::ListId id) { return lists[static_cast<int>(id)]; }
    // Texts of a list's entries, top to bottom.
    std::vector<std::string> Texts(config::ListId id);
    // Item data of a list's entries, top to bottom.
    std::vector<int> Data(config::ListId id);
    // Text of the selected entry, or "" when none.
    std::string SelectedText(config::ListId id);
    // The logged calls whose text starts with prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const;

    List lists[3];
    bool optionSelected[2] = {false, false};
    // Both start disabled, so that a test sees an option enabled only when the logic enabled it.
    bool optionEnabled[2] = {false, false};
    bool checks[6] = {false, false, false, false, false, false};
    std::string iniFileText;
    std::vector<Message> messages;
    std::deque<int> answers;  // what the next message boxes answer; IDOK when empty
    bool closed = false;
    // Each player's learn buttons (index 0 for player 1) and the text beside them; the timer's
    // interval, 0 while it is stopped.
    bool learnEnabled[2] = {false, false};
    std::string gunCodesText[2];
    UINT learnTimer = 0;
    std::vector<std::string> log;
    std::set<std::string> failing;

private:
    bool Fails(const std::string& call);
};

const char* NameOf(config::ListId id);

}  // namespace fake
