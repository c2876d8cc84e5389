#!/usr/bin/env bash
# MorvaneConfig and MorvaneCheck.exe with two guns of one model plugged in as Linux input devices
# (virtual USB guns, lib/guns.sh), in raw mode: MorvaneConfig lists each gun's links and event
# node after Wine's mouse by readable names, but no link named as an event link that leads to a
# mouse node, nor one whose name Wine opens as a DOS device; it saves the by-path links chosen for
# the two players and selects them when opened again; the checker finds both guns readable,
# refuses those links (the one by where it leads, the others by name) opening neither the links
# nor a DOS device (Wine's +file trace), finds player 2's gun gone once it is unplugged, and
# reports a saved path that the shim refuses. Last, an arcade gun chosen for player 1 is taught its
# reload, BTN_THUMB on its joystick node, by a press while the window asks for it; the profile saved
# gives Player1ReloadCode=BTN_THUMB and no trigger code.
set -uo pipefail
here=$(dirname "$0")
source "$here/lib/testbed.sh"
source "$here/lib/config_window.sh"
source "$here/lib/guns.sh"

tb_init "$1" config_linux
why=$(gun_setup 2>&1) || tb_fail "virtual guns cannot be made here: $why"
tb_start_x
cfg_setup
# One model (same name, vendor and product) twice. The serials differ, so each gun has a by-id
# link of its own (two guns with one serial share one); the ports tell them apart by path.
gun_start one --serial LTG0001
gun_start two --serial LTG0002
gun_usb_links one 1
gun_usb_links two 2
# Links named as udev names event links, which no list offers: one to gun two's mouse-protocol
# node (a wrong rule or a hand-made link), which delivers no event records, and two to gun one's
# event node under names that Wine opens as a DOS device (COM1, the serial port; NUL).
# Not in a command substitution: the links' names must reach this shell.
gun_mouse_link two 2>"$TB_WORK/mouse_link.err" || tb_fail "no mouse node for gun two: $(cat "$TB_WORK/mouse_link.err")"
gun_link one COM1.x-event-mouse
dos_com=$GUN_LINK
gun_link one x-event-mouse:NUL
dos_nul=$GUN_LINK
tb_log "links not offered: ${GUN_MOUSE_LINK[two]} -> ${GUN_MOUSE[two]}; $dos_com, $dos_nul -> ${GUN_EVENT[one]}"

# What the lists show after Wine's mouse, in order: the links by folder and name, then the event
# nodes by number. The guns' texts are written out; another pointer of the guest (a device with
# a left button, BTN_LEFT 0x110 in its key capabilities) is shown by its sysfs name.
has_left_button() {
    python3 - "$1" <<'EOF'
import struct, sys
# The kernel's long words in hex, without leading zeros (the guest's kernel and Python agree on
# the width of a long).
words = open('/sys/class/input/%s/device/capabilities/key' % sys.argv[1]).read().split()
width = struct.calcsize('l') * 2
bits = int(''.join(w.zfill(width) for w in words) or '0', 16)
sys.exit(0 if bits >> 0x110 & 1 else 1)
EOF
}
entries=("${GUN_NAME[one]} LTG0001 (by-id)" "${GUN_NAME[two]} LTG0002 (by-id)"
    "pci-0000:00:01.0-usb-0:1:1.0 (by-path)" "pci-0000:00:01.0-usb-0:2:1.0 (by-path)")
by_path_one=${entries[2]} by_path_two=${entries[3]}
for node in $(find /dev/input -maxdepth 1 -name 'event*' -printf '%f\n' | sed -n 's/^event\([0-9]*\)$/\1/p' | sort -n); do
    case /dev/input/event$node in
        "${GUN_EVENT[one]}") entries+=("${GUN_NAME[one]} (event$node)") ;;
        "${GUN_EVENT[two]}") entries+=("${GUN_NAME[two]} (event$node)") ;;
        *) has_left_button "event$node" && entries+=("$(cat "/sys/class/input/event$node/device/name") (event$node)") ;;
    esac
done
tb_log "expected Linux entries: ${entries[*]/#/|}"

