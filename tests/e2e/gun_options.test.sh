#!/usr/bin/env bash
# Profile options end to end, one gun: Player1HideGunSight parks the sight at the screen point
# 10000,10000 between shots, Player1AutoReload adds the reload key to every trigger pull,
# Player1OffscreenReload makes a pull at the client area's border a reload press, with
# NumPlayers 1 the middle and X buttons are ordinary mouse buttons for the game, and
# CancelMouseMove 0 lets the real movement through while the buttons stay hidden.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/gallery.sh"

tb_init "$1" gun_options
tb_start_x
gal_ini "$TB_WORK/Morvane.ini" NumPlayers=1 Player1HideGunSight=1 Player1AutoReload=1 CancelMouseMove=0 \
    Player1OffscreenReload=1
gal_start game "$TB_WORK/Morvane.ini"

aim_at() { gal_field "$(gal_poll_line "$1")" aim1; }
parked=$(gal_parked_aim)

# Idle: the sight is parked at every poll.
mark=$(gal_poll)
gal_wait_polls 10
log=$(gal_since "$mark")
tb_check "idle: every poll finds the sight parked at $parked" \
    test "$(grep '^poll n=' <<<"$log" | grep -vc " aim1=$parked ")" = 0

# A shot: aimed at the poll that shows the trigger, still aimed at the poll that releases it (the
# game reads the release where it shot), parked again at the poll after.
mark=$(gal_poll)
gal_pull 200 100 1 "^keydown code=$GAL_P1_FIRE "
gal_wait_line "$mark" "^keyup code=$GAL_P1_FIRE "
gal_wait_polls 3
log=$(gal_since "$mark")
down=$(gal_first_poll "$log" "^keydown code=$GAL_P1_FIRE ")
up=$(gal_first_poll "$log" "^keyup code=$GAL_P1_FIRE ")
shot=$(gal_expect_aim 200 100)
tb_check "hide sight: aimed at $shot when the trigger shows (poll ${down:-?})" test "$(aim_at "${down:-0}")" = "$shot"
tb_check "hide sight: the game fires at $shot" gal_has "$log" "^fire p=1 .* aim=$shot "
tb_check "hide sight: still aimed at the release (poll ${up:-?})" test "$(aim_at "${up:-0}")" = "$shot"
tb_check "hide sight: parked again at the poll after the release" test "$(aim_at $((${up:-0} + 1)))" = "$parked"

# Automatic reload: the reload key goes down and up with the trigger key, in the same polls.
tb_check "auto reload: reload key down at the trigger's poll" gal_has "$log" "^keydown code=$GAL_P1_RELOAD poll=$down$"
tb_check "auto reload: reload key up at the trigger's release" gal_has "$log" "^keyup code=$GAL_P1_RELOAD poll=$up$"
tb_check "auto reload: the game reloads in the poll it fires" gal_has "$log" "^reload p=1 poll=$down$"

# Off-screen reload: a pull at the client area's last column is a reload press held until the
# trigger is let go: the reload key, no trigger key, no shot, and the hidden sight stays parked
# (no aim written for it).
sleep 0.6
mark=$(gal_poll)
gal_pull 639 240 1 "^keydown code=$GAL_P1_RELOAD "
gal_wait_line "$mark" "^keyup code=$GAL_P1_RELOAD "
gal_wait_polls 3
log=$(gal_since "$mark")
down=$(gal_first_poll "$log" "^keydown code=$GAL_P1_RELOAD ")
up=$(gal_first_poll "$log" "^keyup code=$GAL_P1_RELOAD ")
tb_check "off-screen reload: a pull at the border presses the reload key (poll ${down:-?})" test -n "$down"
tb_check "off-screen reload: held until the trigger is let go (up at poll ${up:-?})" \
    test -n "$up" -a "${up:-0}" -gt "$((${down:-0} + 1))"
tb_check "off-screen reload: the game reloads" gal_has "$log" "^reload p=1 "
tb_check "off-screen reload: no trigger key and no shot" gal_lacks "$log" "^keydown code=$GAL_P1_FIRE |^fire p=1 "
tb_check "off-screen reload: the sight stays parked" test "$(aim_at "${down:-0}")" = "$parked"
tb_check "off-screen reload: no mouse message reaches the game" gal_lacks "$log" '^wndproc WM_LBUTTON'

# One column in, the same pull is a shot.
sleep 0.6
mark=$(gal_poll)
gal_pull 638 240 1 "^keydown code=$GAL_P1_FIRE "
gal_wait_line "$mark" "^keyup code=$GAL_P1_FIRE "
log=$(gal_since "$mark")
tb_check "off-screen reload: one column in, the pull fires at $(gal_expect_aim 638 240)" \
    gal_has "$log" "^fire p=1 .* aim=$(gal_expect_aim 638 240) "

# NumPlayers 1: middle and X buttons reach the game as mouse messages; no player 2 keys.
sleep 0.6
mark=$(gal_poll)
gal_pull 400 300 2 '^wndproc WM_MBUTTONDOWN '
gal_pull 400 300 8 '^wndproc WM_XBUTTONDOWN '
gal_wait_line "$mark" '^wndproc WM_XBUTTONDOWN '
gal_wait_polls 10
log=$(gal_since "$mark")
tb_check "one player: the middle button reaches the game's window procedure" gal_has "$log" '^wndproc WM_MBUTTONDOWN '
tb_check "one player: the X button reaches the game's window procedure" gal_has "$log" '^wndproc WM_XBUTTONDOWN '
tb_check "one player: no player 2 keys" gal_lacks "$log" "^keydown code=($GAL_P2_FIRE|$GAL_P2_RELOAD) "
tb_check "one player: no shot for player 2" gal_lacks "$log" '^fire p=2 '

# CancelMouseMove 0, CancelMouseButtons 1: movement comes through, buttons and the buffer do not.
sleep 0.6
mark=$(gal_poll)
for step in 1 2 3 4; do
    tb_move $((GAL_OX + 100 + step * 40)) $((GAL_OY + 100 + step * 25))
    sleep 0.05
done
tb_move $((GAL_OX + 320)) $((GAL_OY + 240))
gal_wait_line "$mark" '^poll n=.* mouse=(-?[1-9][0-9]*,|-?[0-9]+,-?[1-9])'
tb_button_down 3
gal_wait_polls 10
tb_button_up 3
gal_wait_polls 5
log=$(gal_since "$mark")
polls=$(grep '^poll n=' <<<"$log")
tb_check "movement passes: some poll reads the mouse moving" \
    test "$(grep -vc 'mouse=0,0,0,' <<<"$polls")" -gt 0
tb_check "buttons stay hidden: no poll reads a button down" \
    test "$(grep -c 'mouse=-\?[0-9]*,-\?[0-9]*,-\?[0-9]*,00000000 ' <<<"$polls")" = "$(grep -c . <<<"$polls")"
tb_check "buffered data stays empty" test "$(grep -vc ' mdata=0 ' <<<"$polls")" = 0

tb_screenshot "$TB_WORK/gun_options.png"
gal_stop
tb_finish
