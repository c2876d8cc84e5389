# shellcheck shell=bash
# Virtual light guns for end-to-end scripts: USB absolute pointers that the kernel makes through
# /dev/uhid (tests/e2e/programs/virtual_gun, a Linux program of the host build), each driven by
# commands as it runs, and the /dev/input links a real USB gun would have. Needs root (the lab's
# guest runs the tests as root). Source after testbed.sh and tb_init.
#
#     gun_setup                  load the drivers a uhid gun needs; 1 (with the reason on stderr)
#                                where that cannot be done here
#     gun_udev                   start udev's daemon if none runs (the lab's guest starts none);
#                                1 where there is no udev. It makes no link for a uhid gun, which
#                                has no USB device above it (udev 252 and 257 in the lab's guests:
#                                ID_INPUT_MOUSE=1, ID_SERIAL=noserial, no ID_BUS, no ID_PATH), and
#                                its coldplug loads drivers that add input devices: gun_usb_links
#                                makes the links instead
#     gun_uinput                 load the driver that a uinput gun (virtual_gun --kind uinput, guncon2
#                                or guncon3) needs;
#                                1 (with the reason on stderr) where that cannot be done here
#     gun_start GUN [OPTION...]  plug in gun GUN (any word naming it in the script) with
#                                virtual_gun's options (--kind, --name, --vid, --pid, --serial,
#                                --range, --x-range, --y-range); waits for its event node
#                                (GUN_EVENT[GUN], /dev/input/eventN: the pointer's, and GUN_HID[GUN],
#                                its HID id, "none" for a uinput gun), and for a gun of another kind
#                                than the plain mouse every node of it (GUN_NODES[GUN], the paths
#                                separated by ",", the pointer's first)
#     gun_send GUN COMMAND       one command (move X Y, down [NODE] N, up [NODE] N, click X Y [N [MS]], stream HZ
#                                MS X Y X2 Y2: see virtual_gun's gun_command.h); returns once the
#                                kernel has the reports; 1 if the gun refused it. GUN_ANSWER holds
#                                the gun's answer line
#     gun_stop GUN               unplug it (and remove its links, as udev does) and wait for its end
#     gun_usb_links GUN PORT     make the links that udev makes for a USB mouse at root hub PORT:
#                                /dev/input/by-id/usb-<name>_<serial>-event-mouse and
#                                /dev/input/by-path/pci-0000:00:01.0-usb-0:PORT:1.0-event-mouse (the
#                                name's spaces as "_"); sets GUN_BY_ID[GUN] and GUN_BY_PATH[GUN].
#                                Call again after a gun_start of the same GUN, as udev would.
#     gun_mouse_link GUN         make a by-id link named as udev names an event link, but leading
#                                to the gun's mouse-protocol node (mousedev's /dev/input/mouseN,
#                                which delivers no event records), as a wrong rule or a hand-made
#                                link would: /dev/input/by-id/usb-<name>_<serial>-if01-event-mouse;
#                                sets GUN_MOUSE_LINK[GUN] and GUN_MOUSE[GUN] (/dev/input/mouseN);
#                                1 (with the reason on stderr) when the gun has no mouse node
#     gun_link GUN NAME          make a by-id link of any NAME (one that Wine would open as a DOS
#                                device, say) leading to the gun's event node, as a hand-made link
#                                would; sets GUN_LINK (its path)
#     gun_descriptor GUN         path of its HID report descriptor in sysfs
#
# GUN_DOS_OPENS: COM1 and NUL as Wine's +file trace names them once it has taken a path for the
# device (texts for tb_opens_none): the Win32 and the NT device path, each "\" doubled.
#
# Each gun's answers are kept in $TB_WORK/gun.GUN.out. Every gun, link and daemon started here
# is ended or removed when the script exits (testbed's cleanup).

declare -A GUN_EVENT=() GUN_HID=() GUN_PID=() GUN_FD=() GUN_BY_ID=() GUN_BY_PATH=() GUN_NAME=() GUN_SERIAL=()
declare -A GUN_MOUSE=() GUN_MOUSE_LINK=() GUN_NODES=()
GUN_LINKS=()
GUN_DOS_OPENS=('\\\\.\\COM1' '\\??\\COM1' '\\\\.\\NUL' '\\??\\NUL')
GUN_LINK=
GUN_UDEVD_PID=
GUN_ANSWER=

# The host build that made the gun: the one the target build was configured with.
gun__program() { tb_host_program tests/e2e/programs/virtual_gun/virtual_gun; }

