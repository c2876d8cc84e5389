#!/usr/bin/env bash
# Guns made as real ones are, each kind played by two players in raw mode, each gun read by the
# shim from its Linux input devices:
#   - composite HID guns (open gun firmware: a keyboard, the absolute mouse and a gamepad, three
#     event nodes of one HID device): each player names the mouse node and gives no codes; its
#     BTN_LEFT fires and its BTN_RIGHT reloads, the other nodes present and unread;
#   - arcade guns (a mouse node with the trigger, BTN_LEFT, and a joystick node with BTN_TRIGGER
#     and BTN_THUMB): with PlayerNReloadCode=BTN_THUMB the reload is read from the joystick node,
#     the shim says that it reads that node, and the joystick's BTN_TRIGGER fires nothing;
#   - guns made by uinput (no HID device, so no report descriptor; axes -32768..32767): with
#     PlayerNTriggerCode=BTN_TRIGGER and PlayerNReloadCode=BTN_THUMB they fire and reload (their aim
#     takes the common range 0..32767 of a device without a descriptor: only that a shot happens is
#     checked here).
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/gallery.sh"
source "$here/lib/guns.sh"

tb_init "$1" gun_kinds
why=$(gun_setup 2>&1) || tb_fail "virtual guns cannot be made here: $why"
tb_start_x

fire_key() { if [ "$1" = 1 ]; then echo "$GAL_P1_FIRE"; else echo "$GAL_P2_FIRE"; fi; }
reload_key() { if [ "$1" = 1 ]; then echo "$GAL_P1_RELOAD"; else echo "$GAL_P2_RELOAD"; fi; }

# Presses BUTTON of GUN (a virtual_gun button: "1", "joy 2", ...) at X,Y and holds it until the
# game has seen KEY down, then lets go and waits for KEY up; GUN_SEEN holds what the game logged.
kind_press() {
    local gun=$1 x=$2 y=$3 button=$4 key=$5
    GUN_MARK=$(gal_poll)
    gun_send "$gun" "move $x $y" && gun_send "$gun" "down $button" || tb_fail "gun $gun refused: down $button"
    gal_wait_line "$GUN_MARK" "^keydown code=$key "
    gun_send "$gun" "up $button" || tb_fail "gun $gun refused: up $button"
    gal_wait_line "$GUN_MARK" "^keyup code=$key "
    gal_wait_polls 2
    GUN_SEEN=$(gal_since "$GUN_MARK")
}

# A press of BUTTON of GUN that the game is not to see as a gun button: held for ten polls (no key
# to wait for), then five more after the release.
kind_unread_press() {
    local gun=$1 button=$2
    GUN_MARK=$(gal_poll)
    gun_send "$gun" "down $button" || tb_fail "gun $gun refused: down $button"
    gal_wait_polls 10
    gun_send "$gun" "up $button" || tb_fail "gun $gun refused: up $button"
    gal_wait_polls 5
    GUN_SEEN=$(gal_since "$GUN_MARK")
}

node_count() { tr ',' '\n' <<<"$1" | grep -c .; }

# Both players' trigger and reload, each checked for its own player only.
play_both() {
    local kind=$1 trigger=$2 reload=$3 player gun other
    for player in 1 2; do
        gun=$kind$player
        other=$((3 - player))
        kind_press "$gun" 16000 12000 "$trigger" "$(fire_key "$player")"
        tb_check "$kind: player $player's trigger fires for player $player" gal_has "$GUN_SEEN" "^fire p=$player "
        tb_check "$kind: ... and for nobody else" gal_lacks "$GUN_SEEN" "^(fire p=$other |keydown code=$(fire_key "$other") )"
        kind_press "$gun" 16000 12000 "$reload" "$(reload_key "$player")"
        tb_check "$kind: player $player's reload is player $player's reload key" gal_has "$GUN_SEEN" "^keydown code=$(reload_key "$player") "
    done
}

# --- composite guns: the mouse node named, no codes given.
tb_log "--- composite guns"
gun_start composite1 --kind composite --name "Lumtrax Composite Gun" --vid f143 --pid 1001 --serial LTC0001
gun_start composite2 --kind composite --name "Lumtrax Composite Gun" --vid f143 --pid 1001 --serial LTC0002
for gun in composite1 composite2; do
    tb_check "gun $gun has three event nodes (${GUN_NODES[$gun]})" test "$(node_count "${GUN_NODES[$gun]}")" -eq 3
