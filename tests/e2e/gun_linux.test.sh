#!/usr/bin/env bash
# Two guns of the same model in raw mode, each read by the shim from its own Linux input device:
# two virtual USB guns made by the kernel (uhid, from a HID report descriptor of our own, as a real
# gun has), player 1 named by its event node, player 2 by its by-path link. Each gun aims and
# fires for its own player only, with its own axis ranges (from its report descriptor); Wine's own
# mouse moves and fires neither; a gun that reports at 1000 Hz with its trigger held keeps it held
# and ends where it last pointed; unplugging player 2's gun leaves player 1's working and the game
# running, and plugging it back in brings it back. Then by-id links: one to a gun's event node is
# read, one to a gun's mouse node is refused with its debug line; and two to a gun's event node
# whose names Wine opens as a DOS device (COM1.x..., ...:NUL) are refused with theirs, the gun
# fires nothing, and neither the links nor a DOS device is opened (Wine's +file trace). Last,
# off-screen reload and a calibration made in the game with Ctrl+F11 and two shots, then cleared.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/gallery.sh"
source "$here/lib/guns.sh"

tb_init "$1" gun_linux
why=$(gun_setup 2>&1) || tb_fail "virtual guns cannot be made here: $why"
tb_start_x
# The same model twice (same name, vendor and product), told apart by their ports. Axis ranges
# that differ from each other and from the common 0..32767, so that a range not read from the
# gun's own descriptor shows in its aim.
gun_start one --serial LTG0001 --range 0:4095
gun_start two --serial LTG0001 --x-range 0:1023 --y-range 0:767
gun_usb_links one 1
gun_usb_links two 2
tb_log "player 1's gun: ${GUN_EVENT[one]}; player 2's gun: ${GUN_BY_PATH[two]}"
gal_ini "$TB_WORK/Morvane.ini" General.MultiGun=raw "General.Player1Device=${GUN_EVENT[one]}" \
    "General.Player2Device=${GUN_BY_PATH[two]}" NumPlayers=2 Player1HideGunSight=0 Player2HideGunSight=0
gal_start game "$TB_WORK/Morvane.ini"

# The aim that a gun's values give, as the shim computes it: the range onto 0..65535 rounded half
# up, onto the 1024 x 768 desktop, then into the game's client area and its 320 x 240 scale.
gun_aim() {
    local max_x=$1 max_y=$2 x=$3 y=$4
    awk -v mx="$max_x" -v my="$max_y" -v x="$x" -v y="$y" -v ox="$GAL_OX" -v oy="$GAL_OY" 'BEGIN {
        rx = int((2 * x * 65535 + mx) / (2 * mx)); ry = int((2 * y * 65535 + my) / (2 * my))
        sx = int(1024 * rx * (1 / 65535)); sy = int(768 * ry * (1 / 65535))
        printf "%d,%d\n", int((sx - ox) / 640 * 320), int((sy - oy) / 480 * 240) }'
}
aim_of() { gal_field "$(gal_poll_line "$(gal_poll)")" "$1"; }

# Sends COMMAND to GUN and waits for the game to log a line matching REGEX (bounded).
gun_act() {
    local gun=$1 command=$2 regex=$3
    GUN_MARK=$(gal_poll)
    gun_send "$gun" "$command" || tb_fail "gun $gun refused: $command"
    gal_wait_line "$GUN_MARK" "$regex"
    gal_wait_polls 2
    GUN_SEEN=$(gal_since "$GUN_MARK")
}

# A pull of GUN's BUTTON at X,Y, held until the game has seen the KEY down: a click shorter than
# the time between two polls (up to a third of a second in an emulated guest) would be down and
# up again before the game looks, for a gun read from its device as for a Raw Input gun.
gun_pull() {
    local gun=$1 x=$2 y=$3 button=$4 key=$5
    GUN_MARK=$(gal_poll)
    gun_send "$gun" "move $x $y" && gun_send "$gun" "down $button" || tb_fail "gun $gun refused a pull"
    gal_wait_line "$GUN_MARK" "^keydown code=$key "
    gun_send "$gun" "up $button" || tb_fail "gun $gun refused a release"
    gal_wait_line "$GUN_MARK" "^keyup code=$key "
    gal_wait_polls 2
    GUN_SEEN=$(gal_since "$GUN_MARK")
}

