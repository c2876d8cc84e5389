#!/usr/bin/env bash
# The shim's start-up in a game's folder under Wine, with nothing faked: a program that loads
# DINPUT.DLL by its plain name makes three export calls. Without a usable Morvane.ini beside it the
# shim shows one message box ("Morvane installation failed.", caption "Morvane", one OK button)
# during the first call and never again, and the platform's own results pass through; with a
# usable one there is no box and the profile is in force (the DirectInput object is a proxy).
# The probe's watcher thread reads each box and presses OK, so no case waits on a person.
# The shim's debug line is read from Wine's log (debug-output channels on): for a refused profile
# exactly one line, sent before the box, whose reason is word for word the "refused:" line of
# MorvaneCheck.exe run over the same file; for a usable profile none, and the checker accepts.
# Then the encoding table (profiles saved as UTF-8 or UTF-16 with a byte order mark) through the
# shim and the checker, and raw-mode guns that are not plugged in (a line each, and the checker's
# device report).
# Argument: the target build folder.
set -uo pipefail
source "$(dirname "$0")/lib/testbed.sh"
tb_init "$1" startup
tb_start_x

probe=$TB_BUILD/tests/e2e/programs/startup_probe.exe
checker=$TB_DIST/MorvaneCheck.exe
failure_box='text=Morvane installation failed. buttons=OK icons=0'
# Players see the line with WINEDEBUG=+debugstr (Wine 8's channel for OutputDebugStringA; newer
# Wine traces it on "seh", which players are told to add): the test reads it the same way.
export TB_WINEDEBUG=+debugstr,warn+seh
[ -f "$checker" ] || tb_fail "no $checker (build the target first)"

# A complete two-player profile; each case below derives its file from it with sed.
complete=$TB_WORK/complete.ini
printf '%s\r\n' \
    '[General]' 'UseConfig=Probe' 'MultiGun=switch' 'Player1Device=' 'Player2Device=' \
    '[Probe]' 'WindowClass=LumtraxProbe' 'WindowTitle=Lumtrax Probe' \
    'ScaleWidth=0x280' 'ScaleHeight=480' 'NumPlayers=2' \
    'Player1Trigger=0x2C' 'Player1Reload=0x2D' 'Player2Trigger=0x2E' 'Player2Reload=0x2F' >"$complete"

# run_case NAME SED_SCRIPT|-|@FILE : a fresh game folder whose Morvane.ini is the complete profile
# edited by SED_SCRIPT ("-": no Morvane.ini at all; "@FILE": a copy of FILE); runs the probe;
# leaves its output in $out.
run_case() {
    local name=$1 edit=$2 dir
    dir=$(tb_game_dir "$name" "$probe")
    case $edit in
        -) ;;
        @*) cp "${edit#@}" "$dir/Morvane.ini" ;;
        *) sed -e "$edit" "$complete" >"$dir/Morvane.ini" ;;
    esac
    case_dir=$dir
    tb_wine_start 60 "$dir" startup_probe.exe
    tb_wait_exit "$TB_LAST_PID" 60
    local rc=$?
    out=$TB_WORK/$name.out
    tr -d '\r' <"$dir/startup_probe.exe.out" >"$out"
    sed "s/^/[$name] /" "$out" >&2
    tb_check "$name: the probe ran to its end" test "$rc" -eq 0
    tb_check "$name: the game loaded the DINPUT.DLL beside it" \
        grep -qiF "loaded Z:${dir//\//\\}\\DINPUT.DLL" "$out"
    debug=$TB_WORK/$name.debug
    tb_debug_lines "$dir/startup_probe.exe.err" >"$debug"
    sed "s/^/[$name debug] /" "$debug" >&2

    # The checker over the same file, in the same folder, as a player runs it.
    cp "$checker" "$dir/"
    TB_WINEDEBUG=-all tb_wine_start 60 "$dir" MorvaneCheck.exe
    tb_wait_exit "$TB_LAST_PID" 60
    check_status=$?
    check_out=$TB_WORK/$name.check
    tr -d '\r' <"$dir/MorvaneCheck.exe.out" >"$check_out"
    tr -d '\r' <"$dir/MorvaneCheck.exe.err" >>"$check_out"
    sed "s/^/[$name check] /" "$check_out" >&2
}

line() { grep -m1 "^$1" "$out"; }
boxes() { line 'boxes ' | cut -d' ' -f2; }
# The platform's answer passes through unchanged: the shim's result equals the platform's own.
passes_through() {
    local l
    l=$(line "$1 ") || return 1
    [[ $l =~ result=([0-9A-F]+)\ platform=([0-9A-F]+) ]] && [ "${BASH_REMATCH[1]}" = "${BASH_REMATCH[2]}" ]
}