gun_setup() {
    if [ "$(id -u)" != 0 ]; then
        echo "virtual guns need root (/dev/uhid, modprobe)" >&2
        return 1
    fi
    local module
    for module in uhid hid-generic evdev; do
        # Built into some kernels: then there is no module, and nothing to load.
        modprobe "$module" 2>/dev/null || grep -qE "/($module|${module//-/_})\.ko" "/lib/modules/$(uname -r)/modules.builtin" 2>/dev/null ||
            { echo "cannot load the kernel module $module" >&2; return 1; }
    done
    [ -c /dev/uhid ] || { echo "no /dev/uhid" >&2; return 1; }
    [ -x "$(gun__program)" ] || { echo "no $(gun__program) (build the host build)" >&2; return 1; }
}

gun_uinput() {
    modprobe uinput 2>/dev/null || grep -q '/uinput\.ko' "/lib/modules/$(uname -r)/modules.builtin" 2>/dev/null ||
        { echo "cannot load the kernel module uinput" >&2; return 1; }
    [ -c /dev/uinput ] || { echo "no /dev/uinput" >&2; return 1; }
}

gun_udev() {
    pgrep -x systemd-udevd >/dev/null && return 0
    local udevd
    for udevd in /lib/systemd/systemd-udevd /usr/lib/systemd/systemd-udevd; do
        [ -x "$udevd" ] || continue
        "$udevd" --daemon || return 1
        GUN_UDEVD_PID=$(pgrep -xn systemd-udevd)
        udevadm trigger --action=add >/dev/null 2>&1
        timeout "$(tb_seconds 30)" udevadm settle
        return 0
    done
    return 1
}

gun_start() {
    local gun=$1 out=$TB_WORK/gun.$1.out fifo=$TB_WORK/gun.$1.in fd line i j
    shift
    [ -z "${GUN_PID[$gun]:-}" ] || tb_fail "gun $gun is plugged in already"
    GUN_NAME[$gun]="Lumtrax Test Gun 1" GUN_SERIAL[$gun]=LTG0001
    for ((i = 1; i < $#; i++)); do
        case ${!i} in
            --name) j=$((i + 1)); GUN_NAME[$gun]=${!j} ;;
            --serial) j=$((i + 1)); GUN_SERIAL[$gun]=${!j} ;;
        esac
    done
    rm -f "$fifo"
    mkfifo "$fifo"
    # Opened for reading and writing, which does not wait for the other end. Closing it is the
    # end of the gun's input, which unplugs it too.
    exec {fd}<>"$fifo"
    GUN_FD[$gun]=$fd
    : >"$out"
    tb_start_bg gun__exec "$fd" "$fifo" "$out" "$(gun__program)" --wait "$(tb_seconds 10)" "$@"
    GUN_PID[$gun]=$TB_LAST_PID
    line=$(tb_wait_file "$out" '^(gun|error) ' 15) || tb_fail "gun $gun: no answer from virtual_gun"
    [[ $line == gun* ]] || tb_fail "gun $gun: $line"
    GUN_EVENT[$gun]=$(sed -nE 's/.* event=([^ ]*).*/\1/p' <<<"$line")
    GUN_HID[$gun]=$(sed -nE 's/.* hid=([^ ]*).*/\1/p' <<<"$line")
    GUN_NODES[$gun]=$(sed -nE 's/.* nodes=([^ ]*).*/\1/p' <<<"$line")
    tb_log "gun $gun plugged in: $line"
}

# In the gun's process: input from the fifo (a job started with & would otherwise read
# /dev/null), without the script's end of it, whose closing is the gun's end of input.
gun__exec() {
    local fd=$1 fifo=$2 out=$3
    shift 3
    exec {fd}>&-
    exec "$@" <"$fifo" >"$out" 2>&1
}

# The gun's output is read through a descriptor kept open from its first command on, line by
# line as it grows: no program is started and no line read twice (under emulation a program's
# start took a seventh of a second, and each look slowed the game).
declare -A GUN_READ=() GUN_PART=()
GUN_LINE=
# gun__line GUN: the next whole line of the gun's output in GUN_LINE; 1 when none has come yet.
gun__line() {
    local part=
    if IFS= read -r -u "${GUN_READ[$1]}" part; then
        GUN_LINE=${GUN_PART[$1]:-}$part
        GUN_PART[$1]=
        return 0
    fi
    GUN_PART[$1]+=$part
    return 1
}

gun_send() {
    local gun=$1 out=$TB_WORK/gun.$1.out deadline fd
    shift
    [ -n "${GUN_FD[$gun]:-}" ] || tb_fail "gun $gun is not plugged in"
    if [ -z "${GUN_READ[$gun]:-}" ]; then
        exec {fd}<"$out" || tb_fail "cannot read gun $gun's output"
        GUN_READ[$gun]=$fd
    fi
    # The answer is the first answer line after those written so far.
    while gun__line "$gun"; do :; done
    deadline=$((SECONDS + 10 * TB_TIME_SCALE))
    printf '%s\n' "$*" >&"${GUN_FD[$gun]}"
    while [ "$SECONDS" -lt "$deadline" ]; do
        if ! gun__line "$gun"; then
            tb_nap 0.01
            continue
        fi
        [[ $GUN_LINE =~ ^(ok|error)\  ]] || continue
        GUN_ANSWER=$GUN_LINE
        [[ $GUN_LINE == ok* ]] && return 0
        tb_log "gun $gun: $GUN_LINE"
        return 1
    done
    tb_fail "gun $gun did not answer \"$*\""
}

