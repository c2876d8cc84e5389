#!/usr/bin/env bash
# A gun read from its Linux input device (a virtual USB gun, as in gun_linux.test.sh) in a game
# that restarts its input thread (tests/e2e/programs/poll_threads): its first input thread polls
# the keyboard and reads the gun, then ends with a read of the gun in flight, and a second thread
# polls on. Wine completes a read through the thread that issued it; where that thread has ended,
# the read would stay in flight for good unless Wine hands its completion to another thread. The
# shim drops such a read and opens the gun again; either way the second thread's polls see the gun
# within moments, and no line says that the gun went away. Which of the two happened is logged.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/guns.sh"

tb_init "$1" gun_threads
why=$(gun_setup 2>&1) || tb_fail "virtual guns cannot be made here: $why"
tb_start_x
# The shim's lines, as players see them (startup.test.sh says why both channels).
export TB_WINEDEBUG=+debugstr,warn+seh

probe=$TB_BUILD/tests/e2e/programs/poll_threads.exe
key=39
gun_start one --serial LTG0001 --range 0:4095
profile=$TB_WORK/Morvane.ini
# The profile names a window that the game does not make: the gun is read at the polls only.
printf '%s\r\n' \
    '[General]' 'UseConfig=Threads' 'MultiGun=raw' "Player1Device=${GUN_EVENT[one]}" '' \
    '[Threads]' 'WindowClass=LumtraxNoSuchWindow' 'WindowTitle=Lumtrax No Such Window' \
    'ScaleWidth=640' 'ScaleHeight=480' 'NumPlayers=1' "Player1Trigger=0x$key" >"$profile"
dir=$(tb_game_dir game "$probe" "$profile")
tb_wine_start 120 "$dir" poll_threads.exe "$key"
game=$TB_LAST_PID
out=$dir/poll_threads.exe.out

# count REGEX: the lines of the game's output that match REGEX (carriage returns aside).
count() { tr -d '\r' <"$out" | grep -cE -- "$1"; }
seen() { [ "$(count "$1")" -gt 0 ]; }
# await REGEX SECS [N]: wait until more than N lines (default 0) match REGEX.
# The output is followed as the game writes it: no program is started while waiting.
await() {
    local regex=$1 more=${3:-0} deadline=$((SECONDS + $(tb_seconds "$2"))) seen=0
    tb_follow "$out" 1 "$game"
    while tb_follow_line "$deadline"; do
        [[ $TB_LINE =~ $regex ]] && seen=$((seen + 1))
        if [ "$seen" -gt "$more" ]; then tb_unfollow; return 0; fi
    done
    tb_unfollow
    return 1
}
# pull THREAD SECS: press and release the gun's trigger, each time until the game's THREAD has
# seen it (SECS at most).
pull() {
    local thread=$1 bound=$2 downs ups
    downs=$(count "^$thread key 0x$key down$")
    ups=$(count "^$thread key 0x$key up$")
    gun_send one "down 1" || tb_fail "the gun refused a press"
    await "^$thread key 0x$key down$" "$bound" "$downs"
    gun_send one "up 1" || tb_fail "the gun refused a release"
    await "^$thread key 0x$key up$" "$bound" "$ups"
}

await '^polling first$' 60 || tb_fail "the game did not start polling: $(tr -d '\r' <"$out" | tail -3)"
pull first 10
tb_check "the first input thread's polls read the gun" seen "^first key 0x$key up$"

# The first thread ends with a read in flight, issued at its last poll that took one. The gun says
# when its last reader closes it: whether the shim dropped that read (or Wine completed it through
# another thread) is logged.
closed() { grep -c '^device closed$' "$TB_WORK/gun.one.out"; }
closed_before=$(closed)
touch "$dir/next"
await '^polling second$' 30 || tb_fail "the second thread did not start: $(tr -d '\r' <"$out" | tail -3)"
tb_check "the first thread has ended" seen '^ended first$'
# The gun is dropped a quarter of a second after its read went out (a few polls later at the
# most) and opened again a quarter of a second after that: ten seconds is far beyond, even under
# emulation. A press made before it is opened again is not seen (the records queued for the handle
# that was closed are gone with it), so the trigger is pulled again until one is.
deadline=$((SECONDS + $(tb_seconds 10)))
until seen "^second key 0x$key down$" || ((SECONDS >= deadline)); do
    gun_send one "down 1" || tb_fail "the gun refused a press"
    await "^second key 0x$key down$" 1
    gun_send one "up 1" || tb_fail "the gun refused a release"
done
tb_log "the second thread saw the first pull $((SECONDS - deadline + $(tb_seconds 10))) s after the first thread ended"
tb_check "after the first thread ended, the second thread's polls see the gun's pull" seen "^second key 0x$key down$"
await "^second key 0x$key up$" 10
tb_check "... and its release" seen "^second key 0x$key up$"
pull second 10
tb_check "... and the next pull too" test "$(count "^second key 0x$key down$")" -eq 2
if (($(closed) > closed_before)); then
    tb_log "the shim closed the gun and opened it again after the first thread ended: the read in flight was dropped"
else
    tb_log "the gun stayed open after the first thread ended: Wine completed its read through another thread"
fi

touch "$dir/stop"
tb_wait_exit "$game" 30
rc=$?
tr -d '\r' <"$out" | sed 's/^/[game] /' >&2
tb_check "the game ended normally (exit code $rc)" test "$rc" -eq 0

# The shim's lines: the gun never went away for the player, so none says it did.
debug=$TB_WORK/debug.txt
python3 - "$dir/poll_threads.exe.err" >"$debug" <<'PY'
import re, sys
for line in open(sys.argv[1], encoding="latin-1"):
    m = re.search(r':OutputDebugStringA "((?:[^"\\]|\\.)*)"', line)
    if m:
        print(m.group(1).encode("latin-1").decode("unicode_escape").rstrip("\n"))
PY
sed 's/^/[debug] /' "$debug" >&2
tb_check "no line says that the gun went away or cannot be read" \
    eval "! grep -qE \"^Morvane: player 1's gun .* (is gone|cannot be read)\" \"$debug\""
tb_finish