# The shim's lines in the debug log.
shim_lines() { grep '^Morvane: ' "$debug"; }
# Whether the log holds FIRST, then SECOND (whole lines, by their beginnings).
in_order() {
    awk -v a="$1" -v b="$2" 'index($0, a) == 1 && !x { x = NR } index($0, b) == 1 && x && !y { y = NR }
                             END { exit !(x && y) }' "$debug"
}
# The checker refuses with the reason of the shim's line (the line may add the file's path).
checker_agrees() {
    local reason
    reason=$(sed -n '1s/^refused: //p' "$check_out")
    [ "$check_status" -eq 1 ] && [ -n "$reason" ] &&
        [[ "$(shim_lines)" == "Morvane: profile refused: $reason"* ]]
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
    tb_check "$name: one debug line from the shim, saying why" \
        test "$(shim_lines | grep -c '^Morvane: profile refused: ')" -eq 1 -a "$(shim_lines | wc -l)" -eq 1
    tb_check "$name: the line comes in the first call, before the box" \
        eval "in_order 'probe: call 1' 'Morvane: profile refused: ' &&
              in_order 'Morvane: profile refused: ' 'probe: box shown'"
}

expect_in_force() {
    local name=$1
    tb_check "$name: no box" test "$(boxes)" = 0
    tb_check "$name: the profile is in force (the DirectInput object is a proxy)" \
        test "$(line call1)" = "call1 result=00000000 object=proxy"
    tb_check "$name: later calls pass the platform's answers through" \
        eval 'passes_through call2 && passes_through call3'
    tb_check "$name: no debug line from the shim" test -z "$(shim_lines)"
    tb_check "$name: the checker accepts the profile" \
        eval '[ "$check_status" -eq 0 ] && grep -qx "accepted: \[Probe\]" "$check_out"'
}

run_case no_profile -
expect_refused no_profile
tb_check "no_profile: the line names the missing file" \
    eval '[[ "$(shim_lines)" == "Morvane: profile refused: there is no file Z:"*"\\Morvane.ini" ]]'
tb_check "no_profile: the checker cannot read the file" \
    eval '[ "$check_status" -eq 2 ] && grep -q "Morvane.ini: there is no such file" "$check_out"'

run_case complete_profile ''
expect_in_force complete_profile

# The players' sample (the release zip's): no game chosen. Refused, and the line says what to do.
run_case no_game_chosen 's/^UseConfig=Probe/UseConfig=/'
expect_refused no_game_chosen
tb_check "no_game_chosen: the line says that no game is chosen and how to choose one" \
    eval '[[ "$(shim_lines)" == "Morvane: profile refused: [General] UseConfig is empty: no game is chosen (run MorvaneConfig.exe"*"or set UseConfig to the name of the game'"'"'s section)"* ]]'
tb_check "no_game_chosen: the checker gives the shim's reason" checker_agrees

run_case section_missing 's/^UseConfig=Probe/UseConfig=Elsewhere/'
expect_refused section_missing
tb_check "section_missing: the line names the key and the value found" \
    eval '[[ "$(shim_lines)" == "Morvane: profile refused: [General] UseConfig is \"Elsewhere\""* ]]'
tb_check "section_missing: the checker gives the shim's reason" checker_agrees

run_case scale_width_abc 's/^ScaleWidth=.*/ScaleWidth=abc/'
expect_refused scale_width_abc
tb_check "scale_width_abc: the line names the key and the value found" \
    eval '[[ "$(shim_lines)" == "Morvane: profile refused: [Probe] ScaleWidth is \"abc\""* ]]'
tb_check "scale_width_abc: the checker gives the shim's reason" checker_agrees

run_case two_players_without_player2_trigger '/^Player2Trigger=/d'
expect_refused two_players_without_player2_trigger
tb_check "two_players_without_player2_trigger: the line names the key and the value found" \
    eval '[[ "$(shim_lines)" == "Morvane: profile refused: [Probe] has no Player2Trigger"* ]]'
tb_check "two_players_without_player2_trigger: the checker gives the shim's reason" checker_agrees

run_case one_player_without_player2_trigger 's/^NumPlayers=2/NumPlayers=1/; /^Player2Trigger=/d'
expect_in_force one_player_without_player2_trigger

# The encoding table: one profile per encoding that the platform's reader tells by its byte order
# mark, with the verdict the shim gives here. The shim and MorvaneCheck.exe must give it; the
# host's checker test holds morvane-check to the same table.
encodings=$TB_SOURCE/tests/checker/encodings
while read -r file verdict <&3; do
    case $file in '' | '#'*) continue ;; esac
    name=encoding_${file%.ini}
    run_case "$name" "@$encodings/$file"
    if [[ $verdict == accepted:* ]]; then
        expect_in_force "$name"
    else
        expect_refused "$name"
        tb_check "$name: the shim's reason is the table's" \
            eval '[[ "$(shim_lines)" == "Morvane: profile refused: ${verdict#refused: }"* ]]'
        tb_check "$name: the checker gives the shim's reason" checker_agrees
    fi
    tb_check "$name: the checker's verdict is the table's ($verdict)" \
        test "$(head -n1 "$check_out")" = "$verdict"