# A pull of GUN's trigger at X,Y that the game is not to see: held for ten polls (no key to wait
# for), then five more after the release.
gun_unread_pull() {
    local gun=$1 x=$2 y=$3
    GUN_MARK=$(gal_poll)
    gun_send "$gun" "move $x $y" && gun_send "$gun" "down 1" || tb_fail "gun $gun refused a pull"
    gal_wait_polls 10
    gun_send "$gun" "up 1" || tb_fail "gun $gun refused a release"
    gal_wait_polls 5
    GUN_SEEN=$(gal_since "$GUN_MARK")
}

# Player 1: 2048,1024 of 0..4095 is the desktop's 512,192.
p2_before=$(aim_of aim2)
shot1=$(gun_aim 4095 4095 2048 1024)
gun_act one "move 2048 1024" "^poll n=.* aim1=$shot1 "
tb_check "player 1's gun aims player 1 at $shot1 (range 0..4095 from its descriptor)" test "$(aim_of aim1)" = "$shot1"
tb_check "player 1's gun leaves player 2's aim" test "$(aim_of aim2)" = "$p2_before"
gun_pull one 2048 1024 1 "$GAL_P1_FIRE"
tb_check "player 1's gun pulls player 1's trigger" gal_has "$GUN_SEEN" "^keydown code=$GAL_P1_FIRE "
tb_check "player 1 fires at $shot1" gal_has "$GUN_SEEN" "^fire p=1 .* aim=$shot1 "
tb_check "player 1's gun fires no shot for player 2" gal_lacks "$GUN_SEEN" "^fire p=2 "

# Player 1's gun reports at 1000 Hz for 3 s with its trigger held and its aim moving, as a gun that
# sends a report every millisecond does, and the game polls at 60 Hz: each poll takes everything
# the gun sent since the last one, so the kernel's queue for the device (128 records: about 40 ms
# of such reports) never overflows, and no SYN_DROPPED lets go of the trigger (full-auto fire goes
# on); at the end the aim is where the last report put it. In the lab's emulated guest, where
# every program runs LUMTRAX_TIME_SCALE times slower, a loaded machine leaves up to a quarter of a
# second between two of the game's polls (measured): the gun sends the square of that factor less
# often, so that even such a gap holds fewer reports than the kernel's queue, and each poll still
# takes several at once. The queue's own limit is the host tests' (a fake node with the kernel's
# 128 records).
rate=$((1000 / (TB_TIME_SCALE * TB_TIME_SCALE)))
gun_act one "move 500 500" "^poll n=.* aim1=$(gun_aim 4095 4095 500 500) "
mark=$(gal_poll)
gun_send one "down 1" || tb_fail "gun one refused a press"
gal_wait_line "$mark" "^keydown code=$GAL_P1_FIRE "
gal_wait_polls 1
mark=$(gal_poll)
gun_send one "stream $rate 3000 500 500 3500 2500" || tb_fail "gun one refused a stream"
tb_log "gun one: $GUN_ANSWER"
gal_wait_polls 3
burst=$(gal_since "$mark")
gaps=$(grep '^poll ' <<<"$burst" | sed -nE 's/.* t=([0-9]+) .*/\1/p' |
    awk 'NR > 1 { d = $1 - p; if (d > m) m = d } { p = $1; n++ } END { printf "%d polls, the longest gap %d ms", n, m }')
tb_log "during the stream at $rate Hz: $gaps"
shot1=$(gun_aim 4095 4095 3500 2500)
tb_check "at $rate Hz with the trigger held, the trigger key stays down throughout" gal_lacks "$burst" "^keyup code=$GAL_P1_FIRE "
tb_check "... and fires no second shot (never let go and pressed again)" gal_lacks "$burst" "^fire p=1 "
tb_check "... and the aim ends where the last report put it, at $shot1" test "$(aim_of aim1)" = "$shot1"
mark=$(gal_poll)
gun_send one "up 1" || tb_fail "gun one refused a release"
gal_wait_line "$mark" "^keyup code=$GAL_P1_FIRE "

