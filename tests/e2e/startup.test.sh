#!/usr/bin/env bash
# The shim's start-up in a game's folder under Wine, with nothing faked: a program that loads
# DINPUT.DLL by its plain name makes three export calls. Without a usable Morvane.ini beside it the
# shim shows one message box ("Morvane installation failed.", caption "Morvane", one OK button)
# during the first call and never again, and the platform's own results pass through; with a
# usable one there is no box and the profile is in force (the DirectInput object is a proxy).
# The probe's watcher thread reads each box and presses OK, so no case waits on a person.
# Argument: the target build folder.
set -uo pipefail
source "$(dirname "$0")/lib/testbed.sh"
tb_init "$1" startup
tb_start_x

probe=$TB_BUILD/tests/e2e/programs/startup_probe.exe
failure_box='text=Morvane installation failed. buttons=OK icons=0'

# A complete two-player profile; each case below derives its file from it with sed.
complete=$TB_WORK/complete.ini
printf '%s\r\n' \
    '[General]' 'UseConfig=Probe' 'MultiGun=switch' 'Player1Device=' 'Player2Device=' \
    '[Probe]' 'WindowClass=LumtraxProbe' 'WindowTitle=Lumtrax Probe' \
    'ScaleWidth=0x280' 'ScaleHeight=480' 'NumPlayers=2' \
    'Player1Trigger=0x2C' 'Player1Reload=0x2D' 'Player2Trigger=0x2E' 'Player2Reload=0x2F' >"$complete"

# run_case NAME SED_SCRIPT|- : a fresh game folder whose Morvane.ini is the complete profile edited
# by SED_SCRIPT ("-": no Morvane.ini at all); runs the probe; leaves its output in $out.
run_case() {
    local name=$1 edit=$2 dir
    if [ "$edit" = - ]; then
        dir=$(tb_game_dir "$name" "$probe")
    else
        dir=$(tb_game_dir "$name" "$probe")
        sed -e "$edit" "$complete" >"$dir/Morvane.ini"
    fi
    tb_wine_start 60 "$dir" startup_probe.exe
    tb_wait_exit "$TB_LAST_PID" 60
    local rc=$?
    out=$TB_WORK/$name.out
    tr -d '\r' <"$dir/startup_probe.exe.out" >"$out"
    sed "s/^/[$name] /" "$out" >&2
    tb_check "$name: the probe ran to its end" test "$rc" -eq 0
    tb_check "$name: the game loaded the DINPUT.DLL beside it" \
        grep -qiF "loaded Z:${dir//\//\\}\\DINPUT.DLL" "$out"
}

line() { grep -m1 "^$1" "$out"; }
boxes() { line 'boxes ' | cut -d' ' -f2; }
# The platform's answer passes through unchanged: the shim's result equals the platform's own.
passes_through() {
    local l
    l=$(line "$1 ") || return 1
    [[ $l =~ result=([0-9A-F]+)\ platform=([0-9A-F]+) ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ]
}

expect_refused() {
    local name=$1
    tb_check "$name: one box, during the first call" test "$(grep -c '^box ' "$out")" -eq 1
    tb_check "$name: the box is the failure message with one OK button" \
        test "$(line 'box ')" = "box call=1 $failure_box"
    tb_check "$name: no box afterwards" test "$(boxes)" = 1
    tb_check "$name: the first call gives the platform's own object" \
        test "$(line call1)" = "call1 result=00000000 object=platform"
    tb_check "$name: later calls pass the platform's answers through" \
        eval 'passes_through call2 && passes_through call3'
}

expect_in_force() {
    local name=$1
    tb_check "$name: no box" test "$(boxes)" = 0
    tb_check "$name: the profile is in force (the DirectInput object is a proxy)" \
        test "$(line call1)" = "call1 result=00000000 object=proxy"
    tb_check "$name: later calls pass the platform's answers through" \
        eval 'passes_through call2 && passes_through call3'
}

run_case no_profile -
expect_refused no_profile

run_case complete_profile ''
expect_in_force complete_profile

run_case section_missing 's/^UseConfig=Probe/UseConfig=Elsewhere/'
expect_refused section_missing

run_case scale_width_abc 's/^ScaleWidth=.*/ScaleWidth=abc/'
expect_refused scale_width_abc

run_case two_players_without_player2_trigger '/^Player2Trigger=/d'
expect_refused two_players_without_player2_trigger

run_case one_player_without_player2_trigger 's/^NumPlayers=2/NumPlayers=1/; /^Player2Trigger=/d'
expect_in_force one_player_without_player2_trigger

tb_finish
