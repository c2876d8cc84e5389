# shellcheck shell=bash
# Helpers for end-to-end scripts that play the demo game (Lumtrax Gallery) with xdotool as the gun.
# Source after testbed.sh and tb_init / tb_start_x.
#
#     gal_ini OUT KEY=VALUE...    copy the sample Morvane.ini to OUT, setting keys of the game
#                                 section (General.KEY=VALUE sets a key of "General")
#     gal_start NAME INI [ARGS...]
#                                 game folder NAME with DINPUT.DLL, Gallery.exe and INI; starts the
#                                 game with --log, --draw-ms 250 and ARGS, waits for its window and
#                                 for "ready", focuses it; sets GAL_DIR, GAL_LOG, GAL_PID, GAL_WID,
#                                 GAL_OX, GAL_OY (screen point of the client origin)
#     gal_launch DIR [ARGS...]    the same for a game folder that is ready
#     gal_follow                  follow GAL_LOG, the log of the game GAL_PID, for the waits and
#                                 looks below (gal_launch does it)
#     gal_act CMD...              run CMD (input to the game), wait 10 polls; GAL_SEEN holds the
#                                 log lines from just before CMD on
#     gal_press KEY REGEX         hold an X key until the game logged REGEX and two more polls
#                                 read the keyboard (GAL_F12_DOWN: F12's window message)
#     gal_has TEXT REGEX / gal_lacks TEXT REGEX / gal_count TEXT REGEX
#                                 grep -E over TEXT (usually "$GAL_SEEN")
#     gal_first_poll TEXT REGEX   the poll= number of the first line of TEXT matching REGEX
#     gal_stop                    end the game with Escape (it logs its summary) and wait for it
#     gal_poll                    number of the last poll logged
#     gal_wait_polls K            wait until K more polls are logged (10 s at most)
#     gal_wait_line MARK REGEX    wait until the game logs a line matching REGEX after poll MARK
#                                 (10 s at most); gal_await MARK REGEX SECS: the same with its own
#                                 bound, returning 1 when it did not come (GAL_SECONDS: the game's
#                                 own limit for gal_start / gal_launch, default 120)
#     gal_since MARK              log lines after the poll numbered MARK
#     gal_poll_line N             the log line of poll N
#     gal_field LINE NAME         value of NAME=... in LINE
#     gal_pull X Y BUTTON REGEX   hold a mouse button at client point X,Y of the game window until
#                                 the game logged REGEX and two more polls, as gal_press a key
#     gal_expect_aim X Y          expected aim values for a press at client point X,Y: the profile
#                                 maps the 640 x 480 client area onto 320 x 240 ("short")
#     gal_parked_aim              expected aim values of a sight parked at the screen point 10000,10000
#
# Game controls (key codes the sample profile maps the guns to):
GAL_P1_FIRE=0x2c GAL_P1_RELOAD=0x2d GAL_P1_START=0x02 GAL_P1_GRENADE=0x2e GAL_P1_BOMB=0x2f
GAL_P2_FIRE=0x31 GAL_P2_RELOAD=0x32 GAL_P2_GRENADE=0x33 GAL_P2_BOMB=0x34
GAL_F12=0x58
GAL_TITLE="Lumtrax Gallery"
GAL_EXE=Gallery.exe

