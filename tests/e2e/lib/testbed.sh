# shellcheck shell=bash
# Test bed for end-to-end scripts: a private 32-bit Wine prefix, a private Xvfb display, game
# folders, Windows programs in the background, window waits, xdotool input and screenshots.
# Everything it starts is ended by process id when the script exits. Every wait has a timeout.
#
# Usage (in a tests/e2e/*.test.sh script, whose first argument is the target build folder):
#     source "$(dirname "$0")/lib/testbed.sh"
#     tb_init "$1" my_case           # work folder, prefix, cleanup trap
#     tb_start_x                     # Xvfb of its own; exports DISPLAY
#     dir=$(tb_game_dir game "$TB_BUILD/demo/LumtraxDemo.exe" "$TB_SOURCE/demo/Morvane.ini")
#     tb_wine_start 60 "$dir" LumtraxDemo.exe --log run.log
#     wid=$(tb_wait_window "Lumtrax Demo" 20) || tb_fail "no window"
#     tb_click 100 100 1 150
#     tb_wait_exit "$TB_LAST_PID" 20; echo "exit code $?"
#
# Variables (set by tb_init):
#     TB_BUILD    the target build folder (absolute)
#     TB_SOURCE   the source tree (absolute)
#     TB_WORK     this script's work folder, $TB_BUILD/e2e/<name>.<platform> (LUMTRAX_PLATFORM, the
#                 Wine platform it runs under; <name> alone without one), emptied at start
#     TB_DIST     $TB_BUILD/dist (DINPUT.DLL and the other deliverables)
#     WINEPREFIX  this script's own prefix (exported), $TB_WORK/prefix, or the shared session's
#     TB_SESSION  the shared session's folder when the script uses it, else empty
#     TB_LAST_PID pid of the last program started by tb_wine_start / tb_start_bg
# Settings (environment, optional):
#     TB_KEEP_PREFIX=1   keep $TB_WORK/prefix after the run (default: removed at exit)
#     TB_SCREEN=WxHxD    Xvfb screen (default 1024x768x24)
#     TB_WINEDEBUG=...   WINEDEBUG for tb_wine_start (default -all), e.g. +dinput to trace calls
#     LUMTRAX_TIME_SCALE=N  multiplies every time limit (default 1): the lab's emulated guest runs
#                        programs several times slower. Hold times are never scaled.
#
# Functions:
#     tb_init BUILD NAME [--own-session]
#                                    set up the variables, the work folder, the prefix and the trap;
#                                    where the shared session is up (wine_session.sh), its prefix,
#                                    server and display are used, unless --own-session: a script
#                                    that changes the prefix for the scripts after it asks for that
#     tb_log MSG...                  print a line prefixed with the script's name (stderr)
#     tb_fail MSG...                 print MSG and exit 1 (the trap cleans up)
#     tb_check COND_DESC CMD...      run CMD; on failure count it and print COND_DESC, go on
#     tb_finish                      exit 1 if any tb_check failed, else 0
#     tb_start_x                     start Xvfb on a free display number; export DISPLAY; keep
#                                    Wine's services and desktop up on it until the script ends
#     tb_game_dir NAME EXE [INI]     fresh $TB_WORK/NAME with DINPUT.DLL, EXE and INI (as
#                                    Morvane.ini); prints the folder
#     tb_restart_wine                end the prefix's programs and server and start them anew,
#                                    for settings that Wine reads once per session (the DPI)
#     tb_wine_start SECS DIR EXE [ARGS...]
#                                    run EXE from DIR under wine in the background, at most SECS
#                                    seconds, with dinput=n,b and $TB_WINEDEBUG; stdout/stderr go
#                                    to DIR/EXE.out and DIR/EXE.err; sets TB_LAST_PID
#     tb_start_bg CMD...             run any command in the background, ended at exit; sets
#                                    TB_LAST_PID
#     tb_wine_mouse                  print the name of Wine's Raw Input mouse, as Wine gives it
#                                    (its instance part differs between Wine versions)
#     tb_wait_exit PID SECS          wait for PID to end; returns its exit code (124: timed out,
#                                    and then it is killed)
#     tb_wait_window TITLE SECS [PID]
#                                    wait for a visible X window whose name is exactly TITLE;
#                                    prints its id (first match); returns 1 on timeout, or once
#                                    the program PID has ended
#     tb_wait_window_gone TITLE SECS wait until no visible window has that name
#     tb_wait_file FILE REGEX SECS [PID]
#                                    wait until FILE has a line matching REGEX (grep -E); prints
#                                    the first such line; returns 1 on timeout, or soon after the
#                                    program PID has ended
#     tb_nap SECS                    wait SECS (fractions too) without starting a program
#     tb_follow FILE LINE [PID] [INTERVAL]
#                                    follow FILE from line LINE on (one tail process, looking
#                                    every INTERVAL seconds, default 0.1); with PID, the lines end
#                                    soon after that program has ended
#     tb_follow_line DEADLINE        the next line followed (carriage return dropped) in TB_LINE;
#                                    returns 1 once SECONDS reaches DEADLINE or the lines end
#     tb_unfollow                    end the following
#     tb_running PID                 whether PID runs (a child that has ended and is not yet
#                                    reaped does not)
#     tb_focus WID                   give the window the keyboard focus and raise it
#     tb_move X Y                    move the pointer to screen point X,Y
#     tb_click X Y [BUTTON] [HOLD_MS]
#                                    move to X,Y, press BUTTON (1 left, 2 middle, 3 right, 8 and 9
#                                    the X buttons), hold HOLD_MS (default 150), release
#     tb_button_down BUTTON / tb_button_up BUTTON
#     tb_key KEY [HOLD_MS]           press and release an X key name (e.g. F12), held HOLD_MS
#     tb_screenshot FILE             save the whole screen as an image (PNG by extension)
#     tb_debug_lines ERR             the debug strings (OutputDebugStringA) in the Wine log ERR of a
#                                    program started with TB_WINEDEBUG=+debugstr,warn+seh, unescaped,
#                                    one per line
#     tb_opened ERR TEXT             in the Wine log ERR of a program started with TB_WINEDEBUG
#                                    holding +file, a line that opens a file by name (kernelbase's
#                                    CreateFileW, ntdll's NtCreateFile) holds TEXT (fixed, any case;
#                                    Wine quotes names and doubles each "\": tb_traced_path)
#     tb_opens_none ERR TEXT...      no such line holds any TEXT; 1 also when the log has no such
#                                    line at all (no trace to judge by)
#     tb_traced_path PATH            the Linux PATH as Wine's trace names it on the Z: drive, quoted:
#                                    /dev/input/event5 -> Z:\\dev\\input\\event5"
#     tb_cleanup                     end everything started (also run by the EXIT trap); first runs
#                                    the functions a helper added to TB_CLEANUP_HOOKS
#
# Hold keys and buttons at least 100 ms: a shorter press can fall between two polls of a game.

