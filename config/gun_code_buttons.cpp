// The two learn buttons of each player and the text beside them: which codes a gun read from its
// Linux input device fires and reloads with, as the profile holds them or as the player teaches
// them by pressing the gun's buttons; and the save of those codes.
#include "frm_main.h"
#include "gun_code_learning.h"
#include "linux_device_paths.h"
#include "linux_input_codes.h"
#include "profile_file.h"

namespace config {

namespace {

const char kTitle[] = "Lumtrax";
// What the shim reads when the profile gives no code.
const char kDefaultTrigger[] = "BTN_LEFT";
const char kDefaultReload[] = "BTN_RIGHT";
// The timer's interval while a learning waits: a press shows within a tenth of a second.
constexpr UINT kLearnTimerMilliseconds = 50;

std::string Key(int player, GunButton button) {
    return "Player" + std::to_string(player) + (button == GunButton::Trigger ? "TriggerCode" : "ReloadCode");
}

const char* DefaultOf(GunButton button) { return button == GunButton::Trigger ? kDefaultTrigger : kDefaultReload; }

GunCode& CodeOf(FrmMainState& state, int player, GunButton button) {
    PlayerGunCodes& codes = state.GunCodes[player == 1 ? 0 : 1];
    return button == GunButton::Trigger ? codes.Trigger : codes.Reload;
}

// The code in force: learnt, else the file's, else the shim's default.
std::string InForce(const GunCode& code, GunButton button) {
    if (!code.Learnt.empty()) return code.Learnt;
    if (code.Present && !code.InFile.empty()) return code.InFile;
    return DefaultOf(button);
}

ListId ListOf(int player) { return player == 1 ? ListId::Player1Controllers : ListId::Player2Controllers; }

// The Linux input device chosen for player in Raw Input mode; false when there is none.
bool ChosenLinuxDevice(const FrmMainState& state, ConfigView& view, int player, std::string* device) {
    return view.IsOptionSelected(OptionId::MultiGunRaw) &&
           SelectedElement(view, ListOf(player), state.DeviceNames, device) && IsOpenedInputDevice(*device);
}

void ShowCodes(FrmMainState& state, ConfigView& view, int player) {
    const std::string text = "trigger " + InForce(CodeOf(state, player, GunButton::Trigger), GunButton::Trigger) +
                             ", reload " + InForce(CodeOf(state, player, GunButton::Reload), GunButton::Reload);
    view.SetGunCodesText(player, text.c_str());
}

void ShowButtons(FrmMainState& state, ConfigView& view, int player) {
    std::string device;
    view.EnableLearnButtons(player, ChosenLinuxDevice(state, view, player, &device));
}

}  // namespace

void EndGunCodeLearning(FrmMainState& state, ConfigView& view) {
    if (state.LearningPlayer == 0) return;
    const int player = state.LearningPlayer;
    state.LearningPlayer = 0;
    state.Learning.Cancel();
    view.SetLearnTimer(0);
    ShowCodes(state, view, player);
}

namespace {

GunButton OtherOf(GunButton button) { return button == GunButton::Trigger ? GunButton::Reload : GunButton::Trigger; }
const char* NameOf(GunButton button) { return button == GunButton::Trigger ? "trigger" : "reload"; }

// Whether code is the player's other button's already: the shim would take its presses as that
// button's, and the one learnt would never act. kDefault: only by the default, which the player
// is about to change by learning that button too (a gun whose buttons are the other way round).
enum class Clash { kNone, kDefault, kGiven };
Clash ClashOf(FrmMainState& state, int player, GunButton button, uint16_t code) {
    const GunButton other = OtherOf(button);
    const GunCode& given = CodeOf(state, player, other);
    uint16_t otherCode = 0;
    if (!ParseLinuxKeyCode(InForce(given, other).c_str(), &otherCode) || otherCode != code) return Clash::kNone;
    return InForce(given, other) == DefaultOf(other) && given.Learnt.empty() && !given.Present ? Clash::kDefault
                                                                                               : Clash::kGiven;
}

// A learning has ended with result: the code is taken, or the player is told why not.
void Conclude(FrmMainState& state, ConfigView& view, const LearnResult& result) {
    const int player = state.LearningPlayer;
    const GunButton button = state.LearningButton;
    state.LearningPlayer = 0;
    view.SetLearnTimer(0);
    std::string message = result.message;
    const std::string who = "player " + std::to_string(player) + "'s ";
    const Clash clash = result.state == LearnState::kLearnt ? ClashOf(state, player, button, result.code) : Clash::kNone;
    if (clash == Clash::kGiven) {
        message = LinuxKeyCodeText(result.code) + " is " + who + NameOf(OtherOf(button)) +
                  " already; press another button for its " + NameOf(button) + ".";
    } else if (result.state == LearnState::kLearnt) {
        GunCode& code = CodeOf(state, player, button);
        code.Learnt = LinuxKeyCodeText(result.code);
        code.LearntElsewhere = !result.onNamedNode;
        if (clash == Clash::kDefault) {
            message = LinuxKeyCodeText(result.code) + " is " + who + NameOf(OtherOf(button)) +
                      " by default: learn the " + NameOf(OtherOf(button)) + " too, or its presses stay the " +
                      NameOf(OtherOf(button)) + "'s.";
        }
    }
    ShowCodes(state, view, player);
    if (!message.empty()) view.ShowMessage(message.c_str(), kTitle, MB_OK | MB_ICONWARNING);
}

}  // namespace

void ReadGunCodes(FrmMainState& state) {
    for (int player = 1; player <= 2; ++player) {
        for (GunButton button : {GunButton::Trigger, GunButton::Reload}) {
            GunCode& code = CodeOf(state, player, button);
            // Two defaults that differ tell a missing key from one present, empty or not.
            const std::string key = Key(player, button);
            code.InFile = ReadIniValue(state.IniFile, "General", key, "0");
            code.Present = code.InFile == ReadIniValue(state.IniFile, "General", key, "1");
            if (!code.Present) code.InFile.clear();
            code.Learnt.clear();
            code.LearntElsewhere = false;
        }
    }
}

void lstPlayerControllers_Click(FrmMainState& state, ConfigView& view, int player) {
    if (state.LearningPlayer == player) EndGunCodeLearning(state, view);
    // Codes learnt on one gun say nothing of another.
    for (GunButton button : {GunButton::Trigger, GunButton::Reload}) {
        GunCode& code = CodeOf(state, player, button);
        code.Learnt.clear();
        code.LearntElsewhere = false;
    }
    ShowCodes(state, view, player);
    ShowButtons(state, view, player);
}

void cmdLearn_Click(FrmMainState& state, ConfigView& view, int player, GunButton button) {
    // A second click, of any learn button, ends the learning under way.
    if (state.LearningPlayer != 0) {
        EndGunCodeLearning(state, view);
        return;
    }
    std::string device;
    if (!ChosenLinuxDevice(state, view, player, &device)) return;
    const std::string asking = button == GunButton::Trigger
                                   ? "Pull the trigger of player " + std::to_string(player) + "'s gun..."
                                   : "Press the reload of player " + std::to_string(player) + "'s gun...";
    state.LearningPlayer = player;
    state.LearningButton = button;
    const LearnResult result = state.Learning.Start(player, device);
    if (result.state != LearnState::kWaiting) {
        Conclude(state, view, result);
        return;
    }
    view.SetGunCodesText(player, asking.c_str());
    view.SetLearnTimer(kLearnTimerMilliseconds);
}

void tmrLearn_Timer(FrmMainState& state, ConfigView& view) {
    if (state.LearningPlayer == 0) {
        view.SetLearnTimer(0);
        return;
    }
    const LearnResult result = state.Learning.Poll();
    if (result.state != LearnState::kWaiting) Conclude(state, view, result);
}

void SaveGunCodes(FrmMainState& state) {
    for (int player = 1; player <= 2; ++player) {
        for (GunButton button : {GunButton::Trigger, GunButton::Reload}) {
            const GunCode& code = CodeOf(state, player, button);
            // A profile that gave no code keeps giving none unless one was learnt that the shim
            // would not take by default. A default code learnt on another node of the gun is
            // written all the same: the shim reads the other nodes only when a code is given.
            if (code.Learnt.empty()) continue;
            if (!code.Present && code.Learnt == DefaultOf(button) && !code.LearntElsewhere) continue;
            WriteIniValue(state.IniFile, "General", Key(player, button), code.Learnt);
        }
    }
}

}  // namespace config
