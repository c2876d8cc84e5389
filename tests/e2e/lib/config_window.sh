# shellcheck shell=bash
# MorvaneConfig.exe driven from outside for end-to-end scripts: the driver program
# (programs/config_driver) starts it beside a prepared Morvane.ini, reads and clicks its window and
# reports; the script then checks the file. Source after testbed.sh; call cfg_setup after tb_init
# and tb_start_x.
#
#     cfg_setup                 the driver and the program found, the window's font installed;
#                               sets CFG_MOUSE to Wine's Raw Input mouse (fails without one)
#     cfg_case_dir NAME FIXTURE [WORD=VALUE...]
#                               a folder $TB_WORK/NAME with MorvaneConfig.exe and the fixture
#                               (programs/config_driver/fixtures/FIXTURE) as Morvane.ini, with CR LF
#                               lines, @MOUSE@ replaced by CFG_MOUSE and each @WORD@ by its VALUE,
#                               and a copy of it as before.ini; FIXTURE "-" makes no file. Prints
#                               the folder
#     cfg_driver DIR ARGS...    the driver, bounded in time, from DIR; its report goes to the log;
#                               its exit code (0: every check passed)
#     cfg_driver_start DIR ARGS...
#                               the same, started in the background (its id in CFG_DRIVER_PID),
#                               for a script that acts while it runs (following
#                               DIR/config_driver.exe.out)
#     cfg_driver_end DIR        then waits for its end, as cfg_driver does
#     cfg_winpath PATH          PATH as Wine names it
#     cfg_unchanged DIR         Morvane.ini is before.ini byte for byte
#     cfg_saved DIR SECTION|KEY|VALUE...
#                               Morvane.ini holds every line of before.ini, each written key
#                               changed in place or, when it was missing, added at the end of its
#                               section in the order of the writes, and nothing else; CR LF lines

CFG_FIXTURES=$TB_SOURCE/tests/e2e/programs/config_driver/fixtures
CFG_DRIVER='' CFG_PROGRAM='' CFG_MOUSE='' CFG_DRIVER_PID=''

cfg_setup() {
    CFG_DRIVER=$TB_BUILD/tests/e2e/programs/config_driver/config_driver.exe
    CFG_PROGRAM=$TB_DIST/MorvaneConfig.exe
    [ -f "$CFG_DRIVER" ] || tb_fail "no $CFG_DRIVER (build the target first)"
    [ -f "$CFG_PROGRAM" ] || tb_fail "no $CFG_PROGRAM (build the target first)"
    # The window's font; Wine's own Tahoma comes with its font package but is not found by default.
    local font
    for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
        [ -f "$font" ] && cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
    CFG_MOUSE=$(tb_wine_mouse)
    [ -n "$CFG_MOUSE" ] || tb_fail "Wine lists no Raw Input mouse"
    tb_log "Raw Input mouse: $CFG_MOUSE"
}

cfg_driver() {
    cfg_driver_start "$@"
    cfg_driver_end "$1"
}

cfg_driver_start() {
    local dir=$1
    shift
    cp "$CFG_DRIVER" "$dir/"
    tb_wine_start 150 "$dir" config_driver.exe "$@"
    CFG_DRIVER_PID=$TB_LAST_PID
}

cfg_driver_end() {
    tb_wait_exit "$CFG_DRIVER_PID" 160
    local rc=$?
    tr -d '\r' <"$1/config_driver.exe.out" | sed "s/^/    /" >&2
    return "$rc"
}

cfg_case_dir() {
    local dir=$TB_WORK/$1
    mkdir -p "$dir"
    cp "$CFG_PROGRAM" "$dir/"
    if [ "$2" != - ]; then
        python3 - "$CFG_FIXTURES/$2" "$dir/Morvane.ini" "MOUSE=$CFG_MOUSE" "${@:3}" <<'EOF'
import sys
text = open(sys.argv[1], encoding='ascii').read()
for word, value in (a.split('=', 1) for a in sys.argv[3:]):
    text = text.replace('@%s@' % word, value)
open(sys.argv[2], 'wb').write(text.replace('\n', '\r\n').encode('ascii'))
EOF
        cp "$dir/Morvane.ini" "$dir/before.ini"
    fi
    printf '%s\n' "$dir"
}

# Wine's drive Z: is the root of the file system, and C: the prefix's drive_c: a plain absolute
# path outside drive_c is Z: and the path with backslashes. Worked out here, since each winepath is
# a Wine program start (seconds under emulation); anything else is left to winepath itself.
cfg_winpath() {
    case $1 in
        "$WINEPREFIX"/* | *[!A-Za-z0-9._/-]* | [!/]*) winepath -w "$1" 2>/dev/null ;;
        *) printf 'Z:%s\n' "${1//\//\\}" ;;
    esac
}

cfg_unchanged() { cmp -s "$1/before.ini" "$1/Morvane.ini"; }

# The Wine profile writer drops blank lines, so they are not compared.
cfg_saved() {
    local dir=$1
    shift
    python3 - "$dir/before.ini" "$dir/Morvane.ini" "$@" <<'EOF'
import sys
before = open(sys.argv[1], 'rb').read().decode('ascii')
after_bytes = open(sys.argv[2], 'rb').read()
after = after_bytes.decode('ascii')
writes = [w.split('|', 2) for w in sys.argv[3:]]

lines = [l for l in before.split('\r\n') if l.strip()]
def section_bounds(name):
    start = next((i for i, l in enumerate(lines) if l.strip().lower() == '[%s]' % name.lower()), None)
    if start is None:
        return None, None
    end = next((i for i in range(start + 1, len(lines)) if lines[i].lstrip().startswith('[')), len(lines))
    return start, end
for section, key, value in writes:
    start, end = section_bounds(section)
    if start is None:
        lines += ['[%s]' % section, '%s=%s' % (key, value)]
        continue
    for i in range(start + 1, end):
        if '=' in lines[i] and lines[i].split('=', 1)[0].strip().lower() == key.lower():
            lines[i] = '%s=%s' % (key, value)
            break
    else:
        lines.insert(end, '%s=%s' % (key, value))

problems = []
if b'\n' in after_bytes.replace(b'\r\n', b''):
    problems.append('a line does not end with CR LF')
got = [l for l in after.split('\r\n') if l.strip()]
if got != lines:
    problems.append('expected:\n  ' + '\n  '.join(lines) + '\ngot:\n  ' + '\n  '.join(got))
for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
}