TB_TIME_SCALE=${LUMTRAX_TIME_SCALE:-1}
TB_BUILD=
TB_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)
TB_WORK=
TB_DIST=
TB_NAME=
TB_LAST_PID=
TB_PIDS=()
TB_CLEANUP_HOOKS=()
TB_XVFB_PID=
TB_KEEPER_PID=
TB_SESSION=
TB__WHY=
TB_FAILURES=0
TB_CLEANED=0

# tb_seconds SECS: a time limit on this machine.
tb_seconds() { echo $(($1 * TB_TIME_SCALE)); }

# Waiting must cost the machine nothing. Under emulation each program started (sleep, grep, tr)
# takes about a quarter of a second of the guest's one processor, so a loop that started one ten
# times a second took half the processor from the program it waited for. A nap reads, with a time
# limit, from a fifo that never gets data; a file is followed by one tail process, whose lines
# arrive as they are written.
TB__NAP_FD=
tb__nap_open() {
    [ -z "$TB__NAP_FD" ] || return 0
    local fifo=${TMPDIR:-/tmp}/tb-nap.$BASHPID.$RANDOM
    mkfifo "$fifo" && exec {TB__NAP_FD}<>"$fifo"
    rm -f "$fifo"
}
tb_nap() {
    tb__nap_open
    if [ -n "$TB__NAP_FD" ]; then
        read -rt "$1" -u "$TB__NAP_FD" _
        [ $? -gt 128 ] && return 0 # timed out, as meant
    fi
    sleep "$1"
}

