#!/usr/bin/env bash
# Host checks of the test bed's waits, which every end-to-end script relies on: each ends as soon
# as what it waits for is there (a line in a file, a poll of the game, the virtual gun's answer),
# counts only what came after its mark, ends at once when the program it watches has ended, and
# gives up at its limit. None of them needs Wine or X; they run where the end-to-end scripts run.
set -uo pipefail
source "$(dirname "$0")/lib/testbed.sh"
source "$(dirname "$0")/lib/gallery.sh"
source "$(dirname "$0")/lib/guns.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/waits.XXXXXX")
bg=()
trap 'kill "${bg[@]}" "${TB_PIDS[@]}" 2>/dev/null; tb_unfollow; rm -rf "$work"' EXIT
failures=0
check() {
    if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}
# later SECS COMMAND: runs COMMAND in the background after SECS.
later() { local secs=$1; shift; (sleep "$secs"; eval "$*") & bg+=($!); }
ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

started=$(ms); tb_nap 0.3; took=$(($(ms) - started))
check "a nap lasts its time ($took ms for 300)" '[ "$took" -ge 290 ] && [ "$took" -lt 1500 ]'

# A child that has ended is not reaped while the script waits in a read: the waits must see it
# as ended all the same.
(sleep 0.3; exit 3) & child=$!
started=$(ms); tb_wait_exit "$child" 10; rc=$?; took=$(($(ms) - started))
check "tb_wait_exit gives a child's exit code soon after it ended ($took ms, code $rc)" \
    '[ "$rc" = 3 ] && [ "$took" -lt 2000 ]'
sleep 0.2 & child=$!
# Until the child has ended (a zombie, or reaped already), read from /proc here: a fixed nap is
# too short on a loaded machine.
for ((i = 0; i < 100; i++)); do
    { read -r stat <"/proc/$child/stat"; } 2>/dev/null && [[ $stat != *") Z "* ]] || break
    tb_nap 0.2
done
check "tb_running: an ended child that is not reaped yet does not run" '! tb_running "$child"'
check "tb_running: this shell runs" 'tb_running "$$"'

# tb_wait_file: a file that does not exist yet, lines with CR LF, a line written in two parts.
# One writer for both parts: two, each with its own delay, can write in either order on a loaded
# machine.
f=$work/out.txt
later 0.3 "printf 'starting\r\nrea' >>'$f'; sleep 0.3; printf 'dy now\r\nready again\r\n' >>'$f'"
line=$(tb_wait_file "$f" '^ready' 5); rc=$?
check "tb_wait_file finds the first whole matching line, without its CR" \
    '[ "$rc" = 0 ] && [ "$line" = "ready now" ]'
# Limits are stretched on a slow machine (the lab's guest): 1 s is $(tb_seconds 1) s there.
# The deadline is kept in whole seconds ($SECONDS), so giving up may come up to 1 s early.
limit_ms=$(($(tb_seconds 1) * 1000))
started=$(ms); tb_wait_file "$f" '^never' 1 >/dev/null; rc=$?; took=$(($(ms) - started))
check "tb_wait_file gives up at its limit ($took ms for $limit_ms)" \
    '[ "$rc" = 1 ] && [ "$took" -gt $((limit_ms - 1000)) ] && [ "$took" -lt $((limit_ms + 1500)) ]'

# The game's log: polls, and lines between them.
GAL_LOG=$work/gallery.log
printf 'ready\r\n' >"$GAL_LOG"
for n in 1 2 3; do printf 'poll n=%d t=0\r\nkey 0x2c down\r\n' "$n" >>"$GAL_LOG"; done
sleep 30 & GAL_PID=$!; bg+=($GAL_PID)
TB_BUILD=$(cd "${1:-.}" && pwd)
gal_follow
check "gal_poll reads the last poll" '[ "$(gal_poll)" = 3 ]'
later 0.3 "printf 'poll n=4 t=0\r\npoll n=5 t=0\r\n' >>'$GAL_LOG'"
started=$(ms); (gal_wait_polls 2); rc=$?; took=$(($(ms) - started))
check "gal_wait_polls ends once the game has polled that many more times ($took ms)" \
    '[ "$rc" = 0 ] && [ "$took" -lt 3000 ]'
check "gal_await does not count what came before its mark, nor the mark's own poll line" \
    '! gal_await 5 "^(key|poll n=5)" 1'
later 0.3 "printf 'key 0x2d down\r\n' >>'$GAL_LOG'"
check "gal_await finds a line that comes after its mark" 'gal_await 5 "^key 0x2d down$" 5'
check "gal_await counts from a mark the log has not reached yet" \
    '(later 0.3 "printf '"'"'key 0x2e up\r\npoll n=9 t=0\r\nkey 0x2f up\r\n'"'"' >>$GAL_LOG"; gal_await 9 "^key 0x2(e|f) up$" 5) &&
     ! gal_await 9 "^key 0x2e up$" 1'
# A line written in two parts more than a second apart, while a running game is watched.
later 0.3 "printf 'key 0x3' >>'$GAL_LOG'; sleep 1.5; printf '0 up\r\n' >>'$GAL_LOG'"
check "gal_await takes a line written in two parts as one" 'gal_await 9 "^key 0x30 up$" 5'
later 0.3 "kill $GAL_PID"
started=$(ms); gal_await 9 '^never' 20; rc=$?; took=$(($(ms) - started))
check "gal_await ends soon after the game has ended ($took ms, limit 20 s)" '[ "$rc" = 1 ] && [ "$took" -lt 5000 ]'

# The virtual gun's answers: the first answer after the command, not an older one.
TB_WORK=$work
out=$work/gun.1.out
printf 'gun 1 event=/dev/input/event9\nok old\n' >"$out"
exec {gunfd}<>"$work/gun.in" 2>/dev/null || { mkfifo "$work/gun.fifo"; exec {gunfd}<>"$work/gun.fifo"; }
GUN_FD[1]=$gunfd
later 0.3 "printf 'ok move 10 20\n' >>'$out'"
gun_send 1 move 10 20; rc=$?
check "gun_send takes the answer to its command" '[ "$rc" = 0 ] && [ "$GUN_ANSWER" = "ok move 10 20" ]'
later 0.3 "printf 'error no such button\n' >>'$out'"
gun_send 1 press 7 2>/dev/null; rc=$?
check "gun_send says when the gun refused" '[ "$rc" = 1 ] && [ "$GUN_ANSWER" = "error no such button" ]'

[ "$failures" = 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