# Player 2, through its by-path link: 700,500 of 0..1023 x 0..767.
shot2=$(gun_aim 1023 767 700 500)
p1_before=$(aim_of aim1)
gun_pull two 700 500 1 "$GAL_P2_FIRE"
tb_check "player 2 fires at $shot2 (its link leads to its descriptor's ranges)" gal_has "$GUN_SEEN" "^fire p=2 .* aim=$shot2 "
tb_check "player 2's gun fires no shot for player 1" gal_lacks "$GUN_SEEN" "^fire p=1 "
tb_check "player 2's gun leaves player 1's aim" test "$(aim_of aim1)" = "$p1_before"
gun_pull two 700 500 2 "$GAL_P2_RELOAD"
tb_check "player 2's right button is player 2's reload" gal_has "$GUN_SEEN" "^keydown code=$GAL_P2_RELOAD "

# Wine's own mouse, moved and clicked over the game, is neither gun. Its events reach the game's
# window as Raw Input only; each is awaited there, and each button held for two polls.
wine_mouse_event() {
    local mark
    mark=$(gal_poll)
    timeout 5 xdotool "$@"
    gal_await "$mark" '^dispatch WM_INPUT ' 10 || tb_log "the game's window got no Raw Input for: $*"
    gal_wait_polls 2
}
aims_before="$(aim_of aim1) $(aim_of aim2)"
mark=$(gal_poll)
wine_mouse_event mousemove $((GAL_OX + 100)) $((GAL_OY + 100))
wine_mouse_event mousemove $((GAL_OX + 300)) $((GAL_OY + 200))
for button in 1 3; do
    wine_mouse_event mousedown $button
    wine_mouse_event mouseup $button
done
gal_wait_polls 10
log=$(gal_since "$mark")
tb_check "Wine's mouse: the game's window got its moves and presses" test "$(gal_count "$log" '^dispatch WM_INPUT ')" -ge 6
tb_check "Wine's mouse fires for nobody" gal_lacks "$log" "^(fire|keydown code=($GAL_P1_FIRE|$GAL_P2_FIRE|$GAL_P1_RELOAD|$GAL_P2_RELOAD) )"
tb_check "Wine's mouse moves neither aim" test "$(aim_of aim1) $(aim_of aim2)" = "$aims_before"

# Player 2's gun unplugged with its trigger held: the key is let go, the game runs on, and player
# 1's gun still plays.
gun_act two "down 1" "^keydown code=$GAL_P2_FIRE "
mark=$(gal_poll)
gun_stop two
gal_wait_line "$mark" "^keyup code=$GAL_P2_FIRE "
gal_wait_polls 5
tb_check "unplugged with the trigger held: player 2's trigger key is let go" gal_has "$(gal_since "$mark")" "^keyup code=$GAL_P2_FIRE "
tb_check "the game runs on after the unplug" tb_running "$GAL_PID"
shot1=$(gun_aim 4095 4095 1000 3000)
gun_pull one 1000 3000 1 "$GAL_P1_FIRE"
tb_check "player 1's gun still fires, at $shot1" gal_has "$GUN_SEEN" "^fire p=1 .* aim=$shot1 "

# Plugged back in (udev makes its link again): read again within the shim's second between tries.
gun_start two --serial LTG0001 --x-range 0:1023 --y-range 0:767
gun_usb_links two 2
shot2=$(gun_aim 1023 767 100 600)
# Moved until the aim shows it read again (a move before the shim opens the device is not seen;
# the kernel passes on only changes, hence the step away and back).
deadline=$((SECONDS + $(tb_seconds 10)))
until [ "$(aim_of aim2)" = "$shot2" ] || ((SECONDS >= deadline)); do
    gun_send two "move 99 599" && gun_send two "move 100 600" || tb_fail "gun two refused a move"
    sleep 1
done
tb_check "plugged back in, player 2's gun aims again" test "$(aim_of aim2)" = "$shot2"
gun_pull two 100 600 1 "$GAL_P2_FIRE"
tb_check "plugged back in, player 2 fires again, at $shot2" gal_has "$GUN_SEEN" "^fire p=2 .* aim=$shot2 "

