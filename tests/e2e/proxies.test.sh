#!/usr/bin/env bash
# The shim beside a program that uses DirectInput as an old game does, with Wine's own DirectInput
# behind it. With a game profile in force, the DirectInput objects, the system keyboard and the
# system mouse that the program creates are the shim's proxies and every call still works; without
# one, the shim shows its failure message once and every object is Wine's own.
# Argument: the target build folder.
set -uo pipefail
source "$(dirname "$0")/lib/testbed.sh"
tb_init "$1" proxies
tb_start_x

probe=$TB_BUILD/tests/e2e/programs/dinput_probe.exe
profile=$TB_WORK/Morvane.ini
printf '%s\r\n' \
    '[General]' 'UseConfig=Probe' 'MultiGun=switch' '' \
    '[Probe]' 'WindowClass=LumtraxProbe' 'WindowTitle=Lumtrax Probe' \
    'ScaleWidth=640' 'ScaleHeight=480' 'NumPlayers=1' 'Player1Trigger=0x39' >"$profile"

# run_probe FOLDER MODE: runs the probe there; prints its output; returns its exit code.
run_probe() {
    local dir=$1 mode=$2 rc
    tb_wine_start 90 "$dir" dinput_probe.exe "$mode"
    tb_wait_exit "$TB_LAST_PID" 90
    rc=$?
    tr -d '\r' <"$dir/dinput_probe.exe.out" | sed "s/^/[$mode] /" >&2
    return "$rc"
}

has_line() { grep -qxF -- "$2" < <(tr -d '\r' <"$1"); }
count_lines() { tr -d '\r' <"$1" | grep -cF -- "$2"; }

with=$(tb_game_dir with_profile "$probe" "$profile")
run_probe "$with" proxies
tb_check "with a profile: every step passes, objects are proxies" test $? -eq 0
tb_check "with a profile: the probe finished" has_line "$with/dinput_probe.exe.out" "RESULT pass"
tb_check "with a profile: no failure message" test "$(count_lines "$with/dinput_probe.exe.out" "seen message")" -eq 0

without=$(tb_game_dir without_profile "$probe")
run_probe "$without" real
tb_check "without a profile: every step passes, objects are Wine's own" test $? -eq 0
tb_check "without a profile: the probe finished" has_line "$without/dinput_probe.exe.out" "RESULT pass"
tb_check "without a profile: the failure message shows once" \
    test "$(count_lines "$without/dinput_probe.exe.out" "seen message Morvane installation failed.")" -eq 1

tb_finish
