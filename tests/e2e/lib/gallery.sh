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
    # The waits are for the window and the game's word, as long as the game runs. The game logs
    # when its window is shown; only then is X asked for it, as each look starts programs.
    tb_wait_file "$GAL_LOG" '^(window (origin|failed)|input failed)' 120 "$GAL_PID" >/dev/null
    GAL_WID=$(tb_wait_window "$GAL_TITLE" 120 "$GAL_PID") || tb_fail "the game window did not appear"
    tb_focus "$GAL_WID"
    tb_wait_file "$GAL_LOG" '^(ready|input failed)' 120 >/dev/null || tb_fail "the game did not get ready"
    grep -q '^input failed' "$GAL_LOG" && tb_fail "the game could not start DirectInput: $(tr -d '\r' <"$GAL_LOG")"
    local origin
    origin=$(tr -d '\r' <"$GAL_LOG" | grep '^window origin=' | tail -n1)
    GAL_OX=$(sed -E 's/.*origin=(-?[0-9]+),(-?[0-9]+).*/\1/' <<<"$origin")
    GAL_OY=$(sed -E 's/.*origin=(-?[0-9]+),(-?[0-9]+).*/\2/' <<<"$origin")
    gal_wait_polls 10
    tb_log "game running in $GAL_DIR, client origin $GAL_OX,$GAL_OY"
}

gal_stop() {
    # Escape ends the game's loop; it then logs its summary. (There is no window manager to ask
    # the window to close.)
    tb_focus "$GAL_WID"
    tb_key Escape 150
    tb_wait_exit "$GAL_PID" 15 >/dev/null
}

gal_poll() {
    tr -d '\r' <"$GAL_LOG" | grep '^poll n=' | tail -n1 | sed -E 's/^poll n=([0-9]+).*/\1/'
}

# Waits are bounded by the clock, not by a count of tries, and follow the log as the game writes
# it: a look at the whole log costs seconds under emulation once the game has run a while.
gal_wait_polls() {
    local start want deadline=$((SECONDS + $(tb_seconds 10))) n
    start=$(gal__poll_and_line)
    want=$((${start% *} + $1))
    tb_follow "$GAL_LOG" "${start#* }" "$GAL_PID"
    while tb_follow_line "$deadline"; do
        [[ $TB_LINE =~ ^poll\ n=([0-9]+) ]] || continue
        n=${BASH_REMATCH[1]}
        [ "$n" -ge "$want" ] && { tb_unfollow; return 0; }
    done
    tb_unfollow
    tb_log "the game's last lines: $(tr -d '\r' <"$GAL_LOG" | tail -n 12)"
    tb_log "the game is $(tb_running "$GAL_PID" && echo running || echo gone); Wine's processes: $(ps -eo pid,stat,wchan:20,args | grep -i '[.]exe' | head -n 12)"
    tb_fail "the game stopped polling (wanted poll $want, last $(gal_poll))"
}

# The last poll's number (0 before the first) and the line it is on (1 before the first).
gal__poll_and_line() {
    awk '/^poll n=/ { split($2, a, "="); n = a[2] + 0; at = NR } END { print n + 0, (at ? at : 1) }' "$GAL_LOG"
}

# Waits until a line matching REGEX has been logged since poll MARK (at most 10 s, stretched);
# says nothing either way: the check that follows decides. For events that go through X and Wine,
# whose delivery a busy machine can delay past any count of polls.
gal_wait_line() {
    gal_await "$1" "$2" 10 || true
}

# gal_await MARK REGEX SECS [COUNT]: the same wait, bounded by SECS (stretched), for COUNT such
# lines (1 unless given); returns 1 when they did not come, or at once when the game has ended.
# The lines counted are those gal_since MARK gives.
gal_await() {
    local mark=$1 regex=$2 deadline=$((SECONDS + $(tb_seconds "$3"))) want=${4:-1} from started=0
    # From the first poll numbered MARK or later, where the log has it already.
    from=$(awk -v mark="$mark" '/^poll n=/ { split($2, a, "="); if (a[2] + 0 >= mark + 0) { print NR; found = 1; exit } }
                               END { if (!found) print NR + 1 }' "$GAL_LOG")
    tb_follow "$GAL_LOG" "$from" "$GAL_PID"
    while tb_follow_line "$deadline"; do
        if [ "$started" = 1 ] && [[ $TB_LINE =~ $regex ]] && ((--want == 0)); then
            tb_unfollow
            return 0
        fi
        if [[ $TB_LINE =~ ^poll\ n=([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -ge "$mark" ]; then started=1; fi
    done
    tb_unfollow
    return 1
}

gal_since() {
    tr -d '\r' <"$GAL_LOG" | awk -v mark="$1" '
        started { print }
        /^poll n=/ { split($2, a, "="); if (a[2] + 0 >= mark + 0) started = 1 }'
}

gal_poll_line() { grep -m1 "^poll n=$1 " < <(tr -d '\r' <"$GAL_LOG"); }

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
