#!/usr/bin/env bash
# Switch mode, two players, played with real X pointer events: the left and right buttons are gun
# 1's trigger and reload, the middle and an X button gun 2's. Every press must reach the game as
# its key at the next keyboard poll, with the aim already written, and never as a mouse message.
# Also prints the latency figure: polls between the dispatch of a press and the poll showing it.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/gallery.sh"

tb_init "$1" gun_switch
tb_start_x
gal_ini "$TB_WORK/Morvane.ini"
gal_start game "$TB_WORK/Morvane.ini"
latencies=()

# One button press: its key is down at the poll after the press was dispatched, down once and up
# once, and the game's window procedure never sees the button.
#   check_press NAME MESSAGE_REGEX KEY WNDPROC_REGEX
check_press() {
    local name=$1 message=$2 code=$3 hidden=$4 d k
    d=$(gal_first_poll "$GAL_SEEN" "^dispatch ($message) ")
    k=$(gal_first_poll "$GAL_SEEN" "^keydown code=$code ")
    latencies+=("$((${k:-0} - ${d:-0}))")
    tb_check "$name: key $code at the poll after the press (dispatched before poll ${d:-?}, key at ${k:-?})" \
        test -n "$d" -a -n "$k" -a "${k:-0}" = "$((${d:-0} + 1))"
    tb_check "$name: key $code down once and up once" \
        test "$(gal_count "$GAL_SEEN" "^keydown code=$code ")$(gal_count "$GAL_SEEN" "^keyup code=$code ")" = 11
    tb_check "$name: the game's window procedure saw no such button message" gal_lacks "$GAL_SEEN" "^wndproc ($hidden)"
}

# Trigger at client 200,100, then 500,400: the aim variables hold the scaled point when the key shows.
for point in "200 100" "500 400"; do
    set -- $point
    aim=$(gal_expect_aim "$1" "$2")
    sleep 0.6
    gal_act gal_pull "$1" "$2" 1 "^keydown code=$GAL_P1_FIRE "
    check_press "trigger at $1,$2" 'WM_LBUTTONDOWN|WM_LBUTTONDBLCLK' $GAL_P1_FIRE 'WM_LBUTTON'
    k=$(gal_first_poll "$GAL_SEEN" "^keydown code=$GAL_P1_FIRE ")
    tb_check "trigger at $1,$2: aim variables hold $aim at that poll" \
        test "$(gal_field "$(gal_poll_line "${k:-0}")" aim1)" = "$aim"
    tb_check "trigger at $1,$2: the game fires at $aim" gal_has "$GAL_SEEN" "^fire p=1 .* aim=$aim "
    tb_check "trigger at $1,$2: player 2 untouched" gal_lacks "$GAL_SEEN" "^keydown code=($GAL_P2_FIRE|$GAL_P2_RELOAD) "
done

# Reload: the right button.
sleep 0.6
gal_act gal_pull 300 300 3 "^keydown code=$GAL_P1_RELOAD "
check_press "reload" 'WM_RBUTTONDOWN|WM_RBUTTONDBLCLK' $GAL_P1_RELOAD 'WM_RBUTTON'
tb_check "reload: the game reloads" gal_has "$GAL_SEEN" '^reload p=1 '
tb_check "reload: no trigger key" gal_lacks "$GAL_SEEN" "^keydown code=$GAL_P1_FIRE "

# Player 2: the middle button is its trigger (aim into player 2's variables), an X button its reload.
sleep 0.6
gal_act gal_pull 400 300 2 "^keydown code=$GAL_P2_FIRE "
check_press "player 2 trigger" 'WM_MBUTTONDOWN|WM_MBUTTONDBLCLK' $GAL_P2_FIRE 'WM_MBUTTON'
tb_check "player 2 trigger: the game fires for player 2 at $(gal_expect_aim 400 300)" \
    gal_has "$GAL_SEEN" "^fire p=2 .* aim=$(gal_expect_aim 400 300) "
tb_check "player 2 trigger: player 1 untouched" gal_lacks "$GAL_SEEN" "^keydown code=$GAL_P1_FIRE |^fire p=1 "
sleep 0.6
gal_act gal_pull 400 300 8 "^keydown code=$GAL_P2_RELOAD "
check_press "player 2 reload" 'WM_XBUTTONDOWN|WM_XBUTTONDBLCLK' $GAL_P2_RELOAD 'WM_XBUTTON'