tb_log "--- MorvaneConfig: choose and save"
dir=$(cfg_case_dir linux linux.ini "GUN=${GUN_EVENT[one]}")
tb_check "both lists show Wine's mouse, then the guns (not the link to a mouse node, nor those with DOS device names); gun one saved by its event node is selected; gun one's and gun two's by-path entries saved, selected when opened again" \
    cfg_driver "$dir" linux "$(cfg_winpath "$dir")" "${GUN_NAME[one]} (${GUN_EVENT[one]##*/})" "$by_path_one" "$by_path_two" "${entries[@]}"
tb_check "Player1Device and Player2Device hold the guns' by-path links, every other line kept" cfg_saved "$dir" \
    "General|UseConfig|Vortex" "General|MultiGun|raw" "General|Player1Device|${GUN_BY_PATH[one]}" \
    "General|Player2Device|${GUN_BY_PATH[two]}" "Vortex|Player1HideGunSight|0" "Vortex|Player2HideGunSight|1" \
    "Vortex|Player1AutoReload|0" "Vortex|Player2AutoReload|1" "Vortex|Player1OffscreenReload|0" \
    "Vortex|Player2OffscreenReload|0"

# devices DIR: MorvaneCheck.exe --devices over DIR's Morvane.ini, as a player runs it there; its
# lines for player 1 and 2 in PLAYER[1] and PLAYER[2], the paths that it lists in LISTED.
declare -A PLAYER=()
LISTED=
devices() {
    local dir=$1 out
    cp "$TB_DIST/MorvaneCheck.exe" "$dir/"
    tb_wine_start 60 "$dir" MorvaneCheck.exe --devices
    tb_wait_exit "$TB_LAST_PID" 60 || tb_log "MorvaneCheck.exe --devices ended with $?"
    out=$(tr -d '\r' <"$dir/MorvaneCheck.exe.out")
    sed 's/^/    /' <<<"$out" >&2
    PLAYER[1]=$(grep -m1 '^player 1: ' <<<"$out")
    PLAYER[2]=$(grep -m1 '^player 2: ' <<<"$out")
    LISTED=$(sed -n 's/^  "\(.*\)"$/\1/p' <<<"$out")
}
# listed PATH / unlisted PATH: the last run listed PATH among the Linux pointer devices, or not.
listed() { grep -qxF -- "$1" <<<"$LISTED"; }
unlisted() { ! listed "$1"; }
# says PLAYER TEXT...: that player's line holds each TEXT.
says() {
    local line=${PLAYER[$1]} text
    shift
    for text in "$@"; do [[ $line == *"$text"* ]] || return 1; done
}

tb_log "--- MorvaneCheck.exe --devices on the saved profile"
devices "$dir"
for player in 1 2; do
    gun=$([ "$player" = 1 ] && echo one || echo two)
    tb_check "player $player's gun ${GUN_BY_PATH[$gun]} is present and readable" \
        says "$player" "\"${GUN_BY_PATH[$gun]}\" is present and readable"
done

tb_check "the checker lists gun one's by-id link, with MorvaneConfig's code" listed "${GUN_BY_ID[one]}"
for link in "${GUN_MOUSE_LINK[two]}" "$dos_com" "$dos_nul"; do
    tb_check "... and not $link" unlisted "$link"
done

# Saved links that the shim does not follow: each refused, and neither the link nor a DOS device
# opened, as Wine's trace of every file opened by name shows. The trace has the opens of the run:
# player 1's working link in the first profile is followed to its event node, which is opened.
tb_log "--- saved links to a mouse node and with DOS device names, under Wine's +file trace"
traced() {
    local name=$1 player1=$2 player2=$3
    mkdir -p "$TB_WORK/$name"
    sed -e "s|^Player1Device=.*|Player1Device=$player1|" -e "s|^Player2Device=.*|Player2Device=$player2|" \
        "$dir/Morvane.ini" >"$TB_WORK/$name/Morvane.ini"
    TB_WINEDEBUG=+file devices "$TB_WORK/$name"
    TRACE=$TB_WORK/$name/MorvaneCheck.exe.err
}
traced com "${GUN_BY_ID[one]}" "$dos_com"
tb_check "player 1's by-id link is present and readable" says 1 "\"${GUN_BY_ID[one]}\" is present and readable"
tb_check "... read from the event node that it leads to (the trace shows its open)" \
    tb_opened "$TRACE" "$(tb_traced_path "${GUN_EVENT[one]}")"
