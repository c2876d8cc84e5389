#!/usr/bin/env bash
# A game that loads DINPUT.DLL with LoadLibrary and frees it while its window, subclassed by the
# shim, lives on: the library stays in memory, so the window's messages still go through the hook
# to the game's own procedure and the program ends normally instead of crashing at the next one.
# Argument: the target build folder.
set -uo pipefail
source "$(dirname "$0")/lib/testbed.sh"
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
tb_finish
