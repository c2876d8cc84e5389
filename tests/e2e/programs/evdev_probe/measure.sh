#!/usr/bin/env bash
# Measures how Wine reads a Linux input device, with two virtual guns (tests/e2e/lib/guns.sh) and
# evdev_probe.exe, and prints what it finds: whether udev makes links for the guns, the report
# descriptors as read through Z:\sys, which forms of the names open, the event records that
# reads return, a read across an unplug, and opening again after the gun is back. As root, in the
# lab's guest (or a machine with Wine that runs 32-bit programs):
#     bash tests/lab/run.sh --platform wine8 build/win32 measure bash tests/e2e/programs/evdev_probe/measure.sh build/win32
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/lib/testbed.sh"
source "$here/lib/guns.sh"

tb_init "$1" evdev_measure
probe=$TB_BUILD/tests/e2e/programs/evdev_probe.exe
[ -f "$probe" ] || tb_fail "no $probe (build the target build)"
gun_setup || tb_fail "cannot make virtual guns here"
tb_log "kernel $(uname -r), $(wine --version)"

links() { tb_log "$1: $(cd /dev/input && find by-id by-path -maxdepth 1 -printf '%p -> %l; ' 2>/dev/null)"; }
hex() { od -An -tx1 -v "$1" | tr -d ' \n'; }

# probe_start NAME ARGS...: the probe in the background, its lines in $TB_WORK/probe.NAME.out.
probe_start() {
    local name=$1
    shift
    PROBE_OUT=$TB_WORK/probe.$name.out
    (cd "$TB_WORK" && exec timeout "$(tb_seconds 120)" wine "$probe" "$@" >"$PROBE_OUT" 2>"$PROBE_OUT.err") &
    PROBE_PID=$!
    TB_PIDS+=("$PROBE_PID")
}
probe_wait_line() { tb_wait_file "$PROBE_OUT" "$1" 60 >/dev/null || tb_log "probe: no line \"$1\""; }
probe_end() {
    tb_wait_exit "$PROBE_PID" 60
    tb_log "probe exit code $?:"
    tr -d '\r' <"$PROBE_OUT" | sed 's/^/    /' >&2
}

gun_start a --name "Lumtrax Test Gun 1" --serial LTG0001
gun_start b --name "Lumtrax Test Gun 2" --serial LTG0002 --pid 0002 --range 0:1023
links "links without udev"
tb_log "guns still there: $(ls "${GUN_EVENT[a]}" "${GUN_EVENT[b]}" 2>&1 | tr '\n' ' ')"
if gun_udev; then
    links "links with udev's daemon running (after trigger and settle)"
    for gun in a b; do
        tb_log "udev's view of gun $gun: $(udevadm info --query=property --name="${GUN_EVENT[$gun]}" 2>&1 |
            grep -E '^(ID_BUS|ID_INPUT|ID_INPUT_MOUSE|ID_PATH|ID_SERIAL|ID_MODEL|DEVLINKS)=' | tr '\n' ' ')"
    done
else
    tb_log "no udev daemon here"
fi
gun_usb_links a 1
gun_usb_links b 2
links "links after gun_usb_links"

winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The report descriptors through Wine's Z: drive against the kernel's bytes.
for gun in a b; do
    sysfs=$(gun_descriptor "$gun")
    probe_start "descriptor.$gun" file "$(winpath "$sysfs")"
    probe_end
    read_hex=$(tr -d '\r' <"$PROBE_OUT" | sed -nE 's/.* hex=([0-9a-f]*).*/\1/p')
    kernel_hex=$(hex "$sysfs")
    tb_log "gun $gun descriptor: the kernel's has $((${#kernel_hex} / 2)) bytes ($kernel_hex);" \
        "read through Wine the same: $([ -n "$read_hex" ] && [ "$read_hex" = "$kernel_hex" ] && echo yes || echo NO)"
done

# Each name of gun a opens; one read each (a move sent once the read is pending).
x=100
for path in "${GUN_EVENT[a]}" "${GUN_BY_ID[a]}" "${GUN_BY_PATH[a]}"; do
    probe_start open open "$(winpath "$path")"
    probe_wait_line ' pending|returned=|^open form=.* error'
    x=$((x + 100))
    sleep 0.5
    gun_send a "move $x 200"
    probe_end
done

# A read across an unplug, and opening again (event node of gun a).
session() {
    local gun=$1 port=$2 path=$3
    shift 3
    tb_log "session on $path (gun $gun)"
    probe_start "session.$gun" session "$(winpath "$path")"
    probe_wait_line '^opened'
    gun_send "$gun" "move 1 2"
    gun_send "$gun" "move 3 4"
    gun_send "$gun" "move 5 6"
    probe_wait_line '^press pending'
    gun_send "$gun" "down 1"
    probe_wait_line '^unplug pending'
    sleep 0.5
    local before=${GUN_EVENT[$gun]}
    gun_stop "$gun"
    probe_wait_line '^closed'
    sleep 1
    gun_start "$gun" "$@"
    tb_log "gun $gun back: ${GUN_EVENT[$gun]} (was $before)"
    gun_usb_links "$gun" "$port"
    probe_wait_line '^replugged (pending|returned)'
    sleep 0.5
    gun_send "$gun" "move 7 8"
    probe_end
}
session a 1 "${GUN_EVENT[a]}" --name "Lumtrax Test Gun 1" --serial LTG0001
session b 2 "${GUN_BY_PATH[b]}" --name "Lumtrax Test Gun 2" --serial LTG0002 --pid 0002 --range 0:1023
tb_finish
