#!/usr/bin/env bash
# Plays the demo game from dist/ under Wine on a private X display, with a scripted light gun
# (xdotool's pointer clicks and moves, in switch mode: left/right buttons are gun 1, middle/X
# buttons gun 2); saves the game's log and screenshots under build/demo/ and prints a short
# summary. Needs Wine, Xvfb and xdotool: run-demo.sh calls it here, or in the lab's guest where
# this machine runs no 32-bit programs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# From here on each step checks what it needs; the test bed's trap ends what was started.
set +e
source tests/e2e/lib/testbed.sh
source tests/e2e/lib/gallery.sh
tb_init build/win32 run-demo
tb_start_x
play=$TB_WORK/game
mkdir -p "$play"
cp dist/DINPUT.DLL dist/Morvane.ini dist/Gallery.exe "$play/"
# The game runs until the script has played every action and presses Escape; its own limit is
# only a safety net, far beyond the script's length on a slow machine.
GAL_SECONDS=600 gal_launch "$play" --seconds "$(tb_seconds 500)"

# The gun aims at a standing target from the game's latest "targets" line (field units are half
# the client's pixels); with nothing standing it shoots at the middle.
standing_target() {
    local list
    list=$(tr -d '\r' <"$GAL_LOG" | grep '^targets ' | tail -n1 | sed -E 's/.*standing=//')
    if [ -z "$list" ] || [ "$list" = - ]; then
        echo "320 240"
        return
    fi
    local first=${list%%,*}
    echo "$((${first%%:*} * 2)) $((${first##*:} * 2))"
}
# shoot BUTTON REGEX: the trigger held until the game has logged what it makes (REGEX): a fixed
# hold falls between two polls of a game that a busy machine slows down.
shoot() {
    local point
    point=$(standing_target)
    # shellcheck disable=SC2086
    gal_pull $point "$1" "$2"
}

# act WHAT REGEX COMMAND...: one planned action. It is done, then the game's log must show it
# (a line matching REGEX after it) before the next one starts: a slow machine makes the demo
# slower, never shorter. Each action's outcome goes into the summary.
planned=() missed=0
act() {
    local what=$1 regex=$2 mark
    shift 2
    mark=$(gal_poll)
    "$@"
    if gal_await "$mark" "$regex" 30; then
        planned+=("done    $what")
    else
        planned+=("MISSED  $what")
        missed=$((missed + 1))
    fi
}
# A shot, then the release of the trigger's key, so the next pull is a pull of its own.
shot() { # PLAYER BUTTON
    local key mark
    key=$([ "$1" = 1 ] && echo "$GAL_P1_FIRE" || echo "$GAL_P2_FIRE")
    mark=$(gal_poll)
    act "player $1 shoots" "^fire p=$1 " shoot "$2" "^fire p=$1 "
    gal_wait_line "$mark" "^keyup code=$key "
}

act "player 1 presses start (Enter, remapped to the game's 1)" '^start p=1 ' gal_press Return '^start p=1 '
act "player 2 presses start (the game's own 2)" '^start p=2 ' gal_press 2 '^start p=2 '
for _ in 1 2 3 4 5 6; do shot 1 1; done
act "player 1 reloads" '^reload p=1 ' gal_pull 320 240 3 '^reload p=1 '
for _ in 1 2 3; do shot 2 2; done
act "player 2 reloads" '^reload p=2 ' gal_pull 320 240 8 '^reload p=2 '
tb_screenshot "$TB_WORK/gallery-play.png"
# Extra actions of gun 1: trigger with reload held (grenade), then two quick reloads (bomb).
grenade() {
    tb_move $((GAL_OX + 320)) $((GAL_OY + 240))
    tb_button_down 3
    sleep 0.2
    shoot 1 '^grenade p=1 on '
    tb_button_up 3
}
act "player 1 throws a grenade (trigger with reload held)" '^grenade p=1 on ' grenade
# The grenade ends as this reload's button is released: held until the reload is seen.
act "player 1's next reload ends the grenade" '^grenade p=1 off ' gal_pull 320 240 3 '^reload p=1 '
sleep 0.6
act "player 1 drops a bomb (two quick reloads)" '^bomb p=1 ' \
    timeout 10 xdotool mousedown 3 sleep 0.12 mouseup 3 sleep 0.1 mousedown 3 sleep 0.15 mouseup 3
sleep 0.5
# F12 switches the gun layer off: the next click is an ordinary mouse click for the game.
layer_off_click() {
    gal_press F12 "$GAL_F12_DOWN"
    sleep 0.3
    gal_pull 100 100 1 '^wndproc WM_LBUTTONDOWN '
}
act "F12, then a click with the layer off reaches the game's own window" '^wndproc WM_LBUTTONDOWN ' \
    layer_off_click
gal_press F12 "$GAL_F12_DOWN"
sleep 0.3
act "F12 again: the layer is back and player 1 shoots" '^fire p=1 ' shoot 1 '^fire p=1 '
for _ in 1 2; do shot 1 1; done
sleep 0.5
tb_screenshot "$TB_WORK/gallery-end.png"
gal_stop

out=$root/build/demo
mkdir -p "$out"
tr -d '\r' <"$GAL_LOG" >"$out/gallery.log"
cp "$TB_WORK/gallery-play.png" "$TB_WORK/gallery-end.png" "$out/" 2>/dev/null || true

log=$out/gallery.log
shots=$(grep -c '^fire ' "$log" || true)
echo
echo "Lumtrax demo: Gallery.exe played by a scripted gun under Wine (switch mode, two guns)"
grep '^summary ' "$log" | sed -E 's/^summary p=([0-9]) shots=([0-9]+) hits=([0-9]+) dry=([0-9]+) reloads=([0-9]+) grenades=([0-9]+) bombs=([0-9]+) aim=(.*)/  player \1: \2 shots, \3 hits, \5 reloads, \6 grenades, \7 bombs; aim variables now \8/'
echo "  the script, action by action:"
printf '    %s\n' "${planned[@]}"
echo "  shots fired in all: $shots; the last ones:"
grep '^fire ' "$log" | tail -n 3 | sed 's/^/    /'
echo "  clicks that reached the game's own window procedure (layer off): $(grep -c '^wndproc WM_LBUTTONDOWN' "$log" || true)"
echo "  log: build/demo/gallery.log; screenshots: build/demo/gallery-play.png, build/demo/gallery-end.png"
if [ "$shots" -eq 0 ]; then
    echo "No shot reached the game: the light-gun layer was not in force (see build/demo/gallery.log)." >&2
    exit 1
fi
if [ "$missed" -gt 0 ]; then
    echo "$missed of ${#planned[@]} planned actions did not reach the game (see build/demo/gallery.log)." >&2
    exit 1
fi
if ! grep -q '^quit key ' "$log"; then
    echo "The game ended before the script did (see build/demo/gallery.log)." >&2
    exit 1
fi
