#!/usr/bin/env bash
# Guns made as real ones are, in raw mode, each gun read by the shim from its Linux input devices.
# A game costs much under emulation, so each game is played by two kinds at once, player 1 with
# one and player 2 with another, each player's trigger and reload checked for that player only:
#   - composite HID guns (open gun firmware: a keyboard, the absolute mouse and a gamepad, three
#     event nodes of one HID device) and closed-firmware IR guns (the mouse, a keyboard with their
#     Start and Select keys, a gamepad): the mouse node named, no codes given; BTN_LEFT fires and
#     BTN_RIGHT reloads, the other nodes present and unread;
#   - arcade guns (a mouse node with the trigger, BTN_LEFT, and a joystick node with BTN_TRIGGER
#     and BTN_THUMB) and camera guns (a mouse with the trigger and the pump, BTN_RIGHT, and a
#     keyboard): with Player1ReloadCode=BTN_THUMB the arcade gun's reload is read from its joystick
#     node, the shim says that it reads that node, and the joystick's BTN_TRIGGER fires nothing;
#     the camera gun needs no codes;
#   - Retro Shooter guns (a mouse, 0..1023 x 0..767, a keyboard, and a joystick that repeats the
#     mouse's buttons) and Wii remotes through a sensor-bar adapter (an absolute mouse and a
#     keyboard): with Player1ReloadCode=BTN_RIGHT the Retro Shooter's other nodes are read too, and
#     its repeated buttons are still one shot and one reload press (not Extra2's double press); the
#     Wii adapter's keyboard node is there and unread;
#   - guns made by their own drivers through uinput (no HID device, so no report descriptor; axes
#     -32768..32767): a GunCon 2 (BTN_LEFT, BTN_RIGHT, given as numbers) and a GunCon 3
#     (Player2TriggerCode=BTN_TRIGGER) whose Y grows upwards: with a calibration whose top is above
#     its bottom, shots at two points aim where the picture has them.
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

# Plugs in GUN with virtual_gun's options and checks that the kernel made NODES event nodes of it.
kind_start() {
    local gun=$1 nodes=$2
    shift 2
    gun_start "$gun" "$@"
    tb_check "gun $gun has $nodes event nodes (${GUN_NODES[$gun]})" test "$(node_count "${GUN_NODES[$gun]}")" -eq "$nodes"
}

# A game NAME with GUN1 as player 1's device and GUN2 as player 2's, and the profile's other
# KEY=VALUEs; its debug lines are read once it ends (pair_stop).
pair_start() {
    local name=$1 gun1=$2 gun2=$3
    shift 3
    PAIR=$name
    gal_ini "$TB_WORK/$name.ini" General.MultiGun=raw "General.Player1Device=${GUN_EVENT[$gun1]}" \
        "General.Player2Device=${GUN_EVENT[$gun2]}" NumPlayers=2 Player1HideGunSight=0 Player2HideGunSight=0 "$@"
    TB_WINEDEBUG=+debugstr,warn+seh gal_start "$name" "$TB_WORK/$name.ini"
}

# Ends the game and its guns; PAIR_DEBUG is the file of its debug lines.
pair_stop() {
    local gun
    gal_stop
    PAIR_DEBUG=$TB_WORK/$PAIR.debug
    tb_debug_lines "$GAL_DIR/$GAL_EXE.err" >"$PAIR_DEBUG"
    sed "s/^/[$PAIR debug] /" "$PAIR_DEBUG" >&2
    for gun in "$@"; do gun_stop "$gun"; done
}