tb_screenshot "$TB_WORK/gun_linux.png"
gal_stop

# By-id links, in a game of their own whose debug lines are read: player 1's gun by its by-id link
# (the guns share one serial, so one link: made again to lead to gun one, as udev does for the gun
# plugged in last), player 2's by a link named as an event link but leading to gun two's mouse
# node, which the shim refuses with one line, opening nothing.
tb_log "--- by-id links: one to an event node, one to a mouse node"
gun_usb_links one 1
# Not in a command substitution: the link's names must reach this shell.
gun_mouse_link two 2>"$TB_WORK/mouse_link.err" || tb_fail "no mouse node for gun two: $(cat "$TB_WORK/mouse_link.err")"
tb_log "player 1's gun: ${GUN_BY_ID[one]}; player 2's gun: ${GUN_MOUSE_LINK[two]} -> ${GUN_MOUSE[two]}"
gal_ini "$TB_WORK/links.ini" General.MultiGun=raw "General.Player1Device=${GUN_BY_ID[one]}" \
    "General.Player2Device=${GUN_MOUSE_LINK[two]}" NumPlayers=2 Player1HideGunSight=0 Player2HideGunSight=0
TB_WINEDEBUG=+debugstr,warn+seh gal_start links "$TB_WORK/links.ini"
shot1=$(gun_aim 4095 4095 3000 2000)
gun_pull one 3000 2000 1 "$GAL_P1_FIRE"
tb_check "player 1's gun, by its by-id link, fires at $shot1" gal_has "$GUN_SEEN" "^fire p=1 .* aim=$shot1 "
gun_unread_pull two 500 400
tb_check "player 2's gun, by a link to its mouse node, fires nothing" \
    gal_lacks "$GUN_SEEN" "^(fire p=2 |keydown code=$GAL_P2_FIRE )"
gal_stop
tb_debug_lines "$GAL_DIR/$GAL_EXE.err" >"$TB_WORK/links.debug"
sed 's/^/[links debug] /' "$TB_WORK/links.debug" >&2
refusal="Morvane: player 2's gun (${GUN_MOUSE_LINK[two]}) cannot be read: its link leads to ${GUN_MOUSE[two]}, which is not an event node (only event nodes are read); it is read as soon as it can be"
tb_check "player 2's link to a mouse node: one line says why it is not read" \
    test "$(grep -c "^Morvane: player 2's" "$TB_WORK/links.debug")" -eq 1 -a "$(grep "^Morvane: player 2's" "$TB_WORK/links.debug")" = "$refusal"
tb_check "player 1's gun by its by-id link: no line" test "$(grep -c "^Morvane: player 1's" "$TB_WORK/links.debug")" -eq 0

# Links to gun one's event node under names that Wine opens as a DOS device (COM1, the serial
# port; NUL): the shim refuses both by name, and the game's trace of every file opened by name
# (+file; it holds the game's own opens, its profile's among them) shows neither link nor device.
tb_log "--- by-id links whose names are DOS devices"
gun_link one COM1.x-event-mouse
dos_com=$GUN_LINK
gun_link one x-event-mouse:NUL
dos_nul=$GUN_LINK
gal_ini "$TB_WORK/dos.ini" General.MultiGun=raw "General.Player1Device=$dos_com" \
    "General.Player2Device=$dos_nul" NumPlayers=2 Player1HideGunSight=0 Player2HideGunSight=0
TB_WINEDEBUG=+debugstr,warn+seh,+file gal_start dos "$TB_WORK/dos.ini"
gun_unread_pull one 2000 2000
tb_check "gun one, named by those links, fires for nobody" \
    gal_lacks "$GUN_SEEN" "^(fire p=|keydown code=($GAL_P1_FIRE|$GAL_P2_FIRE) )"
