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
gal_launch "$play" --seconds 90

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
shoot() { # BUTTON
    local point
    point=$(standing_target)
    # shellcheck disable=SC2086
    gal_click $point "$1" 120
    sleep 0.35
}

tb_key Return 150              # player 1's start, remapped by the profile to the game's "1"
tb_key 2 150                   # player 2's start, the game's own key
for _ in 1 2 3 4 5 6; do shoot 1; done
gal_click 320 240 3 150        # reload, gun 1
sleep 0.5
for _ in 1 2 3; do shoot 2; done
gal_click 320 240 8 150        # reload, gun 2
sleep 0.5
tb_screenshot "$TB_WORK/gallery-play.png"
# Extra actions of gun 1: trigger with reload held (grenade), then two quick reloads (bomb).
tb_move $((GAL_OX + 320)) $((GAL_OY + 240))
tb_button_down 3
sleep 0.2
shoot 1
tb_button_up 3
sleep 0.5
gal_click 320 240 3 150
sleep 0.6
timeout 10 xdotool mousedown 3 sleep 0.12 mouseup 3 sleep 0.1 mousedown 3 sleep 0.15 mouseup 3
sleep 0.5
# F12 switches the gun layer off: this click is an ordinary mouse click for the game.
tb_key F12 150
sleep 0.3
gal_click 100 100 1 150
sleep 0.3
tb_key F12 150
sleep 0.3
for _ in 1 2 3; do shoot 1; done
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
echo "  shots fired in all: $shots; the last ones:"
grep '^fire ' "$log" | tail -n 3 | sed 's/^/    /'
echo "  clicks that reached the game's own window procedure (layer off): $(grep -c '^wndproc WM_LBUTTONDOWN' "$log" || true)"
echo "  log: build/demo/gallery.log; screenshots: build/demo/gallery-play.png, build/demo/gallery-end.png"
if [ "$shots" -eq 0 ]; then
    echo "No shot reached the game: the light-gun layer was not in force (see build/demo/gallery.log)." >&2
    exit 1
fi