# PLAYER's trigger and reload on GUN at X,Y, each checked for that player only; TRIGGER_SEEN and
# GUN_SEEN hold what the game logged for each.
play_player() {
    local player=$1 gun=$2 x=$3 y=$4 trigger=$5 reload=$6
    local other=$((3 - player))
    kind_press "$gun" "$x" "$y" "$trigger" "$(fire_key "$player")"
    TRIGGER_SEEN=$GUN_SEEN
    tb_check "$gun: player $player's trigger fires for player $player" gal_has "$GUN_SEEN" "^fire p=$player "
    tb_check "$gun: ... and for nobody else" gal_lacks "$GUN_SEEN" "^(fire p=$other |keydown code=$(fire_key "$other") )"
    kind_press "$gun" "$x" "$y" "$reload" "$(reload_key "$player")"
    tb_check "$gun: player $player's reload is player $player's reload key" gal_has "$GUN_SEEN" "^keydown code=$(reload_key "$player") "
}

# A button of another node of GUN (player 1's or 2's) that is no gun button: nothing for anybody.
check_unread() {
    local gun=$1 button=$2 what=$3
    kind_unread_press "$gun" "$button"
    tb_check "$gun: $what fires nothing" \
        gal_lacks "$GUN_SEEN" "^(fire p=|reload p=|keydown code=($GAL_P1_FIRE|$GAL_P1_RELOAD|$GAL_P2_FIRE|$GAL_P2_RELOAD) )"
}

# The shim's line that it reads PLAYER's GUN with its other nodes ("a, b"): present, and naming
# each of them in any order ("all"), or absent ("none").
check_other_nodes() {
    local player=$1 gun=$2 expect=$3 line node
    line=$(grep -F "Morvane: player $player's gun (${GUN_EVENT[$gun]}) is read with its other nodes: " "$PAIR_DEBUG")
    if [ "$expect" = none ]; then
        tb_check "$gun: player $player's gun is read from its named node alone" test -z "$line"
        return
    fi
    for node in $(tr ',' ' ' <<<"${GUN_NODES[$gun]#*,}"); do
        tb_check "$gun: player $player's gun is read with its node $node" grep -qE "(: |, )$node(,|$)" <<<"$line"
    done
}

# --- composite gun (player 1) and closed-firmware IR gun (player 2): the mouse node, no codes.
tb_log "--- composite and IR guns"
kind_start composite1 3 --kind composite --name "Lumtrax Composite Gun" --vid f143 --pid 1001 --serial LTC0001
kind_start ir2 3 --kind ir --name "Lumtrax IR Gun P2" --vid 2341 --pid 8043 --serial LTI0002
pair_start composite composite1 ir2
play_player 1 composite1 16000 12000 1 2
play_player 2 ir2 16000 12000 1 2
# The gamepad's first button is no gun button when no code names it; nor is the IR gun's Start
# key (KEY_1, HID usage 30).
check_unread composite1 "pad 1" "the gamepad node's button"
check_unread ir2 "key 30" "the keyboard node's Start key"
pair_stop composite1 ir2
check_other_nodes 1 composite1 none
check_other_nodes 2 ir2 none

# --- arcade gun (player 1: the reload on the joystick node) and camera gun (player 2).
tb_log "--- arcade and camera guns"
kind_start arcade1 2 --kind arcade --name "Lumtrax Arcade Gun" --vid d209 --pid 1601 --serial LTA0001
kind_start camera2 2 --kind camera --name "Lumtrax Camera Gun" --vid 16c0 --pid 0f38 --serial LTK0002
pair_start arcade arcade1 camera2 General.Player1ReloadCode=btn_thumb
play_player 1 arcade1 16000 12000 1 "joy 2"
play_player 2 camera2 16000 12000 1 2
check_unread arcade1 "joy 1" "the joystick's BTN_TRIGGER"
check_unread camera2 "key 40" "the keyboard node's key"
pair_stop arcade1 camera2
tb_check "arcade1: player 1's gun is read with its joystick node ${GUN_NODES[arcade1]#*,}" \
    grep -qxF "Morvane: player 1's gun (${GUN_EVENT[arcade1]}) is read with its other nodes: ${GUN_NODES[arcade1]#*,}" "$PAIR_DEBUG"
