#!/usr/bin/env bash
# MorvaneConfig end to end, under Wine and Xvfb: the driver program (programs/config_driver)
# starts MorvaneConfig.exe beside a prepared Morvane.ini, checks the window's layout against the
# designed places at the screen's DPI (96 and 144), its captions' faces, its entries, its keyboard
# order, the arrow keys on its option buttons, and its message boxes with their icons, and saves
# or cancels; this script then checks the file. A screenshot of the window is kept as
# $TB_WORK/config-window.png.
set -uo pipefail

build=${1:?usage: config.test.sh BUILD_FOLDER}
# A run that was killed may have left its read-only file immutable; the work folder must go.
find "$build/e2e/config${LUMTRAX_PLATFORM:+.$LUMTRAX_PLATFORM}" -name Morvane.ini -exec chattr -i {} + 2>/dev/null

source "$(dirname "$0")/lib/testbed.sh"
source "$(dirname "$0")/lib/config_window.sh"
# Its registry entries and its DPI must not reach the other scripts: a prefix of its own.
tb_init "$build" config --own-session
readonly_file=
trap '[ -n "$readonly_file" ] && chattr -i "$readonly_file" 2>/dev/null; tb_cleanup' EXIT
tb_start_x

cfg_setup
mouse=$CFG_MOUSE

wine_reg() { timeout "$(tb_seconds 60)" wine reg "$@" >/dev/null 2>&1; }

# Friendly names of Wine's Raw Input mouse: its HID key gets a location text (with spaces to trim),
# and its hardware id a USB key whose device is not the mouse's parent, so the HID key is read.
# The key is the one the device's name leads to (\\?\HID#<device>#<instance>#{class}): the
# instance part differs between Wine versions.
IFS='#' read -r _ device instance _ <<<"$mouse"
# The four values in one file, imported by one Wine program (each start is seconds under emulation).
cat >"$TB_WORK/names.reg" <<END
REGEDIT4

[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\HID\\$device\\$instance]
"DeviceDesc"="Wine HID device"
"LocationInformation"="  Gun Port 1  "

[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_845E&PID_0001\\6&2f1e4c&0&1]
"ParentIdPrefix"="7&3a0b1c&0"
"DeviceDesc"="Not the mouse"
END
wine_reg import "$(cfg_winpath "$TB_WORK/names.reg")" || tb_fail "reg import of the mouse's names"

tb_log "--- layout at 96 dpi, keyboard, screenshot, close control"
dir=$(cfg_case_dir layout layout.ini)
(
    while [ ! -f "$dir/shot.ready" ]; do tb_nap 0.2; done
    tb_screenshot "$TB_WORK/config-window.png"
    touch "$dir/shot.done"
) &
shooter=$!
TB_PIDS+=("$shooter")
tb_check "layout, Tab order, Enter and Escape, close control (96 dpi)" \
    cfg_driver "$dir" layout "$(cfg_winpath "$dir")" "$(cfg_winpath "$dir")\\shot.ready" "$(cfg_winpath "$dir")\\shot.done"
tb_wait_exit "$shooter" 5 >/dev/null
tb_check "screenshot saved: $TB_WORK/config-window.png" test -s "$TB_WORK/config-window.png"
tb_check "Enter, Escape and the close control leave the file byte for byte" cfg_unchanged "$dir"

tb_log "--- the option buttons from the keyboard"
dir=$(cfg_case_dir option-keys layout.ini)
tb_check "arrow keys select either option and run its Click; Tab enters the pair once" \
    cfg_driver "$dir" option-keys "$(cfg_winpath "$dir")"
tb_check "Cancel leaves the file byte for byte" cfg_unchanged "$dir"

tb_log "--- start-up entries"
dir=$(cfg_case_dir entries layout.ini)
tb_check "games, controllers and options as the file says" cfg_driver "$dir" raw-entries "$(cfg_winpath "$dir")"
tb_check "Cancel leaves the file byte for byte" cfg_unchanged "$dir"

tb_log "--- save in Raw Input mode"
dir=$(cfg_case_dir raw-save raw-save.ini)
tb_check "controller checks, same-controller warning, save" cfg_driver "$dir" raw-save "$(cfg_winpath "$dir")"
tb_check "the ten values are written in order, every other line kept" cfg_saved "$dir" \
    "General|UseConfig|Vortex" "General|MultiGun|raw" "General|Player1Device|$mouse" \
    "General|Player2Device|$mouse" "Vortex|Player1HideGunSight|1" "Vortex|Player2HideGunSight|1" \
    "Vortex|Player1AutoReload|0" "Vortex|Player2AutoReload|1" "Vortex|Player1OffscreenReload|1" \
    "Vortex|Player2OffscreenReload|0"

tb_log "--- save in switch mode"
dir=$(cfg_case_dir switch-save switch-save.ini)
tb_check "switch mode, option clicks, save" cfg_driver "$dir" switch-save "$(cfg_winpath "$dir")"
tb_check "the ten values are written in order, devices emptied, every other line kept" cfg_saved "$dir" \
    "General|UseConfig|Vortex" "General|MultiGun|switch" "General|Player1Device|" "General|Player2Device|" \
    "Vortex|Player1HideGunSight|0" "Vortex|Player2HideGunSight|0" "Vortex|Player1AutoReload|0" \
    "Vortex|Player2AutoReload|1" "Vortex|Player1OffscreenReload|0" "Vortex|Player2OffscreenReload|0"

tb_log "--- no game to choose"
dir=$(cfg_case_dir no-game general-only.ini)
tb_check "a file with only [General]: save refused, Cancel" cfg_driver "$dir" no-game "$(cfg_winpath "$dir")"
tb_check "the file is left byte for byte" cfg_unchanged "$dir"
dir=$(cfg_case_dir no-file -)
tb_check "no file at all: save refused, Cancel" cfg_driver "$dir" no-game "$(cfg_winpath "$dir")"
tb_check "no file is made" test ! -e "$dir/Morvane.ini"

tb_log "--- read-only file"
dir=$(cfg_case_dir read-only switch-save.ini)
chmod a-w "$dir/Morvane.ini"
can_protect=1
if [ "$(id -u)" = 0 ]; then
    # Write permission binds no root process, Wine's included; an immutable file does.
    if chattr +i "$dir/Morvane.ini" 2>/dev/null; then readonly_file=$dir/Morvane.ini; else can_protect=0; fi
fi
if [ "$can_protect" = 1 ]; then
    tb_check "Save closes the window without a message" cfg_driver "$dir" save-no-message "$(cfg_winpath "$dir")"
    [ -n "$readonly_file" ] && chattr -i "$readonly_file"
    readonly_file=
    tb_check "the read-only file is left byte for byte" cfg_unchanged "$dir"
else
    tb_log "skipped: this file system cannot make a file read-only for root"
fi
chmod u+w "$dir/Morvane.ini"

tb_log "--- layout at 144 dpi"
# Wine starts anew, as a player logs in again after changing the DPI: without it, under Wine 10 a
# new program takes 144 dpi but the screen's colours are not where its layout puts them.
wine_reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f || tb_fail "reg add LogPixels"
tb_restart_wine
dir=$(cfg_case_dir layout-144dpi layout.ini)
tb_check "layout, Tab order, Enter and Escape, close control (144 dpi)" \
    cfg_driver "$dir" layout "$(cfg_winpath "$dir")"
tb_check "the driver laid the window out at 144 dpi" grep -q "^screen: 144 x 144 dots per inch" "$dir/config_driver.exe.out"
tb_check "the file is left byte for byte" cfg_unchanged "$dir"

tb_finish