gun_stop() {
    local gun=$1 link fd
    [ -n "${GUN_PID[$gun]:-}" ] || return 0
    printf 'quit\n' >&"${GUN_FD[$gun]}" 2>/dev/null
    tb_wait_exit "${GUN_PID[$gun]}" 10 >/dev/null
    fd=${GUN_FD[$gun]}
    exec {fd}>&-
    # Not left in the work folder: the lab copies that back to a share that takes no fifos.
    rm -f "$TB_WORK/gun.$gun.in"
    for link in "${GUN_BY_ID[$gun]:-}" "${GUN_BY_PATH[$gun]:-}" "${GUN_MOUSE_LINK[$gun]:-}"; do
        [ -n "$link" ] && rm -f "$link"
    done
    fd=${GUN_READ[$gun]:-}
    [ -z "$fd" ] || exec {fd}<&-
    unset "GUN_PID[$gun]" "GUN_FD[$gun]" "GUN_READ[$gun]" "GUN_PART[$gun]"
}

gun_usb_links() {
    local gun=$1 port=$2 node=${GUN_EVENT[$1]:-}
    [ -n "$node" ] || tb_fail "gun $gun is not plugged in"
    mkdir -p /dev/input/by-id /dev/input/by-path
    GUN_BY_ID[$gun]=/dev/input/by-id/usb-${GUN_NAME[$gun]// /_}_${GUN_SERIAL[$gun]}-event-mouse
    GUN_BY_PATH[$gun]=/dev/input/by-path/pci-0000:00:01.0-usb-0:$port:1.0-event-mouse
    # Relative, as udev's are.
    ln -sfn "../${node##*/}" "${GUN_BY_ID[$gun]}"
    ln -sfn "../${node##*/}" "${GUN_BY_PATH[$gun]}"
}

gun_mouse_link() {
    local gun=$1 node=${GUN_EVENT[$1]:-} mouse i
    [ -n "$node" ] || tb_fail "gun $gun is not plugged in"
    # mousedev makes a mouseN node beside each pointer's event node; built into some kernels.
    modprobe mousedev 2>/dev/null || grep -q '/mousedev\.ko' "/lib/modules/$(uname -r)/modules.builtin" 2>/dev/null ||
        { echo "cannot load the kernel module mousedev" >&2; return 1; }
    local bound
    bound=$(($(tb_seconds 5) * 10))
    for ((i = 0; i < bound; i++)); do
        mouse=$(find "/sys/class/input/${node##*/}/device/" -maxdepth 1 -name 'mouse[0-9]*' -printf '%f\n' | head -n1)
        [ -n "$mouse" ] && [ -c "/dev/input/$mouse" ] && break
        tb_nap 0.1
    done
    [ -n "$mouse" ] && [ -c "/dev/input/$mouse" ] || { echo "gun $gun has no mouse node" >&2; return 1; }
    mkdir -p /dev/input/by-id
    GUN_MOUSE[$gun]=/dev/input/$mouse
    GUN_MOUSE_LINK[$gun]=/dev/input/by-id/usb-${GUN_NAME[$gun]// /_}_${GUN_SERIAL[$gun]}-if01-event-mouse
    ln -sfn "../$mouse" "${GUN_MOUSE_LINK[$gun]}"
}

gun_link() {
    local gun=$1 name=$2 node=${GUN_EVENT[$1]:-}
    [ -n "$node" ] || tb_fail "gun $gun is not plugged in"
    mkdir -p /dev/input/by-id
    GUN_LINK=/dev/input/by-id/$name
    GUN_LINKS+=("$GUN_LINK")
    ln -sfn "../${node##*/}" "$GUN_LINK"
}

gun_descriptor() { printf '/sys/class/input/%s/device/device/report_descriptor\n' "${GUN_EVENT[$1]##*/}"; }

gun__cleanup() {
    local gun link
    for gun in "${!GUN_PID[@]}"; do gun_stop "$gun"; done
    # The hand-made links too: later scripts in the same machine list /dev/input/by-id.
    for gun in "${!GUN_MOUSE_LINK[@]}"; do rm -f "${GUN_MOUSE_LINK[$gun]}"; done
    for link in "${GUN_LINKS[@]}"; do rm -f "$link"; done
    if [ -n "$GUN_UDEVD_PID" ]; then
        kill -TERM "$GUN_UDEVD_PID" 2>/dev/null
    fi
}
TB_CLEANUP_HOOKS+=(gun__cleanup)
