#!/usr/bin/env bash
# The layer around the gun, with real X events: F12 switches it off and on and never reaches the
# game; with the layer off the clicks reach the game's own window procedure; presses on the frame
# (posted by the game to itself on F9) never do; the mouse the game reads is blanked while the
# layer is on; the game's exclusive mouse becomes non-exclusive and the cursor is hidden.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/gallery.sh"

tb_init "$1" gun_layer
tb_start_x
gal_ini "$TB_WORK/Morvane.ini"
gal_start game "$TB_WORK/Morvane.ini" --nonclient-key

polls_with_mouse() { grep '^poll n=' <<<"$1" | grep -vc 'mouse=0,0,0,00000000 .* mdata=0 '; }
polls_with_button() { grep '^poll n=' <<<"$1" | grep -vc 'mouse=[^ ]*,00000000 '; }
polls_with_records() { grep '^poll n=' <<<"$1" | grep -vc ' mdata=0 '; }
all_log() { tr -d '\r' <"$GAL_LOG"; }
# A poll whose mouse state reads the left button down.
left_down_poll='^poll n=.* mouse=[^ ]*,80[0-9a-f]{6} '

# Cooperative level and cursor: the game asks for exclusive + foreground; the mouse is acquired,
# the cursor count is one lower, and the pointer is not held in the window (exclusive mode would
# pin it to the window's centre).
log=$(all_log)
tb_check "the game asked for exclusive access and got an answer of success" \
    gal_has "$log" '^mouse cooperation flags=0x5 hr=0x00000000'
tb_check "the mouse is acquired" gal_has "$log" '^mouse acquire hr=0x00000000'
tb_check "the cursor count went from 0 to -1" gal_has "$log" '^cursor before=0 after=-1 '
target_x=$((GAL_OX + 100)) target_y=$((GAL_OY + 80))
tb_move "$target_x" "$target_y"
gal_wait_polls 10
tb_check "the pointer stays where it was moved ($target_x,$target_y): no exclusive hold" \
    test "$(gal_field "$(gal_poll_line "$(gal_poll)")" cursor)" = "$target_x,$target_y"

# Layer on: moves and the right button are hidden from the game's mouse, state and buffer alike.
mark=$(gal_poll)
for step in 1 2 3 4 5; do
    tb_move $((GAL_OX + 100 + step * 40)) $((GAL_OY + 100 + step * 20))
    sleep 0.05
done
gal_pull 320 260 3 "^keydown code=$GAL_P1_RELOAD "
gal_wait_polls 10
log=$(gal_since "$mark")
tb_check "layer on: every poll reads a still mouse with no buttons and no buffered data" \
    test "$(polls_with_mouse "$log")" = 0

# F12: the layer goes off; the game never sees the key.
sleep 0.6
mark=$(gal_poll)
gal_press F12 "$GAL_F12_DOWN"
gal_wait_polls 10
sleep 0.3
gal_pull 200 100 1 "$left_down_poll"
for step in 1 2 3; do
    tb_move $((GAL_OX + 300 + step * 30)) $((GAL_OY + 200))
    sleep 0.05
done
gal_wait_polls 10
log=$(gal_since "$mark")
tb_check "layer off: the click reaches the game's window procedure" gal_has "$log" '^wndproc WM_LBUTTONDOWN '
tb_check "layer off: no trigger key" gal_lacks "$log" "^keydown code=$GAL_P1_FIRE "
tb_check "layer off: the game's mouse reads the real movement" test "$(polls_with_mouse "$log")" -gt 0
# The control of the blanking checks above: Wine's mouse does report the button and buffered
# records, so a blank mouse with the layer on is the shim's doing.
tb_check "layer off: some poll reads the button down" test "$(polls_with_button "$log")" -gt 0
tb_check "layer off: some poll reads buffered records" test "$(polls_with_records "$log")" -gt 0

# Presses on the frame, layer off: dispatched, but the game's window procedure never sees them.
sleep 0.3
mark=$(gal_poll)
gal_press F9 '^posted nonclient '
gal_wait_polls 10
gal_wait_line "$mark" '^dispatch WM_NCXBUTTONDOWN '
log=$(gal_since "$mark")
tb_check "layer off: the frame presses were posted and dispatched" gal_has "$log" '^dispatch WM_NCXBUTTONDOWN '
tb_check "layer off: none reached the game's window procedure" gal_lacks "$log" '^wndproc WM_NC'

# F12 again: the layer is back; a click is a trigger again, and the frame presses still go nowhere.
sleep 0.3
mark=$(gal_poll)
gal_press F12 "$GAL_F12_DOWN"
gal_wait_polls 10
sleep 0.3
gal_pull 240 120 1 "^keydown code=$GAL_P1_FIRE "
gal_wait_polls 10
gal_press F9 '^posted nonclient '
gal_wait_polls 10
gal_wait_line "$mark" '^dispatch WM_NCXBUTTONDOWN '
log=$(gal_since "$mark")
tb_check "layer on again: the click gives the trigger key" gal_has "$log" "^keydown code=$GAL_P1_FIRE "
tb_check "layer on again: aim $(gal_expect_aim 240 120)" gal_has "$log" "^fire p=1 .* aim=$(gal_expect_aim 240 120) "
tb_check "layer on again: the click is not a mouse message for the game" gal_lacks "$log" '^wndproc WM_LBUTTON'
tb_check "layer on: the frame presses were dispatched" gal_has "$log" '^dispatch WM_NCLBUTTONDOWN '
tb_check "layer on: none reached the game's window procedure" gal_lacks "$log" '^wndproc WM_NC'

log=$(all_log)
tb_check "F12 was pressed twice and the game never saw it down" gal_lacks "$log" "^keydown code=$GAL_F12 "
tb_check "the window did receive F12 as a window message (the key really went in)" \
    gal_has "$log" '^dispatch WM_KEYDOWN .* wparam=0x7b '

tb_screenshot "$TB_WORK/gun_layer.png"
gal_stop
tb_finish
