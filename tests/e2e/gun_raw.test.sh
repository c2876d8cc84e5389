#!/usr/bin/env bash
# Raw mode with Wine's one Raw Input mouse as player 1's gun and a device that is not there as
# player 2's: pointer moves update player 1's aim, a left press fires there, a right press reloads,
# player 2 takes nothing from the reports of a device that is not its own, the game's mouse
# is answered without being acquired, and with Player1OffscreenReload a pull with the summed aim at
# the desktop's edge is a reload press. The game's window lies over the desktop's right edge, as a
# full-screen game's does: X gives Wine no event outside Wine's windows.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/gallery.sh"

absent='\\?\HID#VID_0000&PID_0000#0&0000&0&0#{378de44c-56ef-11d1-bc8c-00a0c91405dd}'

# Wine's mouse is relative: the aim it gives counts from where the display's and Wine's pointer
# history leaves it, so this script needs a display and a Wine of its own (in a shared session the
# aim came out 71 dots short on both axes).
tb_init "$1" gun_raw --own-session
tb_start_x
wine_mouse=$(tb_wine_mouse)
[ -n "$wine_mouse" ] || tb_fail "Wine lists no Raw Input mouse"
tb_log "Wine's Raw Input mouse: $wine_mouse"
gal_ini "$TB_WORK/Morvane.ini" General.MultiGun=raw "General.Player1Device=$wine_mouse" \
    "General.Player2Device=$absent" NumPlayers=2 Player1HideGunSight=0 Player2HideGunSight=0 \
    Player1OffscreenReload=1
gal_start game "$TB_WORK/Morvane.ini" --window-left 420

all=$(tr -d '\r' <"$GAL_LOG")
if ! grep -qF "rawmouse handle=0x1 name=$wine_mouse" <<<"$all"; then
    tb_log "Wine's Raw Input mice: $(grep '^rawmouse' <<<"$all")"
    tb_fail "Wine does not report the mouse this test names"
fi
p2_start=$(gal_field "$(gal_poll_line "$(gal_poll)")" aim2)

# Moves: every report of the gun writes player 1's aim. The shim sums Wine's relative reports from
# 0,0, so the aim follows the pointer's screen position once the pointer has moved in.
move_to() { tb_move $((GAL_OX + $1)) $((GAL_OY + $2)); sleep 0.1; }
gal_act move_to 100 80
first=$(gal_field "$(gal_poll_line "$(gal_poll)")" aim1)
gal_act move_to 500 360
second=$(gal_field "$(gal_poll_line "$(gal_poll)")" aim1)
tb_log "aim after moves: $first then $second (pointer at client 100,80 then 500,360)"
tb_check "moves change player 1's aim" test -n "$first" -a -n "$second" -a "$first" != "$second"
tb_check "the aim follows the pointer: $(gal_expect_aim 500 360) at client 500,360" \
    test "$second" = "$(gal_expect_aim 500 360)"

# A left press fires at the gun's point, at the poll after its report.
sleep 0.6
gal_act gal_pull 260 180 1 "^keydown code=$GAL_P1_FIRE "
k=$(gal_first_poll "$GAL_SEEN" "^keydown code=$GAL_P1_FIRE ")
tb_check "left press: trigger key for player 1" test -n "$k"
tb_check "left press: down once and up once" \
    test "$(gal_count "$GAL_SEEN" "^keydown code=$GAL_P1_FIRE ")$(gal_count "$GAL_SEEN" "^keyup code=$GAL_P1_FIRE ")" = 11
tb_check "left press: the game fires at $(gal_expect_aim 260 180)" \
    gal_has "$GAL_SEEN" "^fire p=1 .* aim=$(gal_expect_aim 260 180) "
tb_check "left press: no legacy button message reaches the game" gal_lacks "$GAL_SEEN" '^wndproc WM_LBUTTON(DOWN|DBLCLK)'

sleep 0.6
gal_act gal_pull 260 180 3 "^keydown code=$GAL_P1_RELOAD "
tb_check "right press: reload key for player 1" gal_has "$GAL_SEEN" "^keydown code=$GAL_P1_RELOAD "

# Off-screen reload: the pointer pushed past the desktop's right edge (X keeps it in the last
# column, inside the game's window; the shim's sum of Wine's relative moves stops at the edge; X's
# coordinates are 16-bit, so a larger number would wrap and land at the left edge),
# then pulled: the reload key, held until the release, and no trigger key. Each step waits for the
# game to have its report.
sleep 0.6
mark=$(gal_poll)
tb_move 30000 $((GAL_OY + 180))
gal_await "$mark" '^dispatch WM_INPUT ' 10 || tb_log "the game's window got no Raw Input for the move"
gal_wait_polls 2
edge=$(gal_poll)
timeout 5 xdotool mousedown 1
gal_await "$edge" "^keydown code=$GAL_P1_RELOAD " 10 || tb_log "no reload key while the button was down at the edge"
gal_wait_polls 2
timeout 5 xdotool mouseup 1
gal_wait_line "$edge" "^keyup code=$GAL_P1_RELOAD "
gal_wait_polls 2
log=$(gal_since "$edge")
tb_check "off-screen reload: a pull at the desktop's edge presses the reload key" gal_has "$log" "^keydown code=$GAL_P1_RELOAD "
tb_check "off-screen reload: let go with the trigger" gal_has "$log" "^keyup code=$GAL_P1_RELOAD "
tb_check "off-screen reload: no trigger key and no shot" gal_lacks "$log" "^keydown code=$GAL_P1_FIRE |^fire p=1 "

# Player 2's device is not there: reports of Wine's mouse are not its own.
all=$(tr -d '\r' <"$GAL_LOG")
tb_check "player 2: no keys from another device's reports" gal_lacks "$all" "^keydown code=($GAL_P2_FIRE|$GAL_P2_RELOAD) "
tb_check "player 2: aim unchanged at $p2_start" \
    test "$(grep '^poll n=' <<<"$all" | grep -vc " aim2=$p2_start ")" = 0

# With Raw Input registered the shim answers the game's Acquire itself: the real mouse is never
# acquired, so its state reads "not acquired" (and blank) while the game believes it has it.
tb_check "the game's Acquire succeeded" gal_has "$all" '^mouse acquire hr=0x00000000'
tb_check "the real mouse was never acquired (DIERR_NOTACQUIRED at the polls)" \
    test "$(grep '^poll n=' <<<"$all" | grep -vc ' mouse=0,0,0,00000000 mhr=0x8007000c ')" = 0

tb_screenshot "$TB_WORK/gun_raw.png"
gal_stop
tb_finish
