/*
 * Stands in for the configuration dialog, keeping lists, option buttons, check boxes and texts as
 * plain state that tests read directly. Most setters and getters first pass a text form of their
 * call, such as "AddListEntry(Player1, Gun A)", to Fails, which appends it to log and fails the
 * call when it begins with any string in failing. IsOptionSelected, IsChecked, ShowMessage and
 * Close are logged but cannot be made to fail. Texts, Data, SelectedText and CallsStartingWith
 * serve assertions and neither log nor fail.
 */
#include "fake_view.h"

#include <algorithm>
#include <cctype>

namespace fake {

using config::CheckId;
using config::ListId;
using config::OptionId;

namespace {

// Any OptionId other than MultiGunRaw is named "Switch".
const char* NameOf(OptionId id) { return id == OptionId::MultiGunRaw ? "Raw" : "Switch"; }

const char* NameOf(CheckId id) {
    switch (id) {
        case CheckId::Player1HideGunSight: return "Player1HideGunSight";
        case CheckId::Player2HideGunSight: return "Player2HideGunSight";
        case CheckId::Player1AutoReload: return "Player1AutoReload";
        case CheckId::Player2AutoReload: return "Player2AutoReload";
        case CheckId::Player1OffscreenReload: return "Player1OffscreenReload";
        case CheckId::Player2OffscreenReload: return "Player2OffscreenReload";
    }
    // Values the switch does not name print as "?".
    return "?";
}

// Compares lower-cased bytes, so "apple" sorts before "Banana".
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

const char* NameOf(ListId id) {
    switch (id) {
        case ListId::UseConfig: return "UseConfig";
        case ListId::Player1Controllers: return "Player1";
        case ListId::Player2Controllers: return "Player2";
    }
    return "?";
}

// The call is logged before the test, so failed calls still appear in log. A prefix matches every
// call that begins with it: "AddListEntry(Player1" fails only Player1 adds, and "" fails every
// call that comes through here.
bool View::Fails(const std::string& call) {
    log.push_back(call);
    for (const std::string& prefix : failing) {
        if (call.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

bool View::ClearList(ListId id) {
    if (Fails(std::string("ClearList(") + NameOf(id) + ")")) return false;
    // Clearing also drops the selection.
    list(id).entries.clear();
    list(id).selection = -1;
    return true;
}

int View::AddListEntry(ListId id, const char* text) {
    if (Fails(std::string("AddListEntry(") + NameOf(id) + ", " + text + ")")) return -1;
    List& l = list(id);
    // After the last entry that does not sort after the new one.
    auto at = std::upper_bound(l.entries.begin(), l.entries.end(), std::string(text),
                               [](const std::string& t, const Entry& e) { return LessIgnoringCase(t, e.text); });
    // upper_bound puts a text after any equal ones: with entries "a", "b", "c", a new "B" lands at
    // position 2.
    const int position = static_cast<int>(at - l.entries.begin());
    // New entries start with data 0.
    l.entries.insert(at, Entry{text, 0});
    // A selection at or after the insert point moves down one, so it stays on the same entry.
    if (l.selection >= position) ++l.selection;
    return position;
}

bool View::SetListItemData(ListId id, int position, int data) {
    if (Fails(std::string("SetListItemData(") + NameOf(id) + ", " + std::to_string(position) + ", " +
              std::to_string(data) + ")")) {
        return false;
    }
    List& l = list(id);
    // An out-of-range position fails after being logged.
    if (position < 0 || position >= static_cast<int>(l.entries.size())) return false;
    l.entries[static_cast<std::size_t>(position)].data = data;
    return true;
}

bool View::RemoveListEntry(ListId id, int position) {
    if (Fails(std::string("RemoveListEntry(") + NameOf(id) + ", " + std::to_string(position) + ")")) return false;
    List& l = list(id);
    if (position < 0 || position >= static_cast<int>(l.entries.size())) return false;
    l.entries.erase(l.entries.begin() + position);
    // Removing the selected entry leaves nothing selected; a selection after it shifts up one.
    if (l.selection == position) {
        l.selection = -1;
    } else if (l.selection > position) {
        --l.selection;
    }
    return true;
}

bool View::GetListItemData(ListId id, int position, int* data) {
    if (Fails(std::string("GetListItemData(") + NameOf(id) + ", " + std::to_string(position) + ")")) return false;
    List& l = list(id);
    if (position < 0 || position >= static_cast<int>(l.entries.size())) return false;
    *data = l.entries[static_cast<std::size_t>(position)].data;
    return true;
}

int View::GetListCount(ListId id) {
    if (Fails(std::string("GetListCount(") + NameOf(id) + ")")) return -1;
    return static_cast<int>(list(id).entries.size());
}

int View::GetListSelection(ListId id) {
    if (Fails(std::string("GetListSelection(") + NameOf(id) + ")")) return -1;
    return list(id).selection;
}

bool View::SetListSelection(ListId id, int position) {
    if (Fails(std::string("SetListSelection(") + NameOf(id) + ", " + std::to_string(position) + ")")) return false;
    List& l = list(id);
    // -1 is accepted and clears the selection.
    if (position < -1 || position >= static_cast<int>(l.entries.size())) return false;
    l.selection = position;
    return true;
}

bool View::SetListBackColor(ListId id, int colorIndex) {
    if (Fails(std::string("SetListBackColor(") + NameOf(id) + ", " + std::to_string(colorIndex) + ")")) return false;
    list(id).backColor = colorIndex;
    return true;
}

bool View::EnableList(ListId id, bool enabled) {
    if (Fails(std::string("EnableList(") + NameOf(id) + ", " + (enabled ? "on" : "off") + ")")) return false;
    list(id).enabled = enabled;
    return true;
}

bool View::SelectOption(OptionId id) {
    if (Fails(std::string("SelectOption(") + NameOf(id) + ")")) return false;
    // Selecting one option clears the other, as with a pair of radio buttons.
    optionSelected[0] = id == OptionId::MultiGunRaw;
    optionSelected[1] = id == OptionId::MultiGunSwitch;
    return true;
}

bool View::IsOptionSelected(OptionId id) {
    log.push_back(std::string("IsOptionSelected(") + NameOf(id) + ")");
    // Logged but never failed.
    return optionSelected[static_cast<int>(id)];
}

bool View::EnableOption(OptionId id, bool enabled) {
    if (Fails(std::string("EnableOption(") + NameOf(id) + ", " + (enabled ? "on" : "off") + ")")) return false;
    optionEnabled[static_cast<int>(id)] = enabled;
    return true;
}

bool View::SetCheck(CheckId id, bool ticked) {
    if (Fails(std::string("SetCheck(") + NameOf(id) + ", " + (ticked ? "on" : "off") + ")")) return false;
    checks[static_cast<int>(id)] = ticked;
    return true;
}

bool View::IsChecked(CheckId id) {
    log.push_back(std::string("IsChecked(") + NameOf(id) + ")");
    return checks[static_cast<int>(id)];
}

bool View::SetIniFileText(const char* text) {
    if (Fails(std::string("SetIniFileText(") + text + ")")) return false;
    iniFileText = text;
    return true;
}

int View::ShowMessage(const char* text, const char* caption, UINT style) {
    log.push_back(std::string("ShowMessage(") + text + ")");
    messages.push_back({text, caption, style});
    // Answers are handed out in queue order; once they run out, each message returns IDOK.
    if (answers.empty()) return IDOK;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void View::Close() {
    log.push_back("Close()");
    closed = true;
}

bool View::EnableLearnButtons(int player, bool enabled) {
    if (Fails("EnableLearnButtons(" + std::to_string(player) + (enabled ? ", on)" : ", off)"))) return false;
    // Player 1 uses slot 0 and any other number uses slot 1.
    learnEnabled[player == 1 ? 0 : 1] = enabled;
    return true;
}

bool View::SetGunCodesText(int player, const char* text) {
    if (Fails("SetGunCodesText(" + std::to_string(player) + ", " + text + ")")) return false;
    gunCodesText[player == 1 ? 0 : 1] = text;
    return true;
}

bool View::SetLearnTimer(UINT milliseconds) {
    if (Fails("SetLearnTimer(" + std::to_string(milliseconds) + ")")) return false;
    learnTimer = milliseconds;
    return true;
}

std::vector<std::string> View::Texts(ListId id) {
    std::vector<std::string> texts;
    for (const Entry& e : list(id).entries) texts.push_back(e.text);
    return texts;
}

std::vector<int> View::Data(ListId id) {
    std::vector<int> data;
    for (const Entry& e : list(id).entries) data.push_back(e.data);
    return data;
}

std::string View::SelectedText(ListId id) {
    const List& l = list(id);
    // With no selection the result is "".
    return l.selection < 0 ? std::string() : l.entries[static_cast<std::size_t>(l.selection)].text;
}

// Matches prefixes across the whole log, failed calls included.
std::vector<std::string> View::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> calls;
    for (const std::string& call : log) {
        if (call.compare(0, prefix.size(), prefix) == 0) calls.push_back(call);
    }
    return calls;
}

}  // namespace fake