gal_stop
trace=$GAL_DIR/$GAL_EXE.err
tb_debug_lines "$trace" >"$TB_WORK/dos.debug"
sed 's/^/[dos debug] /' "$TB_WORK/dos.debug" >&2
dos_line() {
    printf "Morvane: player %d's gun gets no input: Player%dDevice \"%s\" names a DOS device (CON, NUL, AUX, PRN, COM1-9, LPT1-9), which Wine would open in place of the file\n" "$1" "$1" "$2"
}
for player in 1 2; do
    link=$([ "$player" = 1 ] && echo "$dos_com" || echo "$dos_nul")
    tb_check "player $player's link $link: one line says that its name is a DOS device" \
        test "$(grep "^Morvane: player $player's" "$TB_WORK/dos.debug")" = "$(dos_line "$player" "$link")"
done
tb_check "the trace holds the game's opens (its profile)" tb_opened "$trace" 'dos\\Morvane.ini"'
tb_check "neither link, nor COM1 or NUL, is opened" \
    tb_opens_none "$trace" "${dos_com##*/}" "${dos_nul##*/}" "${GUN_DOS_OPENS[@]}"

# Off-screen reload and calibration made in the game, in a game of its own whose debug lines are
# read as it runs: gun one (0..4095) as player 1 with Player1OffscreenReload. A pull at its range's
# maximum is a reload press; Ctrl+F11 and two shots calibrate a pillarboxed picture (device X
# 512..3583 of 0..4095: the middle three quarters, Y the whole range), which is saved in
# MorvaneCalibration.ini in the game's folder and aims the next shots through the game's client
# area; a pull in a bar is then a reload; Ctrl+Shift+F11 clears it.
tb_log "--- off-screen reload and calibration made in the game"
gal_ini "$TB_WORK/calibrate.ini" General.MultiGun=raw "General.Player1Device=${GUN_EVENT[one]}" \
    NumPlayers=1 Player1HideGunSight=0 Player1OffscreenReload=1
TB_WINEDEBUG=+debugstr,warn+seh gal_start calibrate "$TB_WORK/calibrate.ini"
lines=$GAL_DIR/$GAL_EXE.err
saved=$GAL_DIR/MorvaneCalibration.ini
# The keyboard follows the pointer (no window manager): over the game for the keys below.
tb_move $((GAL_OX + 320)) $((GAL_OY + 240))

gun_pull one 4095 2000 1 "$GAL_P1_RELOAD"
tb_check "a pull at the gun's range maximum is a reload press" gal_has "$GUN_SEEN" "^reload p=1 "
tb_check "... and no trigger key, no shot" gal_lacks "$GUN_SEEN" "^keydown code=$GAL_P1_FIRE |^fire p=1 "

# KEYS ("ctrl+shift+F11") pressed one after another, as a player presses them: each modifier held
# until a poll of the game has it down (Ctrl 0x1d, Shift 0x2a) before the next goes down, so that
# every poll after F11 went down sees all of them (three keys sent at once reached Wine 10's
# DirectInput, under load, without the Shift). The last key is held until the shim's debug line
# REGEX says it took the keys (the game never sees F11 with Ctrl), then two more polls. KEYS_TAKEN:
# yes when the line came, else no.
calibration_keys() {
    local keys=$1 regex=$2 key mark parts
    local -A code=([ctrl]=0x1d [shift]=0x2a)
    KEYS_TAKEN=no
    IFS=+ read -ra parts <<<"$keys"
    mark=$(gal_poll)
    for key in "${parts[@]}"; do
        [ -n "${code[$key]:-}" ] || break
        mark=$(gal_poll)
        timeout 5 xdotool keydown "$key"
        gal_await "$mark" "^keydown code=${code[$key]} " 10 || tb_log "the game did not see $key go down"
    done
    timeout 5 xdotool keydown "${parts[-1]}"
    if tb_wait_file "$lines" "$regex" 10 >/dev/null; then
        KEYS_TAKEN=yes
    else
        tb_log "the shim did not say \"$regex\" for $keys; its last calibration lines:"
        grep -a calibrat "$lines" | tail -n 3 | while IFS= read -r line; do tb_log "    $line"; done
        tb_log "the game's keys since: $(gal_since "$mark" | grep -E '^key(down|up) ' | tr '\n' ' ')"
    fi
    gal_wait_polls 2
    timeout 5 xdotool keyup "$keys"
}