tb_check "... not from the link" tb_opens_none "$TRACE" "${GUN_BY_ID[one]##*/}"
tb_check "player 2's link named COM1.x is refused by its name" \
    says 2 "gets no input" "\"$dos_com\" names a DOS device" "so the shim does not open it"
tb_check "... and neither that link nor COM1 or NUL is opened" tb_opens_none "$TRACE" "${dos_com##*/}" "${GUN_DOS_OPENS[@]}"
traced nul "${GUN_MOUSE_LINK[two]}" "$dos_nul"
tb_check "player 1's link to a mouse node is refused with where it leads" \
    says 1 "gets no input" "its link \"${GUN_MOUSE_LINK[two]}\" leads to ${GUN_MOUSE[two]}, which is not an event node"
tb_check "player 2's link named ...:NUL is refused by its name" \
    says 2 "gets no input" "\"$dos_nul\" names a DOS device" "so the shim does not open it"
tb_check "... and neither those links, the mouse node, nor COM1 or NUL is opened" tb_opens_none "$TRACE" \
    "${GUN_MOUSE_LINK[two]##*/}" "$(tb_traced_path "${GUN_MOUSE[two]}")" "${dos_nul##*/}" "${GUN_DOS_OPENS[@]}"

tb_log "--- gun two unplugged"
gun_stop two
devices "$dir"
tb_check "player 1's gun is still present and readable" says 1 "\"${GUN_BY_PATH[one]}\" is present and readable"
tb_check "player 2's gun is not present" says 2 "gets no input" "not present" "\"${GUN_BY_PATH[two]}\""

tb_log "--- a saved path that the shim refuses"
refused=$TB_WORK/refused
mkdir -p "$refused"
sed 's|^Player2Device=.*|Player2Device=/dev/input/mouse0|' "$dir/Morvane.ini" >"$refused/Morvane.ini"
devices "$refused"
tb_check "player 2's /dev/input/mouse0 is reported as refused, not looked for" \
    says 2 "gets no input" "\"/dev/input/mouse0\"" "the shim does not open it"
tb_check "player 1's gun is still present and readable" says 1 "\"${GUN_BY_PATH[one]}\" is present and readable"

tb_log "--- MorvaneConfig: an arcade gun learns its reload"
# Its trigger BTN_LEFT on its mouse node, which the lists offer by its sysfs name; its reload
# BTN_THUMB on its joystick node, which they do not offer.
gun_start arcade --kind arcade --name "Lumtrax Arcade Gun" --vid d209 --pid 1601 --serial LTA0001
arcade_node=${GUN_EVENT[arcade]##*/}
arcade_entry="$(cat "/sys/class/input/$arcade_node/device/name") ($arcade_node)"
learn=$(cfg_case_dir learn linux.ini "GUN=${GUN_BY_PATH[one]}")
cfg_driver_start "$learn" learn "$(cfg_winpath "$learn")" "$arcade_entry" "$by_path_one"
# Pressed once the window asks, not before: a press before the learning began is not taken.
if tb_wait_file "$learn/config_driver.exe.out" 'ok: clicking cmdPlayer1LearnReload asks' 60 "$CFG_DRIVER_PID" >/dev/null; then
    if ! gun_send arcade "down joy 2" || ! gun_send arcade "up joy 2"; then
        tb_log "the arcade gun refused the press: $GUN_ANSWER"
    fi
else
    tb_log "the window did not ask for the reload"
fi
tb_check "player 1's arcade gun chosen, its reload learnt from the joystick node and shown, the profile saved" \
    cfg_driver_end "$learn"
tb_check "Player1ReloadCode=BTN_THUMB added to [General], no trigger code, every other line kept" cfg_saved "$learn" \
    "General|UseConfig|Vortex" "General|MultiGun|raw" "General|Player1Device|${GUN_EVENT[arcade]}" \
    "General|Player2Device|${GUN_BY_PATH[one]}" "Vortex|Player1HideGunSight|0" "Vortex|Player2HideGunSight|1" \
    "Vortex|Player1AutoReload|0" "Vortex|Player2AutoReload|1" "Vortex|Player1OffscreenReload|0" \
    "Vortex|Player2OffscreenReload|0" "General|Player1ReloadCode|BTN_THUMB"
gun_stop arcade

tb_finish