done
gal_ini "$TB_WORK/composite.ini" General.MultiGun=raw "General.Player1Device=${GUN_EVENT[composite1]}" \
    "General.Player2Device=${GUN_EVENT[composite2]}" NumPlayers=2 Player1HideGunSight=0 Player2HideGunSight=0
gal_start composite "$TB_WORK/composite.ini"
play_both composite 1 2
# The gamepad's first button is no gun button when no code names it.
kind_unread_press composite1 "pad 1"
tb_check "composite: the gamepad node's button fires nothing" gal_lacks "$GUN_SEEN" "^(fire p=|keydown code=($GAL_P1_FIRE|$GAL_P1_RELOAD) )"
gal_stop
gun_stop composite1
gun_stop composite2

# --- arcade guns: the mouse node named, the reload on the joystick node.
tb_log "--- arcade guns"
gun_start arcade1 --kind arcade --name "Lumtrax Arcade Gun" --vid d209 --pid 1601 --serial LTA0001
gun_start arcade2 --kind arcade --name "Lumtrax Arcade Gun" --vid d209 --pid 1601 --serial LTA0002
for gun in arcade1 arcade2; do
    tb_check "gun $gun has two event nodes (${GUN_NODES[$gun]})" test "$(node_count "${GUN_NODES[$gun]}")" -eq 2
done
gal_ini "$TB_WORK/arcade.ini" General.MultiGun=raw "General.Player1Device=${GUN_EVENT[arcade1]}" \
    "General.Player2Device=${GUN_EVENT[arcade2]}" General.Player1ReloadCode=BTN_THUMB \
    General.Player2ReloadCode=btn_thumb NumPlayers=2 Player1HideGunSight=0 Player2HideGunSight=0
TB_WINEDEBUG=+debugstr,warn+seh gal_start arcade "$TB_WORK/arcade.ini"
play_both arcade 1 "joy 2"
kind_unread_press arcade1 "joy 1"
tb_check "arcade: the joystick's BTN_TRIGGER fires nothing" gal_lacks "$GUN_SEEN" "^(fire p=|keydown code=($GAL_P1_FIRE|$GAL_P1_RELOAD) )"
gal_stop
tb_debug_lines "$GAL_DIR/$GAL_EXE.err" >"$TB_WORK/arcade.debug"
sed 's/^/[arcade debug] /' "$TB_WORK/arcade.debug" >&2
for player in 1 2; do
    gun=arcade$player
    joystick=${GUN_NODES[$gun]#*,}
    tb_check "arcade: player $player's gun is read with its joystick node $joystick" \
        grep -qxF "Morvane: player $player's gun (${GUN_EVENT[$gun]}) is read with its other nodes: $joystick" "$TB_WORK/arcade.debug"
done
gun_stop arcade1
gun_stop arcade2

# --- uinput guns: no descriptor, BTN_TRIGGER and BTN_THUMB on their one node.
tb_log "--- uinput guns"
why=$(gun_uinput 2>&1) || tb_fail "uinput guns cannot be made here: $why"
gun_start uinput1 --kind uinput --name "Lumtrax Uinput Gun 1"
gun_start uinput2 --kind uinput --name "Lumtrax Uinput Gun 2"
gal_ini "$TB_WORK/uinput.ini" General.MultiGun=raw "General.Player1Device=${GUN_EVENT[uinput1]}" \
    "General.Player2Device=${GUN_EVENT[uinput2]}" General.Player1TriggerCode=BTN_TRIGGER \
    General.Player1ReloadCode=BTN_THUMB General.Player2TriggerCode=0x120 General.Player2ReloadCode=289 \
    NumPlayers=2 Player1HideGunSight=0 Player2HideGunSight=0
TB_WINEDEBUG=+debugstr,warn+seh gal_start uinput "$TB_WORK/uinput.ini"
play_both uinput 1 2
gal_stop
tb_debug_lines "$GAL_DIR/$GAL_EXE.err" >"$TB_WORK/uinput.debug"
sed 's/^/[uinput debug] /' "$TB_WORK/uinput.debug" >&2
tb_check "uinput: the codes given are read without complaint" test "$(grep -c "is no Linux key or button code" "$TB_WORK/uinput.debug")" -eq 0
tb_check "uinput: each gun is said to have no report descriptor" \
    test "$(grep -c "gun (/dev/input/event[0-9]*) has no report descriptor" "$TB_WORK/uinput.debug")" -eq 2
gun_stop uinput1
gun_stop uinput2
tb_finish
