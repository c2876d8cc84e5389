#!/usr/bin/env bash
# One Wine session shared by the end-to-end scripts of a run in the lab's guest: a prefix, its
# server, an Xvfb display and the program that keeps Wine's services and desktop up. Under
# emulation a script pays 20 to 60 s before its first program runs (the prefix copied, the server
# reading the registry, the services and the desktop started); shared, that is paid once. A script
# that changes the prefix for the scripts after it (the registry, the DPI), or needs a fresh pointer
# history, keeps one of its own (tb_init ... --own-session). ctest runs "start" before the first script that needs it and "stop"
# after the last (a fixture); in the guest, the start's try leaves what it started running.
# Starting never fails a run: a script that finds no session makes its own prefix, as before, and
# says so.
#     wine_session.sh start|stop BUILD
set -uo pipefail
action=${1:?usage: wine_session.sh start|stop BUILD}
source "$(dirname "$0")/testbed.sh"
TB_BUILD=$(cd "${2:?BUILD}" && pwd) || exit 2
TB_NAME=wine_session
dir=$(tb_session_dir)

session_stop() {
    [ -d "$dir" ] || return 0
    if [ -d "$dir/prefix" ]; then
        WINEPREFIX=$dir/prefix timeout 20 wineserver -k >/dev/null 2>&1
        WINEPREFIX=$dir/prefix timeout 20 wineserver -w >/dev/null 2>&1
    fi
    local pid
    for pid in Xvfb wine_keeper; do
        pid=$(cat "$dir/$pid.pid" 2>/dev/null) && kill -KILL "$pid" 2>/dev/null
    done
    # In the guest, the start's control group holds all that the session started.
    if [ -f "$dir/group" ]; then
        source "$TB_SOURCE/tests/lab/try_group.sh"
        try_group_end "$(cat "$dir/group")" || echo "some processes of the shared session would not end" >&2
    fi
    rm -rf "$dir"
}

session_start() {
    session_stop
    mkdir -p "$dir"
    export WINEARCH=win32 WINEDEBUG=-all WINEPREFIX=$dir/prefix
    bash "$TB_SOURCE/scripts/make-wineprefix.sh" "$WINEPREFIX" || { echo "could not make the prefix"; return 1; }
    tb_log "prefix $WINEPREFIX"
    # The dialogs' font, as cfg_setup gives a prefix of its own: the same prefix for every script,
    # whichever runs first.
    local font
    for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
        [ -f "$font" ] && cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
    wineserver -p >/dev/null 2>&1 </dev/null || { echo "could not start the Wine server"; return 1; }
    tb__xvfb "$dir" || { echo "$TB__WHY"; return 1; }
    echo "$TB_XVFB_PID" >"$dir/Xvfb.pid"
    echo "$DISPLAY" >"$dir/display"
    tb__keep_wine "$dir" || { echo "$TB__WHY"; return 1; }
    echo "$TB_KEEPER_PID" >"$dir/wine_keeper.pid"
    tb_log "Xvfb on $DISPLAY, server and keeper started, Wine's desktop up"
    # Ready once a program that lists Raw Input devices has run: the services and the desktop
    # are up, as every script's first program needs them.
    local driver=$TB_BUILD/tests/e2e/programs/config_driver/config_driver.exe mice=
    [ -f "$driver" ] || { echo "no $driver (build the target first)"; return 1; }
    mice=$(cd "$dir" && wine "$driver" mice 2>/dev/null | tr -d '\r') ||
        { echo "the first program did not run through"; return 1; }
    tb_log "up on $DISPLAY; Wine's Raw Input mice: ${mice:-none}"
    [ -r /proc/self/cgroup ] && [ -n "${LUMTRAX_LAB_INSIDE:-}" ] &&
        sed -n 's|^0::|/sys/fs/cgroup|p' /proc/self/cgroup >"$dir/group"
    touch "$dir/ready"
}

case $action in
    start)
        if [ "${LUMTRAX_LAB_INSIDE:-0}" != 1 ]; then
            echo "not needed here: outside the lab's guest each script starts its own Wine in seconds"
            exit 0
        fi
        # Whatever fails, the scripts go on with prefixes of their own, told why. Each step shows
        # as it ends, so a start that its time limit ends still says how far it came.
        if session_start 2>&1 | tee "$dir.log"; then
            :
        else
            reason=$(tail -n1 "$dir.log")
            session_stop
            mkdir -p "$dir" && echo "$reason" >"$dir/start.log"
            echo "the shared Wine session did not start: $reason"
        fi
        exit 0
        ;;
    stop) session_stop; exit 0 ;;
    *) echo "usage: wine_session.sh start|stop BUILD" >&2; exit 2 ;;
esac
