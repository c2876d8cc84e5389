#!/usr/bin/env bash
# The release zip, made by scripts/make-release.sh from this build's deliverables: it unpacks to
# exactly the files that its README.txt lists, the text files have Windows line ends, the sample
# profile is the one in the source tree with no game in force, and the programs are stripped
# 32-bit Windows files that name their symbol files, which lie in the build folder. Needs no Wine.
# Argument: the target build folder.
set -uo pipefail
build=$(cd "${1:?usage: release.test.sh <target build folder>}" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/e2e/release
rm -rf "$work"
mkdir -p "$work"
failures=0
check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what" >&2
        failures=$((failures + 1))
    fi
}

bash "$source_dir/scripts/make-release.sh" --package-only "$build" "$work/out" || {
    echo "FAIL: make-release.sh --package-only" >&2
    exit 1
}
version=$(sed -n 's/^FILEVERSION \([0-9]*\),\([0-9]*\),\([0-9]*\),.*/\1.\2.\3/p' \
    "$source_dir/shim/version.rc")
zip=$work/out/Lumtrax-$version.zip
check "the zip is named for the version ($version)" test -f "$zip"
unzip -q "$zip" -d "$work/unpacked" || { echo "FAIL: unzip" >&2; exit 1; }
readme=$work/unpacked/README.txt

# The files that README.txt lists under "What is in this zip", against those the zip holds.
listed=$(tr -d '\r' <"$readme" |
    awk '/^What is in this zip/ { on = 1; next }
         on && /^    [^ ]/ { print $1; got = 1; next }
         on && got && NF > 0 { exit }' |
    sort)
held=$(cd "$work/unpacked" && find . -type f | sed 's|^\./||' | sort)
check "the zip holds exactly what README.txt lists" test "$listed" = "$held"
check "README.txt lists DINPUT.DLL, MorvaneConfig.exe, MorvaneCheck.exe, Morvane.ini" \
    test "$listed" = "$(printf '%s\n' DINPUT.DLL Morvane.ini MorvaneCheck.exe MorvaneConfig.exe README.txt | sort)"

# Every line ends in CR LF, the last one too.
crlf_only() {
    [ -s "$1" ] && [ "$(grep -c $'\r$' "$1")" -eq "$(wc -l <"$1")" ] &&
        [ "$(tail -c1 "$1" | od -An -c | tr -d ' ')" = '\n' ]
}
check "README.txt has Windows line ends" crlf_only "$readme"
check "Morvane.ini has Windows line ends" crlf_only "$work/unpacked/Morvane.ini"
# The players' Morvane.ini puts no game in force: in a real game's folder the demo's section would
# be accepted silently and blank the game's mouse. It is the demo's sample with UseConfig emptied.
players_ini=$work/unpacked/Morvane.ini
changed=$(diff <(tr -d '\r' <"$players_ini") "$source_dir/demo/Morvane.ini" | grep '^[<>]')
check "Morvane.ini is the sample profile with only UseConfig changed" \
    test "$changed" = "$(printf '%s\n' '< UseConfig=' '> UseConfig=LumtraxGallery')"
check "Morvane.ini's UseConfig is empty" \
    test "$(tr -d '\r' <"$players_ini" | grep -ci '^ *UseConfig *=')" = 1 -a \
         "$(tr -d '\r' <"$players_ini" | grep -i '^ *UseConfig *=')" = UseConfig=
# The Linux checker of the host build, where there is one, gives the shim's verdict on it.
host_build=$(sed -n 's/^MORVANE_HOST_BUILD_DIR:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
host_checker=${host_build:+$host_build/checker/morvane-check}
if [ -n "$host_checker" ] && [ -x "$host_checker" ]; then
    "$host_checker" "$players_ini" >"$work/check.out" 2>&1
    check_status=$?
    check "the checker refuses the players' Morvane.ini: no game is chosen" \
        eval "[ $check_status -eq 1 ] &&
              grep -q '^refused: \[General\] UseConfig is empty: no game is chosen (run MorvaneConfig.exe' '$work/check.out'"
else
    echo "note: no host build's morvane-check (MORVANE_HOST_BUILD_DIR), so the checker's verdict is not asked"
fi
check "README.txt names its version" grep -q "^Lumtrax $version"$'\r'"$" "$readme"
check "README.txt gives the Steam launch option exactly" \
    grep -qF 'WINEDLLOVERRIDES="dinput=n,b" %command%' "$readme"
for topic in 'Install on Windows' 'Under Wine or Proton' 'F12' 'NumPlayers=1' 'switch mode' \
    'When nothing happens' 'MorvaneCheck.exe' 'WINEDEBUG=' 'debug-output viewer'; do
    check "README.txt covers: $topic" grep -qF "$topic" "$readme"
done

objdump=i686-w64-mingw32-objdump
for file in DINPUT.DLL MorvaneConfig.exe MorvaneCheck.exe; do
    unpacked=$work/unpacked/$file
    check "$file is the stripped copy in the output folder" cmp -s "$unpacked" "$work/out/$file"
    check "$file is a 32-bit Windows file" eval "$objdump -f '$unpacked' | grep 'file format pei-i386' >/dev/null"
    check "$file has no symbols and no debug sections" \
        eval "! $objdump -h '$unpacked' | grep ' \.debug_' >/dev/null && ! $objdump -t '$unpacked' | grep '^\[' >/dev/null"
    check "$file names its symbol file" eval "$objdump -h '$unpacked' | grep ' \.gnu_debuglink' >/dev/null"
    check "$file's symbols lie in the build folder" \
        eval "$objdump -h '$build/symbols/$file.debug' | grep ' \.debug_info' >/dev/null"
    check "$file is smaller than the build's own" \
        test "$(stat -c %s "$unpacked")" -lt "$(stat -c %s "$build/dist/$file")"
done
# Stripping keeps what a game and Windows need of the library: binary.test.sh's checks of the
# export directory, the imports and the version record pass on the stripped copy too (those that
# read symbols run on the build's own DLL).
mkdir -p "$work/stripped/dist"
cp "$work/unpacked/DINPUT.DLL" "$work/stripped/dist/"
check "the stripped DINPUT.DLL passes the library's own checks" \
    bash "$source_dir/tests/e2e/binary.test.sh" --stripped "$work/stripped"
check "the build's own DINPUT.DLL keeps its symbols" \
    eval "$objdump -t '$build/dist/DINPUT.DLL' | grep 'DirectInputCreateA' >/dev/null"

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "release: Lumtrax-$version.zip unpacks to what README.txt lists"