done 3<"$encodings/verdicts.txt"

# Raw mode with guns that are not plugged in: the profile stays in force (stored profiles rely on
# it), and each such gun is named in a debug line, with the mouse of the same model where one is
# present. Wine has one Raw Input mouse; player 1's saved name is of its model (another
# instance), player 2's of none.
same_model='\\?\HID#VID_845E&PID_0001#9&dead&0&0#{378de44c-56ef-11d1-bc8c-00a0c91405dd}'
other_model='\\?\HID#VID_1234&PID_5678#9&beef&0&0#{378de44c-56ef-11d1-bc8c-00a0c91405dd}'
missing=$TB_WORK/missing_guns.ini
{
    printf '%s\r\n' '[General]' 'UseConfig=Probe' 'MultiGun=raw' "Player1Device=$same_model" \
        "Player2Device=$other_model"
    sed -n '/^\[Probe\]/,$p' "$complete"
} >"$missing"
run_case missing_guns "@$missing"
tb_check "missing_guns: no box" test "$(boxes)" = 0
tb_check "missing_guns: the profile is in force" test "$(line call1)" = "call1 result=00000000 object=proxy"
tb_check "missing_guns: one debug line per missing gun, and no other" \
    test "$(shim_lines | wc -l)" -eq 2
# Wine's log cuts a debug string after about 300 characters: the line puts the saved name and the
# model of the other device first, and the checks compare what the log holds.
tb_check "missing_guns: player 1's line names the saved device and Wine's mouse of its model" \
    eval '[[ "$(shim_lines | grep "player 1")" == "Morvane: player 1'"'"'s gun gets no input: its device is not present (Player1Device=\"$same_model\"); a mouse of the same model is (choose it for player 1 in MorvaneConfig.exe): \"\\\\?\\HID#VID_845E&PID_0001#"* ]]'
tb_check "missing_guns: player 2's line says no mouse of its model is present" \
    eval '[[ "$(shim_lines | grep "player 2")" == "Morvane: player 2'"'"'s gun gets no input: its device is not present (Player2Device=\"$other_model\"), nor any mouse of the same model"* ]]'
tb_check "missing_guns: the checker accepts and lists Wine's mouse as MorvaneConfig shows it" \
    eval '[ "$check_status" -eq 0 ] && grep -qx "accepted: \[Probe\]" "$check_out" &&
          grep -qx "devices: 1 Raw Input mouse present" "$check_out" &&
          grep -qx "      MorvaneConfig shows \"Wine HID device\"" "$check_out"'
tb_check "missing_guns: the checker's report names both missing guns as the shim does" \
    eval 'for p in 1 2; do
              said=$(shim_lines | grep "player $p" | sed "s/^Morvane: //")
              [[ "$(grep "^player $p: " "$check_out")" == "player $p: $said"* ]] || exit 1
          done'
# --devices alone, in the same folder: the list, and each player's saved device.
TB_WINEDEBUG=-all tb_wine_start 60 "$case_dir" MorvaneCheck.exe --devices
tb_wait_exit "$TB_LAST_PID" 60
devices_status=$?
devices_out=$TB_WORK/missing_guns.devices
tr -d '\r' <"$case_dir/MorvaneCheck.exe.out" >"$devices_out"
sed "s/^/[missing_guns --devices] /" "$devices_out" >&2
tb_check "MorvaneCheck.exe --devices lists the mouse and names the missing guns" \
    eval '[ "$devices_status" -eq 0 ] && grep -qx "devices: 1 Raw Input mouse present" "$devices_out" &&
          grep -q "^player 1: player 1'"'"'s gun gets no input: .*; a mouse of the same model is .*HID#VID_845E&PID_0001#" "$devices_out" &&
          grep -q "^player 2: player 2'"'"'s gun gets no input: " "$devices_out"'

# The gun saved as the mouse that is present: found, so no line.
present=$(grep -m1 '^  "' "$devices_out" | sed 's/^  "//; s/"$//')
tb_check "MorvaneCheck.exe --devices names the mouse present" test -n "$present"
{
    printf '%s\r\n' '[General]' 'UseConfig=Probe' 'MultiGun=raw' "Player1Device=$present" \
        'Player2Device='
    sed -n '/^\[Probe\]/,$p' "$complete"
} >"$missing"
run_case present_gun "@$missing"
tb_check "present_gun: in force, and no debug line" \
    eval '[ "$(line call1)" = "call1 result=00000000 object=proxy" ] && [ -z "$(shim_lines)" ]'
tb_check "present_gun: the checker says the gun is present" \
    grep -qF "player 1: \"$present\" is present (MorvaneConfig shows \"Wine HID device\")" "$check_out"

tb_finish