# F11 alone is the game's; with Ctrl it arms the calibration and never reaches the game.
gal_act gal_press F11 '^keydown code=0x57 '
tb_check "F11 alone reaches the game" gal_has "$GAL_SEEN" '^keydown code=0x57 '
gal_act calibration_keys ctrl+F11 'calibration: each player shoots'
tb_check "Ctrl+F11: Ctrl reaches the game" gal_has "$GAL_SEEN" '^keydown code=0x1d '
tb_check "Ctrl+F11: F11 does not" gal_lacks "$GAL_SEEN" '^keydown code=0x57 '
tb_check "Ctrl+F11 arms the calibration" test "$KEYS_TAKEN" = yes

# One calibration shot: the gun pulled at X,Y until the shim says it took it (REGEX in its lines),
# then let go.
calibration_shot() {
    local x=$1 y=$2 regex=$3
    gun_send one "move $x $y" && gun_send one "down 1" || tb_fail "gun one refused a shot"
    tb_wait_file "$lines" "$regex" 10 >/dev/null || tb_log "the shim did not say \"$regex\""
    gun_send one "up 1" || tb_fail "gun one refused a release"
}
mark=$(gal_poll)
calibration_shot 512 0 "player 1's top-left corner is at 512,0"
calibration_shot 3583 4095 "player 1's calibration 512,0,3583,4095 is in force and saved"
gal_wait_polls 5
tb_check "the two calibration shots press no key" \
    gal_lacks "$(gal_since "$mark")" "^keydown code=($GAL_P1_FIRE|$GAL_P1_RELOAD) |^fire p=1 "
tb_check "the calibration is saved beside Morvane.ini, for this game" \
    grep -qE '^Player1Calibration=512,0,3583,4095' "$saved"
tb_check "... in the game's section" grep -q '^\[LumtraxGallery\]' "$saved"
tb_check "Morvane.ini is not written" cmp -s "$TB_WORK/calibrate.ini" "$GAL_DIR/Morvane.ini"

# The aim through the picture: (v - left) / (right - left) of the 640 x 480 client area, then the
# profile's 320 x 240.
picture_aim() {
    awk -v x="$1" -v y="$2" 'BEGIN {
        cx = int((x - 512) * 640 / 3071); cy = int(y * 480 / 4095)
        printf "%d,%d\n", int(cx / 640 * 320), int(cy / 480 * 240) }'
}
for point in "2048 2048" "3500 100"; do
    set -- $point
    sleep 0.6
    gun_pull one "$1" "$2" 1 "$GAL_P1_FIRE"
    tb_check "calibrated: a shot at $1,$2 aims at $(picture_aim "$1" "$2")" \
        gal_has "$GUN_SEEN" "^fire p=1 .* aim=$(picture_aim "$1" "$2") "
done
sleep 0.6
gun_pull one 200 2048 1 "$GAL_P1_RELOAD"
tb_check "calibrated: a pull in the left bar is a reload press" gal_has "$GUN_SEEN" "^reload p=1 "
tb_check "calibrated: ... and no shot" gal_lacks "$GUN_SEEN" "^keydown code=$GAL_P1_FIRE |^fire p=1 "

# Ctrl+Shift+F11: the saved calibration is removed, the desktop rule is back.
gal_act calibration_keys ctrl+shift+F11 'are cleared; the profile'
tb_check "Ctrl+Shift+F11: F11 does not reach the game" gal_lacks "$GAL_SEEN" '^keydown code=0x57 '
tb_check "Ctrl+Shift+F11 clears the saved calibration" test "$KEYS_TAKEN" = yes
tb_check "... which is gone from MorvaneCalibration.ini" gal_lacks "$(tr -d '\r' <"$saved")" '^Player1Calibration='
sleep 0.6
gun_pull one 2048 2048 1 "$GAL_P1_FIRE"
tb_check "cleared: a shot at 2048,2048 aims by the desktop again, at $(gun_aim 4095 4095 2048 2048)" \
    gal_has "$GUN_SEEN" "^fire p=1 .* aim=$(gun_aim 4095 4095 2048 2048) "
gal_stop
rm -f "$saved"
tb_finish
