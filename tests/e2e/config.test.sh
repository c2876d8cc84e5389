#!/usr/bin/env bash
# MorvaneConfig end to end, under Wine and Xvfb: the driver program (programs/config_driver)
# starts MorvaneConfig.exe beside a prepared Morvane.ini, checks the window's layout against the
# designed places at the screen's DPI (96 and 144), its captions' faces, its entries, its keyboard
# order, the arrow keys on its option buttons, and its message boxes with their icons, and saves
# or cancels; this script then checks the file. A screenshot of the window is kept as
# $TB_WORK/config-window.png.
set -uo pipefail

build=${1:?usage: config.test.sh BUILD_FOLDER}
# A run that was killed may have left its read-only file immutable; the work folder must go.
find "$build/e2e/config${LUMTRAX_PLATFORM:+.$LUMTRAX_PLATFORM}" -name Morvane.ini -exec chattr -i {} + 2>/dev/null

source "$(dirname "$0")/lib/testbed.sh"
tb_init "$build" config
readonly_file=
trap '[ -n "$readonly_file" ] && chattr -i "$readonly_file" 2>/dev/null; tb_cleanup' EXIT
tb_start_x

fixtures=$TB_SOURCE/tests/e2e/programs/config_driver/fixtures
driver=$TB_BUILD/tests/e2e/programs/config_driver/config_driver.exe
program=$TB_DIST/MorvaneConfig.exe
[ -f "$driver" ] || tb_fail "no $driver (build the target first)"
[ -f "$program" ] || tb_fail "no $program (build the target first)"

# The window's font; Wine's own Tahoma comes with its font package but is not found by default.
for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
    [ -f "$font" ] && cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done

# run_driver DIR ARGS...: the driver, bounded in time, from DIR; its report goes to the log.
run_driver() {
    local dir=$1
    shift
    cp "$driver" "$dir/"
    tb_wine_start 150 "$dir" config_driver.exe "$@"
    tb_wait_exit "$TB_LAST_PID" 160
    local rc=$?
    tr -d '\r' <"$dir/config_driver.exe.out" | sed "s/^/    /" >&2
    return "$rc"
}

mouse=$(tb_wine_mouse)
[ -n "$mouse" ] || tb_fail "Wine lists no Raw Input mouse"
tb_log "Raw Input mouse: $mouse"

wine_reg() { timeout "$(tb_seconds 60)" wine reg "$@" >/dev/null 2>&1; }

# Friendly names of Wine's Raw Input mouse: its HID key gets a location text (with spaces to trim),
# and its hardware id a USB key whose device is not the mouse's parent, so the HID key is read.
# The key is the one the device's name leads to (\\?\HID#<device>#<instance>#{class}): the
# instance part differs between Wine versions.
IFS='#' read -r _ device instance _ <<<"$mouse"
hid="HKLM\\SYSTEM\\CurrentControlSet\\Enum\\HID\\$device\\$instance"
usb='HKLM\SYSTEM\CurrentControlSet\Enum\USB\VID_845E&PID_0001\6&2f1e4c&0&1'
wine_reg add "$hid" /v DeviceDesc /t REG_SZ /d 'Wine HID device' /f || tb_fail "reg add DeviceDesc"
wine_reg add "$hid" /v LocationInformation /t REG_SZ /d '  Gun Port 1  ' /f || tb_fail "reg add LocationInformation"
wine_reg add "$usb" /v ParentIdPrefix /t REG_SZ /d '7&3a0b1c&0' /f || tb_fail "reg add ParentIdPrefix"
wine_reg add "$usb" /v DeviceDesc /t REG_SZ /d 'Not the mouse' /f || tb_fail "reg add USB DeviceDesc"

# case_dir NAME FIXTURE: a folder with MorvaneConfig.exe and the fixture as Morvane.ini (CR LF
# lines, the mouse's name filled in) and a copy of it as before.ini; FIXTURE "-" makes no file.
case_dir() {
    local dir=$TB_WORK/$1
    mkdir -p "$dir"
    cp "$program" "$dir/"
    if [ "$2" != - ]; then
        MOUSE=$mouse python3 - "$fixtures/$2" "$dir/Morvane.ini" <<'EOF'
import os, sys
text = open(sys.argv[1], encoding='ascii').read().replace('@MOUSE@', os.environ['MOUSE'])
open(sys.argv[2], 'wb').write(text.replace('\n', '\r\n').encode('ascii'))
EOF
        cp "$dir/Morvane.ini" "$dir/before.ini"
    fi
    printf '%s\n' "$dir"
}

winpath() { winepath -w "$1" 2>/dev/null; }

unchanged() { cmp -s "$1/before.ini" "$1/Morvane.ini"; }