# Extra1: trigger pulled with the right button held. No trigger key; the grenade key stays on past
# the release of that right press and ends with the release of the next one.
extra1_gesture() {
    tb_move $((GAL_OX + 300)) $((GAL_OY + 200))
    tb_button_down 3
    sleep 0.2
    gal_pull 300 200 1 "^keydown code=$GAL_P1_GRENADE "
    sleep 0.2
    tb_button_up 3
}
sleep 0.6
gal_act extra1_gesture
k=$(gal_first_poll "$GAL_SEEN" "^keydown code=$GAL_P1_GRENADE ")
tb_check "extra1: the grenade key goes down" test -n "$k"
tb_check "extra1: no trigger key for that pull" gal_lacks "$GAL_SEEN" "^keydown code=$GAL_P1_FIRE "
tb_check "extra1: the pull still aims at $(gal_expect_aim 300 200)" \
    test "$(gal_field "$(gal_poll_line "${k:-0}")" aim1)" = "$(gal_expect_aim 300 200)"
tb_check "extra1: still on after the held right button comes up" gal_lacks "$GAL_SEEN" "^keyup code=$GAL_P1_GRENADE "
sleep 0.6
gal_act gal_pull 300 200 3 "^keydown code=$GAL_P1_RELOAD "
tb_check "extra1: the next right press is a plain reload" gal_has "$GAL_SEEN" "^keydown code=$GAL_P1_RELOAD "
tb_check "extra1: its release ends the grenade key" gal_has "$GAL_SEEN" "^keyup code=$GAL_P1_GRENADE "

# Extra2: two right presses, the second starting within 400 ms of the first, as the game's window
# gets them. A loaded machine can hand the second to the game later than xdotool sent it: the
# shim must then give two plain reloads, which is checked, and the gesture is made again until
# one lands in the window (a few ms either side of 400 prove nothing and are made again too).
# The first press is short by design; when no keyboard poll came while it was down, no key could
# show it, and the gesture is made again. The second is held until the game has read it.
right_down='^dispatch WM_RBUTTON(DOWN|DBLCLK) '
right_downs() { grep -E "$right_down" <<<"$GAL_SEEN" | sed -nE 's/.* tick=([0-9]+) .*/\1/p'; }
extra2_gesture() {
    local mark
    mark=$(gal_poll)
    timeout 10 xdotool mousedown 3 sleep 0.12 mouseup 3 sleep 0.1 mousedown 3
    gal_await "$mark" "$right_down" 10 2 || tb_log "the game's window got no second right press"
    gal_wait_polls 2
    timeout 5 xdotool mouseup 3
}
extra2_done=0
for ((attempt = 1; attempt <= 20; attempt++)); do
    sleep 0.6
    gal_act extra2_gesture
    mapfile -t downs < <(right_downs)
    if [ "${#downs[@]}" != 2 ]; then
        tb_check "extra2: the game's window got both right presses" false
        break
    fi
    gap=$((downs[1] - downs[0]))
    if [ "$(gal_first_poll "$GAL_SEEN" "$right_down")" = "$(gal_first_poll "$GAL_SEEN" '^dispatch WM_RBUTTONUP ')" ]; then
        tb_log "extra2: the game read its keyboard at no poll while the first press was down (this machine is slow); made again"
    elif [ "$gap" -le 380 ]; then
        tb_check "extra2: the first press reloads, once" test "$(gal_count "$GAL_SEEN" "^keydown code=$GAL_P1_RELOAD ")" = 1
        tb_check "extra2: the second press ($gap ms later) gives the bomb key, down once and up once" \
            test "$(gal_count "$GAL_SEEN" "^keydown code=$GAL_P1_BOMB ")$(gal_count "$GAL_SEEN" "^keyup code=$GAL_P1_BOMB ")" = 11
        tb_check "extra2: the game sets off its bomb" gal_has "$GAL_SEEN" '^bomb p=1 '
        extra2_done=1
        break
    elif [ "$gap" -gt 420 ]; then
        tb_log "extra2: the game got the second press $gap ms after the first (this machine is slow); made again"
        tb_check "extra2: two presses $gap ms apart are two plain reloads and no bomb" \
            eval 'test "$(gal_count "$GAL_SEEN" "^keydown code=$GAL_P1_RELOAD ")" = 2 &&
                  gal_lacks "$GAL_SEEN" "^keydown code=$GAL_P1_BOMB "'
    else
        tb_log "extra2: the game got the second press $gap ms after the first, too near 400 ms to tell; made again"
    fi
done
[ "${#downs[@]}" != 2 ] || tb_check "extra2: a double press reached the game within 400 ms (attempts: $attempt)" \
    test "$extra2_done" = 1

tb_screenshot "$TB_WORK/gun_switch.png"
gal_stop
tb_log "latency, polls from the dispatch of a press to the first poll showing its key (1 = the next poll): ${latencies[*]}"
tb_finish
