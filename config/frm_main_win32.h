// frmMain's Win32 window: its class name and the ids of its controls, so that a program that
// drives the window from outside can find each control by id.
#pragma once

namespace config {

constexpr char kFrmMainClassName[] = "LumtraxConfigWindow";

// Ids stay clear of IDOK (1) and IDCANCEL (2): the keyboard interface of the window sends those
// for Enter and Escape, and neither push button may answer them.
enum ControlIdentifier : int {
    kIdFrame3 = 101,
    kIdLabel4,
    kIdTxtIniFile,
    kIdLabel5,
    kIdCboUseConfig,
    kIdFrame2,
    kIdOptMultiGunRaw,
    kIdOptMultiGunSwitch,
    kIdPicture1,
    kIdLabel3,
    kIdLine1,
    kIdLine2,
    kIdLabel1,
    kIdLabel2,
    kIdLstPlayer1Controllers,
    kIdLstPlayer2Controllers,
    kIdFrame1,
    kIdLabel6,
    kIdChkPlayer1HideGunSight,
    kIdChkPlayer1AutoReload,
    kIdLabel7,
    kIdChkPlayer2HideGunSight,
    kIdChkPlayer2AutoReload,
    kIdCmdOk,
    kIdCmdCancel,
    kIdChkPlayer1OffscreenReload,
    kIdChkPlayer2OffscreenReload,
    // The learn buttons of a gun read from its Linux input device, in their own frame at the right.
    kIdFrame4,
    kIdCmdPlayer1LearnTrigger,
    kIdCmdPlayer1LearnReload,
    kIdLblPlayer1GunCodes,
    kIdCmdPlayer2LearnTrigger,
    kIdCmdPlayer2LearnReload,
    kIdLblPlayer2GunCodes,
    kIdLabel8,
    kIdLabel9,
};

}  // namespace config