# saved DIR SECTION|KEY|VALUE...: the file holds every line of before.ini, each written key
# changed in place or, when it was missing, added at the end of its section in the order of the
# writes, and nothing else. The Wine profile writer drops blank lines, so they are not compared.
saved() {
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

tb_log "--- layout at 96 dpi, keyboard, screenshot, close control"
dir=$(case_dir layout layout.ini)
(
    while [ ! -f "$dir/shot.ready" ]; do sleep 0.2; done
    tb_screenshot "$TB_WORK/config-window.png"
    touch "$dir/shot.done"
) &
shooter=$!
TB_PIDS+=("$shooter")
tb_check "layout, Tab order, Enter and Escape, close control (96 dpi)" \
    run_driver "$dir" layout "$(winpath "$dir")" "$(winpath "$dir")\\shot.ready" "$(winpath "$dir")\\shot.done"
tb_wait_exit "$shooter" 5 >/dev/null
tb_check "screenshot saved: $TB_WORK/config-window.png" test -s "$TB_WORK/config-window.png"
tb_check "Enter, Escape and the close control leave the file byte for byte" unchanged "$dir"

tb_log "--- the option buttons from the keyboard"
dir=$(case_dir option-keys layout.ini)
tb_check "arrow keys select either option and run its Click; Tab enters the pair once" \
    run_driver "$dir" option-keys "$(winpath "$dir")"
tb_check "Cancel leaves the file byte for byte" unchanged "$dir"

tb_log "--- start-up entries"
dir=$(case_dir entries layout.ini)
tb_check "games, controllers and options as the file says" run_driver "$dir" raw-entries "$(winpath "$dir")"
tb_check "Cancel leaves the file byte for byte" unchanged "$dir"

tb_log "--- save in Raw Input mode"
dir=$(case_dir raw-save raw-save.ini)
tb_check "controller checks, same-controller warning, save" run_driver "$dir" raw-save "$(winpath "$dir")"
tb_check "the eight values are written in order, every other line kept" saved "$dir" \
    "General|UseConfig|Vortex" "General|MultiGun|raw" "General|Player1Device|$mouse" \
    "General|Player2Device|$mouse" "Vortex|Player1HideGunSight|1" "Vortex|Player2HideGunSight|1" \
    "Vortex|Player1AutoReload|0" "Vortex|Player2AutoReload|1"

tb_log "--- save in switch mode"
dir=$(case_dir switch-save switch-save.ini)
tb_check "switch mode, option clicks, save" run_driver "$dir" switch-save "$(winpath "$dir")"
tb_check "the eight values are written in order, devices emptied, every other line kept" saved "$dir" \
    "General|UseConfig|Vortex" "General|MultiGun|switch" "General|Player1Device|" "General|Player2Device|" \
    "Vortex|Player1HideGunSight|0" "Vortex|Player2HideGunSight|0" "Vortex|Player1AutoReload|0" \
    "Vortex|Player2AutoReload|1"

tb_log "--- no game to choose"
dir=$(case_dir no-game general-only.ini)
tb_check "a file with only [General]: save refused, Cancel" run_driver "$dir" no-game "$(winpath "$dir")"
tb_check "the file is left byte for byte" unchanged "$dir"
dir=$(case_dir no-file -)
tb_check "no file at all: save refused, Cancel" run_driver "$dir" no-game "$(winpath "$dir")"
tb_check "no file is made" test ! -e "$dir/Morvane.ini"

tb_log "--- read-only file"
dir=$(case_dir read-only switch-save.ini)
chmod a-w "$dir/Morvane.ini"
can_protect=1
if [ "$(id -u)" = 0 ]; then
    # Write permission binds no root process, Wine's included; an immutable file does.
    if chattr +i "$dir/Morvane.ini" 2>/dev/null; then readonly_file=$dir/Morvane.ini; else can_protect=0; fi
fi
if [ "$can_protect" = 1 ]; then
    tb_check "Save closes the window without a message" run_driver "$dir" save-no-message "$(winpath "$dir")"
    [ -n "$readonly_file" ] && chattr -i "$readonly_file"
    readonly_file=
    tb_check "the read-only file is left byte for byte" unchanged "$dir"
else
    tb_log "skipped: this file system cannot make a file read-only for root"
fi
chmod u+w "$dir/Morvane.ini"

tb_log "--- layout at 144 dpi"
wine_reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f || tb_fail "reg add LogPixels"
dir=$(case_dir layout-144dpi layout.ini)
tb_check "layout, Tab order, Enter and Escape, close control (144 dpi)" \
    run_driver "$dir" layout "$(winpath "$dir")"
tb_check "the file is left byte for byte" unchanged "$dir"

tb_finish
