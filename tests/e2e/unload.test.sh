#!/usr/bin/env bash
# A game that loads DINPUT.DLL with LoadLibrary and frees it while its window, subclassed by the
# shim, lives on: the library stays in memory, so the window's messages still go through the hook
# to the game's own procedure and the program ends normally instead of crashing at the next one.
# Then a game whose profile names a gun read from its Linux input device (a virtual USB gun, as in
# gun_linux.test.sh) and a window that it never makes: it polls, so that a read of the gun is in
# flight, frees the library before any window was hooked, and the gun reports while it is freed.
# The library stays in memory, so the read completes into it and not into unmapped memory (a
# crash) or into a copy loaded there later; loaded again, it is the same copy, and the gun's pull
# reaches the game once. Argument: the target build folder.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/guns.sh"
tb_init "$1" unload
tb_start_x

probe=$TB_BUILD/tests/e2e/programs/unload_probe.exe
profile=$TB_WORK/Morvane.ini
printf '%s\r\n' \
    '[General]' 'UseConfig=Unload' 'MultiGun=switch' '' \
    '[Unload]' 'WindowClass=LumtraxUnload' 'WindowTitle=Lumtrax Unload' \
    'ScaleWidth=640' 'ScaleHeight=480' 'NumPlayers=1' 'Player1Trigger=0x39' >"$profile"

dir=$(tb_game_dir game "$probe" "$profile")
tb_wine_start 60 "$dir" unload_probe.exe
tb_wait_exit "$TB_LAST_PID" 60
rc=$?
out=$TB_WORK/unload_probe.out
tr -d '\r' <"$dir/unload_probe.exe.out" >"$out"
sed 's/^/[probe] /' "$out" >&2

has_line() { grep -qxE -- "$1" "$out"; }
tb_check "the shim hooked the window" has_line 'hooked yes'
tb_check "the game freed the library" has_line 'freed [1-9][0-9]*'
tb_check "the hook's code is still mapped after FreeLibrary" has_line 'mapped yes'
tb_check "the window's messages still reach the game's procedure" \
    has_line 'pumped sent=5 dispatched=[1-9][0-9]* seen=5'
tb_check "the window was destroyed through the hook" has_line 'destroyed'
tb_check "the program ended normally (exit code $rc)" test "$rc" -eq 0

# The gun read from its Linux input device, no window hooked.
why=$(gun_setup 2>&1) || tb_fail "virtual guns cannot be made here: $why"
gun_start one --serial LTG0001 --range 0:4095
key=39
linux_profile=$TB_WORK/Morvane-linux.ini
printf '%s\r\n' \
    '[General]' 'UseConfig=Unload' 'MultiGun=raw' "Player1Device=${GUN_EVENT[one]}" '' \
    '[Unload]' 'WindowClass=LumtraxNoSuchWindow' 'WindowTitle=Lumtrax No Such Window' \
    'ScaleWidth=640' 'ScaleHeight=480' 'NumPlayers=1' "Player1Trigger=0x$key" >"$linux_profile"
dir=$(tb_game_dir linux "$probe" "$linux_profile")
tb_wine_start 90 "$dir" unload_probe.exe linux "$key"
probe_pid=$TB_LAST_PID
tb_wait_file "$dir/unload_probe.exe.out" '^(waiting|no )' 60 >/dev/null ||
    tb_fail "the probe did not free the library: $(tr -d '\r' <"$dir/unload_probe.exe.out" | tail -3)"
# The gun reports while the library is freed: the read in flight completes now. Then the game goes
# on, a moment later (the completion is delivered to its thread as soon as it comes).
gun_send one "move 2000 2000" && gun_send one "down 1" || tb_fail "the gun refused a pull"
sleep 1
touch "$dir/go"
tb_wait_exit "$probe_pid" 60
rc=$?
gun_send one "up 1"
out=$TB_WORK/unload_probe.linux.out
tr -d '\r' <"$dir/unload_probe.exe.out" >"$out"
sed 's/^/[probe linux] /' "$out" >&2
tb_check "linux gun: the game polled with a read of the gun in flight" has_line 'polled [1-9][0-9]*'
tb_check "linux gun: the shim hooked no window" has_line 'hooked no'
tb_check "linux gun: the game freed the library" has_line 'freed [1-9][0-9]*'
tb_check "linux gun: the library is still mapped after FreeLibrary (a read of the gun writes into it)" \
    has_line 'mapped yes'
tb_check "linux gun: loaded again, it is the same copy (no other copy for the read to land in)" \
    has_line 'reloaded same'
tb_check "linux gun: the pull made while the library was freed reaches the game" has_line "key 0x$key down"
tb_check "linux gun: the program ended normally (exit code $rc)" test "$rc" -eq 0
tb_finish