gal_ini() {
    local out=$1
    shift
    cp "$TB_SOURCE/demo/Morvane.ini" "$out"
    local setting section key value
    for setting in "$@"; do
        key=${setting%%=*}
        value=${setting#*=}
        section=LumtraxGallery
        if [[ $key == General.* ]]; then
            section=General
            key=${key#General.}
        fi
        # The value goes through the environment: awk -v would eat its backslashes.
        GAL_VALUE=$value awk -v section="$section" -v key="$key" '
            BEGIN { value = ENVIRON["GAL_VALUE"] }
            { sub(/\r$/, "") }
            /^\[/ {
                if (inside && !done) { print key "=" value; done = 1 }
                inside = (tolower($0) == "[" tolower(section) "]")
            }
            inside && tolower($0) ~ "^" tolower(key) "=" { if (!done) print key "=" value; done = 1; next }
            { print }
            END { if (inside && !done) print key "=" value }
        ' "$out" >"$out.new" && mv "$out.new" "$out"
    done
}

gal_start() {
    local name=$1 ini=$2
    shift 2
    gal_launch "$(tb_game_dir "$name" "$TB_BUILD/demo/$GAL_EXE" "$ini")" "$@"
}

gal_launch() {
    GAL_DIR=$1
    shift
    GAL_LOG=$GAL_DIR/gallery.log
    # The game polls every frame but draws four times a second: drawing each frame took the whole
    # processor of the lab's guest, and every step of the test waited its turn behind it.
    tb_wine_start "${GAL_SECONDS:-120}" "$GAL_DIR" "$GAL_EXE" --log gallery.log --draw-ms 250 "$@"
    GAL_PID=$TB_LAST_PID
    gal_follow
    # The waits are for the window and the game's word, as long as the game runs. The game logs
    # when its window is shown; only then is X asked for it, as each look starts programs.
    gal__ask "find $((120 * TB_TIME_SCALE)) ^(window (origin|failed)|input failed)" $((150 * TB_TIME_SCALE))
    GAL_WID=$(tb_wait_window "$GAL_TITLE" 120 "$GAL_PID") || tb_fail "the game window did not appear"
    tb_focus "$GAL_WID"
    gal__ask "find $((120 * TB_TIME_SCALE)) ^(ready|input failed)" $((150 * TB_TIME_SCALE))
    [[ $GAL_ANSWER == ok* ]] || tb_fail "the game did not get ready"
    [[ $GAL_ANSWER == "ok input failed"* ]] &&
        tb_fail "the game could not start DirectInput: $(tr -d '\r' <"$GAL_LOG")"
    gal__ask "find 1 ^window origin="
    [[ $GAL_ANSWER =~ origin=(-?[0-9]+),(-?[0-9]+) ]] || tb_fail "the game logged no window origin"
    GAL_OX=${BASH_REMATCH[1]} GAL_OY=${BASH_REMATCH[2]}
    gal_wait_polls 10
    tb_log "game running in $GAL_DIR, client origin $GAL_OX,$GAL_OY"
}

# The game's log is read by one program that follows it as it grows and answers the waits and
# looks below (tests/e2e/programs/log_follower): the shell then starts no program for them and
# reads no line of the 60 that the game logs each second (under emulation a program's start took
# a seventh of a second, and a look at the whole log half a second once the game had run a while).
# gal_launch starts it; a script that writes a log itself sets GAL_LOG and GAL_PID and calls this.
GAL_ASK='' GAL_HEAR='' GAL_FOLLOWER_PID='' GAL_ANSWER='' GAL_SINCE=${TMPDIR:-/tmp}/gal-since.$$
gal_follow() {
    local program fifo=${TMPDIR:-/tmp}/gal-follow.$$.$RANDOM
    program=$(tb_host_program tests/e2e/programs/log_follower/log_follower)
    [ -x "$program" ] || tb_fail "no $program (build the host build)"
    gal__unfollow
    mkfifo "$fifo.ask" "$fifo.answer" || tb_fail "cannot make the log follower's fifos"
    # Each opened for reading and writing, which does not wait for the other end; the follower
    # gets copies of these, so the fifos themselves can go at once (none is left in a work folder,
    # which the lab copies back to a share that takes no fifos).
    exec {GAL_ASK}<>"$fifo.ask" {GAL_HEAR}<>"$fifo.answer"
    rm -f "$fifo.ask" "$fifo.answer"
    tb_start_bg gal__follower "$GAL_ASK" "$GAL_HEAR" "$program" "$GAL_LOG" "$GAL_PID"
    GAL_FOLLOWER_PID=$TB_LAST_PID
}

# In the follower's process: requests in, answers out, and no other copy of the script's ends.
gal__follower() {
    local ask=$1 hear=$2
    shift 2
    exec "$@" <&"$ask" >&"$hear" {ask}>&- {hear}>&-
}

gal__unfollow() {
    [ -n "$GAL_ASK" ] || return 0
    exec {GAL_ASK}>&- {GAL_HEAR}>&-
    kill "$GAL_FOLLOWER_PID" 2>/dev/null
    GAL_ASK='' GAL_HEAR='' GAL_FOLLOWER_PID=''
}

gal__cleanup() {
    gal__unfollow
    rm -f "$GAL_SINCE"
}
TB_CLEANUP_HOOKS+=(gal__cleanup)

# gal__ask REQUEST [SECS]: the follower's answer in GAL_ANSWER (it answers every request; SECS,
# default 30, bounds a follower that has died).
gal__ask() {
    [ -n "$GAL_ASK" ] || tb_fail "the game's log is not followed (gal_follow)"
    printf '%s\n' "$1" >&"$GAL_ASK"
    IFS= read -r -t "${2:-30}" -u "$GAL_HEAR" GAL_ANSWER ||
        tb_fail "the log follower did not answer \"$1\""
}

gal_stop() {
    # Escape ends the game's loop; it then logs its summary. (There is no window manager to ask
    # the window to close.)
    tb_focus "$GAL_WID"
    tb_key Escape 150
    tb_wait_exit "$GAL_PID" 15 >/dev/null
}

gal_poll() {
    gal__ask last
    printf '%s\n' "$GAL_ANSWER"
}

# Waits are bounded by the clock, not by a count of tries.
gal_wait_polls() {
    local secs=$((10 * TB_TIME_SCALE))
    gal__ask "polls $1 $secs" $((secs + 30))
    [[ $GAL_ANSWER == ok* ]] && return 0
    tb_log "the game's last lines: $(tr -d '\r' <"$GAL_LOG" | tail -n 12)"
    tb_log "the game is $(tb_running "$GAL_PID" && echo running || echo gone); Wine's processes: $(ps -eo pid,stat,wchan:20,args | grep -i '[.]exe' | head -n 12)"
    tb_fail "the game stopped polling (wanted $1 more polls; $GAL_ANSWER)"
}

# Waits until a line matching REGEX has been logged since poll MARK (at most 10 s, stretched);
# says nothing either way: the check that follows decides. For events that go through X and Wine,
# whose delivery a busy machine can delay past any count of polls.
gal_wait_line() {
    gal_await "$1" "$2" 10 || true
}

# gal_await MARK REGEX SECS [COUNT]: COUNT (default 1) lines matching REGEX logged after the first
# poll numbered MARK or later (not that poll's own line); 1 when they did not come within SECS
# (stretched) or the game ended first.
gal_await() {
    local secs=$(($3 * TB_TIME_SCALE))
    gal__ask "await $1 ${4:-1} $secs $2" $((secs + 30))
    [[ $GAL_ANSWER == ok* ]]
}

gal_since() {
    local text=
    gal__ask "since $1 $GAL_SINCE"
    [[ $GAL_ANSWER == ok* ]] || tb_fail "the log follower: $GAL_ANSWER"
    # read, not cat: no program started.
    IFS= read -r -d '' text <"$GAL_SINCE" || true
    printf '%s' "$text"
}

gal_poll_line() {
    gal__ask "line $1"
    [[ $GAL_ANSWER == ok* ]] && printf '%s\n' "${GAL_ANSWER#ok }"
}

gal_field() { sed -nE "s/.*(^| )$2=([^ ]*).*/\\2/p" <<<"$1"; }

# The same arithmetic as the shim, in double precision: divide first, then scale, then truncate.
gal_expect_aim() {
    awk -v x="$1" -v y="$2" 'BEGIN { printf "%d,%d\n", int(x / 640 * 320), int(y / 480 * 240) }'
}

# Aim values of a sight parked at the screen point 10000,10000.
gal_parked_aim() { gal_expect_aim $((10000 - GAL_OX)) $((10000 - GAL_OY)); }

gal_act() {
    local mark
    mark=$(gal_poll)
    "$@"
    gal_wait_polls 10
    GAL_SEEN=$(gal_since "$mark")
}

# gal_press KEY REGEX: holds the X key KEY until the game has logged a line matching REGEX since
# it went down (the key's window message, say) and two more polls have read the keyboard, then
# lets it go: a hold that no poll saw is no press, and a busy machine can leave a fixed hold
# between two polls.
gal_press() {
    local mark
    mark=$(gal_poll)
    timeout 5 xdotool keydown "$1"
    gal_await "$mark" "$2" 10 || tb_log "the game logged no \"$2\" while $1 was down"
    gal_wait_polls 2
    timeout 5 xdotool keyup "$1"
}
# gal_pull X Y BUTTON REGEX: the mouse button held at client point X,Y until the game has logged
# a line matching REGEX since it went down (the shot, say) and two more polls have read it, then
# released; as gal_press holds a key.
gal_pull() {
    local mark
    tb_move $((GAL_OX + $1)) $((GAL_OY + $2))
    mark=$(gal_poll)
    timeout 5 xdotool mousedown "$3"
    gal_await "$mark" "$4" 10 || tb_log "the game logged no \"$4\" while button $3 was down"
    gal_wait_polls 2
    timeout 5 xdotool mouseup "$3"
}
# The window message of F12 going down: the shim reads F12 at the polls that follow it.
GAL_F12_DOWN='^dispatch WM_KEYDOWN .* wparam=0x7b '

gal_has() { grep -qE -- "$2" <<<"$1"; }
gal_lacks() { ! grep -qE -- "$2" <<<"$1"; }
gal_count() { grep -cE -- "$2" <<<"$1"; }
gal_first_poll() { grep -m1 -E -- "$2" <<<"$1" | sed -nE 's/.* poll=([0-9]+).*/\1/p'; }