TB__FOLLOW_FD=
TB__FOLLOW_PID=
TB__FOLLOW_WATCH=
TB__FOLLOW_PART=
TB__FOLLOW_END=
TB_LINE=
tb_follow() {
    tb_unfollow
    exec {TB__FOLLOW_FD}< <(exec tail -n "+$2" -F -s "${4:-0.1}" -- "$1" 2>/dev/null)
    TB__FOLLOW_PID=$!
    TB__FOLLOW_WATCH=${3:-}
    TB__FOLLOW_PART=
    TB__FOLLOW_END=
}

# Whether PID runs. A child of this shell that has ended stays a zombie while the shell waits in
# read (which does not reap), so kill -0 would still find it.
tb_running() {
    local stat
    { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

tb_follow_line() {
    local left rc
    [ -n "$TB__FOLLOW_FD" ] || return 1
    while :; do
        # Once the program watched has ended, what it wrote before is still taken, for a second.
        if [ -n "$TB__FOLLOW_WATCH" ] && ! tb_running "$TB__FOLLOW_WATCH"; then
            TB__FOLLOW_WATCH=
            TB__FOLLOW_END=$((SECONDS + 2))
        fi
        left=$(($1 - SECONDS))
        [ -n "$TB__FOLLOW_END" ] && [ $((TB__FOLLOW_END - SECONDS)) -lt "$left" ] && left=$((TB__FOLLOW_END - SECONDS))
        [ "$left" -gt 0 ] || return 1
        # A program watched is looked at every second.
        [ -n "$TB__FOLLOW_WATCH" ] && [ "$left" -gt 1 ] && left=1
        IFS= read -r -t "$left" -u "$TB__FOLLOW_FD" TB_LINE
        rc=$?
        if [ "$rc" = 0 ]; then
            TB_LINE=$TB__FOLLOW_PART$TB_LINE
            TB__FOLLOW_PART=
            TB_LINE=${TB_LINE%$'\r'}
            return 0
        fi
        [ "$rc" -gt 128 ] || return 1 # the lines ended
        # A read that timed out keeps what it got of a line: the rest comes with the next.
        TB__FOLLOW_PART+=$TB_LINE
    done
}

tb_unfollow() {
    [ -n "$TB__FOLLOW_FD" ] || return 0
    kill "$TB__FOLLOW_PID" 2>/dev/null
    exec {TB__FOLLOW_FD}<&-
    TB__FOLLOW_FD=
    TB__FOLLOW_PID=
    TB__FOLLOW_WATCH=
}

# Each line says when, in seconds since the script began: where a slow script spends its time.
tb_log() { printf '[%s %ds] %s\n' "${TB_NAME:-testbed}" "$SECONDS" "$*" >&2; }

tb_fail() {
    tb_log "FAIL: $*"
    exit 1
}

tb_check() {
    local desc=$1
    shift
    if "$@"; then
        tb_log "ok: $desc"
    else
        tb_log "FAIL: $desc"
        TB_FAILURES=$((TB_FAILURES + 1))
    fi
}

tb_finish() {
    if [ "$TB_FAILURES" -gt 0 ]; then
        tb_log "$TB_FAILURES check(s) failed"
        exit 1
    fi
    tb_log "all checks passed"
    exit 0
}

tb_init() {
    [ $# -ge 2 ] || { echo "tb_init BUILD NAME [--own-session]" >&2; exit 2; }
    TB_BUILD=$(cd "$1" && pwd) || exit 2
    TB_NAME=$2
    TB_DIST=$TB_BUILD/dist
    TB_WORK=$TB_BUILD/e2e/$TB_NAME${LUMTRAX_PLATFORM:+.$LUMTRAX_PLATFORM}
    trap tb_cleanup EXIT
    trap 'exit 130' INT TERM
    rm -rf "$TB_WORK"
    mkdir -p "$TB_WORK"
    # The nap's fifo, once: the functions that run in subshells then share it.
    tb__nap_open
    # LUMTRAX_E2E_TRACE=1: every command the script runs, with the time it started, into
    # WORK/trace (tests/e2e/lib/trace_summary.py says which lines of the script the time went to).
    if [ "${LUMTRAX_E2E_TRACE:-0}" = 1 ]; then
        exec {BASH_XTRACEFD}>"$TB_WORK/trace"
        PS4='+ ${EPOCHREALTIME} $(( ${#BASH_LINENO[@]} > 1 ? BASH_LINENO[${#BASH_LINENO[@]} - 2] : LINENO )) ${FUNCNAME[0]:-main}:$LINENO '
        set -x
    fi
    export WINEARCH=win32 WINEDEBUG=-all
    # Where the shared session runs (wine_session.sh), a script that leaves the prefix as it found
    # it uses that session's prefix, server and display: Wine's start is then paid once for all.
    local why
    if [ "${3:-}" != --own-session ] && why=$(tb_session_check "$(tb_session_dir)"); then
        TB_SESSION=$(tb_session_dir)
        export WINEPREFIX=$TB_SESSION/prefix
        tb_log "work folder $TB_WORK; Wine's prefix, server and display are the shared session's"
        return
    fi
    [ -z "${why:-}" ] || tb_log "$why: this script makes its own"
    # One prepared prefix per build folder (made once, about 15 s); each script copies it, so a
    # script's registry or file changes never reach another script.
    export WINEPREFIX=$TB_WORK/prefix
    # A machine with a prepared prefix of its own (the lab's guest) copies that one.
    local template=${LUMTRAX_PREFIX_TEMPLATE:-}
    if [ -z "$template" ]; then
        template=$TB_BUILD/e2e/.prefix-template
        if [ ! -f "$template/.morvane-ready" ]; then
            (exec 9>"$TB_BUILD/e2e/.prefix-template.lock"
             flock -w 300 9 || exit 1
             bash "$TB_SOURCE/scripts/make-wineprefix.sh" "$template") ||
                tb_fail "could not make the Wine prefix template"
        fi
    fi
    LUMTRAX_PREFIX_TEMPLATE=$template bash "$TB_SOURCE/scripts/make-wineprefix.sh" "$WINEPREFIX" ||
        tb_fail "could not copy the Wine prefix"
    # One Wine server for the whole script, kept up between its programs (tb_cleanup ends it): a
    # server that starts anew reads the prefix's registry again, which costs each program started
    # after a pause seconds here and a quarter of a minute under emulation.
    wineserver -p || tb_fail "could not start the Wine server"
    tb_log "work folder $TB_WORK"
}

# tb_host_program PATH: a program of the host build (its Linux programs for the tests), PATH within
# that build's folder: the one the target build was configured with, else build/host.
tb_host_program() {
    local host
    host=$(sed -n 's/^MORVANE_HOST_BUILD_DIR:[A-Z]*=//p' "$TB_BUILD/CMakeCache.txt" 2>/dev/null)
    printf '%s\n' "${host:-$TB_SOURCE/build/host}/$1"
}

# The shared session's folder for this build and platform.
tb_session_dir() { echo "$TB_BUILD/e2e/.session${LUMTRAX_PLATFORM:+.$LUMTRAX_PLATFORM}"; }

# tb_session_check DIR: whether the shared session in DIR is up (its display and its keeper, which
# lives as long as its Wine server); else prints why not, or nothing where none was started.
tb_session_check() {
    local dir=$1 pid
    [ -d "$dir" ] || return 1
    [ -f "$dir/ready" ] || { echo "the shared Wine session did not start: $(cat "$dir/start.log" 2>/dev/null)"; return 1; }
    for pid in Xvfb wine_keeper; do
        # By its command line too: a number read from a file may have been given to another process.
        tr '\0' ' ' <"/proc/$(cat "$dir/$pid.pid" 2>/dev/null)/cmdline" 2>/dev/null | grep -q "$pid" ||
            { echo "the shared Wine session's $pid has ended"; return 1; }
    done
}

tb_start_x() {
    if [ -n "$TB_SESSION" ]; then
        export DISPLAY
        DISPLAY=$(cat "$TB_SESSION/display")
        # As a display of its own would start: the pointer in the middle of the screen (a relative
        # mouse's aim is counted from where it starts), no button down, none of the keys that the
        # scripts hold down (a try ended while holding one leaves it down).
        local screen=${TB_SCREEN:-1024x768x24} width height
        IFS=x read -r width height _ <<<"$screen"
        timeout 10 xdotool keyup F12 F9 Escape Return mouseup 1 mouseup 2 mouseup 3 \
            mousemove $((width / 2)) $((height / 2)) >/dev/null 2>&1
        tb_log "Xvfb on $DISPLAY, the shared session's"
        return
    fi
    tb__xvfb "$TB_WORK" || tb_fail "$TB__WHY"
    tb_log "Xvfb on $DISPLAY (pid $TB_XVFB_PID)"
    tb__keep_wine "$TB_WORK" || tb_fail "$TB__WHY"
    tb_log "Wine's desktop is up"
}

# tb__xvfb FOLDER: Xvfb on a free display number, its log in FOLDER; sets TB_XVFB_PID and exports
# DISPLAY. On failure returns 1 with the reason in TB__WHY.
tb__xvfb() {
    local fdfile=$1/.xvfb-display screen=${TB_SCREEN:-1024x768x24} i n
    : >"$fdfile"
    # -r: no key repeats. A key the scripts hold until the game has seen it is held for seconds on a
    # loaded machine, and its repeats can then come faster than the game's message loop takes them,
    # so that it never gets back to polling; a player's press is far shorter than the repeat delay.
    Xvfb -displayfd 5 -screen 0 "$screen" -nolisten tcp -noreset -r 5>"$fdfile" \
        >"$1/xvfb.log" 2>&1 </dev/null &
    TB_XVFB_PID=$!
    n=
    for ((i = 0; i < 100; i++)); do
        read -r n <"$fdfile" 2>/dev/null
        [[ $n == [0-9]* ]] && break
        tb_running "$TB_XVFB_PID" || { TB__WHY="Xvfb did not start (see $1/xvfb.log)"; return 1; }
        tb_nap 0.1
    done
    [ -n "$n" ] || { TB__WHY="Xvfb gave no display number within 10 s"; return 1; }
    export DISPLAY=:$n
}

# A program that keeps Wine's services and desktop up on the display between the script's
# programs (tb_cleanup ends it with the server); run from FOLDER. Sets TB_KEEPER_PID. Returns once
# Wine's desktop is up (the keeper's window exists), however long that takes: Wine gives a program
# whose window comes first only a few seconds for it, which a loaded machine can miss. Returns 1,
# with the reason in TB__WHY, if the keeper ends first.
tb__keep_wine() {
    local keeper=$TB_BUILD/tests/e2e/programs/wine_keeper.exe ready=$1/.keeper-ready
    [ -f "$keeper" ] || { TB__WHY="no $keeper (build the target first)"; return 1; }
    rm -f "$ready"
    (cd "$1" && exec wine "$keeper" .keeper-ready >/dev/null 2>&1 </dev/null) &
    TB_KEEPER_PID=$!
    TB_PIDS+=("$TB_KEEPER_PID")
    while [ ! -f "$ready" ]; do
        tb_running "$TB_KEEPER_PID" || { TB__WHY="the Wine keeper ended before Wine's desktop was up"; return 1; }
        tb_nap 0.2
    done
}

# Wine reads some settings once per session (the screen's DPI, in its desktop process): after
# changing one, a script ends the prefix's programs and server and starts them anew, as a player
# logs in again.
tb_restart_wine() {
    [ -z "$TB_SESSION" ] || tb_fail "a script that starts Wine anew needs a session of its own (tb_init BUILD NAME --own-session)"
    timeout 20 wineserver -k >/dev/null 2>&1
    timeout 20 wineserver -w >/dev/null 2>&1
    wineserver -p || tb_fail "could not start the Wine server again"
    [ -z "$DISPLAY" ] || tb__keep_wine "$TB_WORK" || tb_fail "$TB__WHY"
}

tb_game_dir() {
    local name=$1 exe=$2 ini=${3:-}
    local dir=$TB_WORK/$name
    rm -rf "$dir"
    mkdir -p "$dir"
    [ -f "$TB_DIST/DINPUT.DLL" ] || tb_fail "no $TB_DIST/DINPUT.DLL (build the target first)"
    [ -f "$exe" ] || tb_fail "no program $exe"
    cp "$TB_DIST/DINPUT.DLL" "$dir/"
    cp "$exe" "$dir/"
    if [ -n "$ini" ]; then cp "$ini" "$dir/Morvane.ini"; fi
    printf '%s\n' "$dir"
}

tb_wine_start() {
    local secs dir=$2 exe=$3
    secs=$(tb_seconds "$1")
    shift 3
    (
        cd "$dir" || exit 127
        export WINEDLLOVERRIDES="dinput=n,b" WINEDEBUG=${TB_WINEDEBUG:--all}
        exec timeout -k 5 "$secs" wine "$exe" "$@" >"$dir/$exe.out" 2>"$dir/$exe.err"
    ) &
    TB_LAST_PID=$!
    TB_PIDS+=("$TB_LAST_PID")
}

# The driver waits for Wine to list the mouse (its services add it while they start), bounded by
# the script's own limit only: a loaded machine takes longer, it is not wrong.
tb_wine_mouse() {
    local driver=$TB_BUILD/tests/e2e/programs/config_driver/config_driver.exe
    (cd "$TB_WORK" && wine "$driver" mice 2>/dev/null) | tr -d '\r' | sed -n 1p
}

tb_start_bg() {
    "$@" &
    TB_LAST_PID=$!
    TB_PIDS+=("$TB_LAST_PID")
}

tb_wait_exit() {
    local pid=$1 secs i
    secs=$(tb_seconds "$2")
    for ((i = 0; i < secs * 10; i++)); do
        if ! tb_running "$pid"; then
            wait "$pid" 2>/dev/null
            return $?
        fi
        tb_nap 0.1
    done
    kill -TERM "$pid" 2>/dev/null
    tb_nap 0.5
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return 124
}

# Names are matched exactly: xdotool takes a regular expression, so metacharacters are escaped.
tb__name_regex() { printf '^%s$' "$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|/]/\\&/g')"; }

# Searched again and again rather than with --sync: a window that goes away while xdotool looks
# at it (Wine makes and drops some as a program starts) ends that search with an X error. Given
# the program's id, the wait ends as soon as the program has ended.
tb_wait_window() {
    local title=$1 pid=${3:-} deadline ids regex
    deadline=$((SECONDS + $(tb_seconds "$2")))
    regex=$(tb__name_regex "$title")
    while [ "$SECONDS" -lt "$deadline" ]; do
        if [ -n "$pid" ] && ! tb_running "$pid"; then return 1; fi
        if ids=$(timeout 10 xdotool search --onlyvisible --name "$regex" 2>/dev/null) &&
            [ -n "$ids" ]; then
            printf '%s\n' "${ids%%$'\n'*}"
            return 0
        fi
        tb_nap 0.2
    done
    return 1
}

tb_wait_window_gone() {
    local title=$1 deadline regex
    deadline=$((SECONDS + $(tb_seconds "$2")))
    regex=$(tb__name_regex "$title")
    while [ "$SECONDS" -lt "$deadline" ]; do
        xdotool search --onlyvisible --name "$regex" >/dev/null 2>&1 || return 0
        tb_nap 0.1
    done
    return 1
}

# Windows programs end their lines with CR LF; the CR is dropped.
tb_wait_file() {
    local file=$1 regex=$2 deadline
    deadline=$((SECONDS + $(tb_seconds "$3")))
    tb_follow "$file" 1 "${4:-}"
    while tb_follow_line "$deadline"; do
        if [[ $TB_LINE =~ $regex ]]; then
            tb_unfollow
            printf '%s\n' "$TB_LINE"
            return 0
        fi
    done
    tb_unfollow
    return 1
}

tb_focus() {
    timeout 5 xdotool windowraise "$1" windowfocus --sync "$1" >/dev/null 2>&1 ||
        timeout 5 xdotool windowfocus "$1" >/dev/null 2>&1
}

tb__secs() { awk -v ms="$1" 'BEGIN { printf "%.3f", ms / 1000 }'; }

tb_move() { timeout 5 xdotool mousemove "$1" "$2"; }

tb_click() {
    local x=$1 y=$2 button=${3:-1} hold=${4:-150}
    timeout 10 xdotool mousemove "$x" "$y" sleep 0.05 mousedown "$button" \
        sleep "$(tb__secs "$hold")" mouseup "$button"
}

tb_button_down() { timeout 5 xdotool mousedown "$1"; }
tb_button_up() { timeout 5 xdotool mouseup "$1"; }

tb_key() {
    local key=$1 hold=${2:-150}
    timeout 10 xdotool keydown "$key" sleep "$(tb__secs "$hold")" keyup "$key"
}

tb_screenshot() {
    timeout 20 import -window root "$1" >/dev/null 2>&1 || tb_log "screenshot $1 failed"
}

# Players see the lines with WINEDEBUG=+debugstr (Wine 8's channel for OutputDebugStringA; newer
# Wine traces it on "seh", which players are told to add). Each is taken from OutputDebugStringA's
# own trace (Wine traces it again from the exception dispatch, on "seh").
tb_debug_lines() {
    python3 - "$1" <<'PY'
import re, sys
for line in open(sys.argv[1], encoding="latin-1"):
    m = re.search(r':OutputDebugStringA "((?:[^"\\]|\\.)*)"', line)
    if m:
        print(m.group(1).encode("latin-1").decode("unicode_escape").rstrip("\n"))
PY
}

# Taken whole first: a grep -q that stops early in a pipeline could fail its writer.
tb__opens() { grep -aE ':(CreateFileW|NtCreateFile) ' "$1"; }

tb_opened() {
    local opens
    opens=$(tb__opens "$1") && grep -aqiF -- "$2" <<<"$opens"
}

tb_opens_none() {
    local err=$1 opens text patterns=()
    shift
    for text in "$@"; do patterns+=(-e "$text"); done
    opens=$(tb__opens "$err") || return 1
    ! grep -aqiF "${patterns[@]}" <<<"$opens"
}

tb_traced_path() { printf 'Z:%s"\n' "${1//\//\\\\}"; }

tb_cleanup() {
    local rc=$? pid hook
    [ "$TB_CLEANED" = 1 ] && return "$rc"
    TB_CLEANED=1
    tb_unfollow
    for hook in "${TB_CLEANUP_HOOKS[@]}"; do "$hook"; done
    for pid in "${TB_PIDS[@]}"; do
        kill -TERM "$pid" 2>/dev/null
    done
    if [ -n "$TB_SESSION" ]; then
        # The session's server and display stay for the next script; what this script started
        # ends here, and in the lab's guest whatever those programs started ends with the try.
        sleep 0.5
    elif [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
        timeout 20 wineserver -k >/dev/null 2>&1
        timeout 20 wineserver -w >/dev/null 2>&1
    fi
    for pid in "${TB_PIDS[@]}"; do
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    if [ -n "$TB_XVFB_PID" ]; then
        kill -TERM "$TB_XVFB_PID" 2>/dev/null
        sleep 0.2
        kill -KILL "$TB_XVFB_PID" 2>/dev/null
        wait "$TB_XVFB_PID" 2>/dev/null
    fi
    if [ "${TB_KEEP_PREFIX:-0}" != 1 ] && [ -z "$TB_SESSION" ] && [ -n "${WINEPREFIX:-}" ] && [ -n "$TB_WORK" ]; then
        rm -rf "$TB_WORK/prefix"
    fi
    return "$rc"
}