check_other_nodes 2 camera2 none

# --- Retro Shooter gun (player 1: BTN_RIGHT given, so its other nodes are read, the joystick
# repeating the mouse's buttons) and Wii remote through a sensor-bar adapter (player 2).
tb_log "--- Retro Shooter and Wii sensor-bar guns"
kind_start retro1 3 --kind retro --name "Lumtrax Retro Gun" --vid 0483 --pid 5750 --serial LTR0001
kind_start wii2 2 --kind wii --name "Lumtrax Wii Adapter" --vid 0079 --pid 1802 --serial LTW0002
pair_start retro retro1 wii2 General.Player1ReloadCode=BTN_RIGHT
play_player 1 retro1 512 384 1 2
tb_check "retro1: the trigger said by the mouse and the joystick is one shot" \
    test "$(gal_count "$TRIGGER_SEEN" "^fire p=1 ")" -eq 1
tb_check "retro1: the reload said by both is one reload key press" \
    test "$(gal_count "$GUN_SEEN" "^keydown code=$GAL_P1_RELOAD ")" -eq 1
tb_check "retro1: ... and no double press (Extra2)" gal_lacks "$GUN_SEEN" "^keydown code=$GAL_P1_BOMB "
play_player 2 wii2 16000 12000 1 2
check_unread wii2 "key 40" "the adapter's keyboard node"
pair_stop retro1 wii2
check_other_nodes 1 retro1 all
check_other_nodes 2 wii2 none

# --- GunCon 2 (player 1: its codes given as numbers) and GunCon 3 (player 2: BTN_TRIGGER, and a
# Y that grows upwards, calibrated: top 24000, bottom -24000, X the whole range).
tb_log "--- GunCon 2 and GunCon 3"
why=$(gun_uinput 2>&1) || tb_fail "uinput guns cannot be made here: $why"
kind_start guncon2 1 --kind guncon2 --name "Lumtrax GunCon 2" --vid 0b9a --pid 016a
kind_start guncon3 1 --kind guncon3 --name "Lumtrax GunCon 3" --vid 0b9a --pid 0800
pair_start guncon guncon2 guncon3 General.Player1TriggerCode=0x110 General.Player1ReloadCode=273 \
    General.Player2TriggerCode=BTN_TRIGGER General.Player2ReloadCode=btn_thumb \
    Player2Calibration=-32768,24000,32767,-24000
play_player 1 guncon2 16000 12000 1 2
play_player 2 guncon3 16000 12000 1 2
# Where a shot at device values X,Y lands: the calibrated picture is the 640 x 480 client area,
# (v - left) / (right - left) of its width floored, the same for the height; then the profile's
# 320 x 240.
guncon3_aim() {
    local cx cy
    read -r cx cy < <(awk -v x="$1" -v y="$2" 'function floor(v) { return v == int(v) || v > 0 ? int(v) : int(v) - 1 }
        BEGIN { printf "%d %d\n", floor((x + 32768) * 640 / 65535), floor((y - 24000) * 480 / -48000) }')
    gal_expect_aim "$cx" "$cy"
}
for point in "0 12000" "16384 -12000"; do
    set -- $point
    kind_press guncon3 "$1" "$2" 1 "$GAL_P2_FIRE"
    tb_check "guncon3: a shot at $1,$2 (Y growing upwards) aims at $(guncon3_aim "$1" "$2")" \
        gal_has "$GUN_SEEN" "^(fire|dry) p=2 .* aim=$(guncon3_aim "$1" "$2")( |$)"
done
pair_stop guncon2 guncon3
tb_check "guncon: the codes given are read without complaint" test "$(grep -c "is no Linux key or button code" "$PAIR_DEBUG")" -eq 0
tb_check "guncon: each gun is said to have no report descriptor" \
    test "$(grep -c "gun (/dev/input/event[0-9]*) has no report descriptor" "$PAIR_DEBUG")" -eq 2
tb_finish
