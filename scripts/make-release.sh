#!/usr/bin/env bash
# The release: builds the deliverables and puts them into dist/, stripped, with their symbols kept
# in the build folders (<build>/symbols/<file>.debug, linked from the file by .gnu_debuglink):
#   dist/DINPUT.DLL, dist/MorvaneConfig.exe, dist/MorvaneCheck.exe, dist/Morvane.ini,
#   dist/morvane-check (the Linux checker, for modders on Linux; not in the zip, whose files all
#   go into a game's folder on Windows or under Wine, where MorvaneCheck.exe reads the profile
#   with the very functions that the shim uses),
#   dist/Lumtrax-<version>.zip: DINPUT.DLL, MorvaneConfig.exe, MorvaneCheck.exe, Morvane.ini and
#   README.txt (for players), text files with Windows line ends. The zip's Morvane.ini is the
#   sample with UseConfig empty: a player chooses the game; dist/Morvane.ini stays the demo's.
# Prints each stripped file's size before and after.
#
# Usage: scripts/make-release.sh
#        scripts/make-release.sh --package-only TARGET_BUILD OUT
#            packages what TARGET_BUILD/dist holds into OUT (stripped files and the zip), without
#            building anything and without the Linux checker; the release test uses it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# The release's version is the DLL's (its version record), without the fourth number.
version=$(sed -n 's/^FILEVERSION \([0-9]*\),\([0-9]*\),\([0-9]*\),[0-9]*.*/\1.\2.\3/p' shim/version.rc)
[ -n "$version" ] || { echo "make-release: no FILEVERSION in shim/version.rc" >&2; exit 1; }

# The zip's staging folder, removed however the script ends.
stage=
trap '[ -z "$stage" ] || rm -rf "$stage"' EXIT

size_kb() { echo "$(( ($(stat -c %s "$1") + 1023) / 1024 )) KB"; }

# strip_into PREFIX SOURCE DEST: DEST is SOURCE without symbols or debug information; those go to
# symbols/ in SOURCE's build folder, and DEST names that file in its .gnu_debuglink.
strip_into() {
    local prefix=$1 source=$2 dest=$3 build symbols debug
    build=$(cd "$(dirname "$source")/.." && pwd)  # dist/ or checker/ lies in the build folder
    symbols=$build/symbols
    debug=$symbols/$(basename "$source").debug
    mkdir -p "$symbols" "$(dirname "$dest")"
    "${prefix}objcopy" --only-keep-debug "$source" "$debug"
    "${prefix}objcopy" --strip-all --add-gnu-debuglink="$debug" "$source" "$dest.tmp"
    mv "$dest.tmp" "$dest"
    printf '  %-18s %8s -> %8s  (symbols: %s)\n' "$(basename "$dest")" "$(size_kb "$source")" \
        "$(size_kb "$dest")" "${debug#"$root"/}"
}

# Text for Windows: CR LF line ends, whatever the source has.
to_crlf() { sed -e 's/\r$//' -e 's/$/\r/' "$1" >"$2"; }

# players_profile OUT: the sample profile with no game in force. In a real game's folder the demo's
# section would be accepted (its window never found, the game's mouse blanked all the same);
# with UseConfig empty the shim refuses and says to choose the game.
players_profile() {
    sed 's/^UseConfig=.*/UseConfig=/' demo/Morvane.ini >"$1"
    [ "$(grep -c '^UseConfig=$' "$1")" -eq 1 ] ||
        { echo "make-release: demo/Morvane.ini has no UseConfig line to empty" >&2; exit 1; }
}

# package TARGET_BUILD OUT: the stripped Windows files and the zip.
package() {
    local build=$1 out=$2 file
    mkdir -p "$out"
    echo "Stripped (before -> after):"
    for file in DINPUT.DLL MorvaneConfig.exe MorvaneCheck.exe; do
        [ -f "$build/dist/$file" ] || { echo "make-release: no $build/dist/$file" >&2; exit 1; }
        strip_into i686-w64-mingw32- "$build/dist/$file" "$out/$file"
    done
    cp demo/Morvane.ini "$out/Morvane.ini"

    local zip=$out/Lumtrax-$version.zip
    stage=$(mktemp -d)
    cp "$out/DINPUT.DLL" "$out/MorvaneConfig.exe" "$out/MorvaneCheck.exe" "$stage/"
    players_profile "$stage/Morvane.ini.lf"
    to_crlf "$stage/Morvane.ini.lf" "$stage/Morvane.ini"
    sed "s/@VERSION@/$version/" release/README.txt >"$stage/README.txt.lf"
    to_crlf "$stage/README.txt.lf" "$stage/README.txt"
    rm -f "$zip" "$stage/README.txt.lf" "$stage/Morvane.ini.lf"
    (cd "$stage" && zip -q -X "$zip" DINPUT.DLL MorvaneConfig.exe MorvaneCheck.exe Morvane.ini README.txt)
    rm -rf "$stage"
    stage=
    echo "${zip#"$root"/}: $(size_kb "$zip")"
}

if [ "${1:-}" = --package-only ]; then
    [ $# -eq 3 ] || { echo "usage: make-release.sh --package-only TARGET_BUILD OUT" >&2; exit 2; }
    build=$(cd "$2" && pwd)
    mkdir -p "$3"
    package "$build" "$(cd "$3" && pwd)"
    exit 0
fi
[ $# -eq 0 ] || { echo "usage: make-release.sh [--package-only TARGET_BUILD OUT]" >&2; exit 2; }

jobs=${JOBS:-$(nproc)}
cmake -S . -B build/win32 -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake >/dev/null
cmake --build build/win32 -j "$jobs" --target Morvane MorvaneConfig MorvaneCheck
# The Linux checker without the sanitizers of the host test build, linked statically.
cmake -S . -B build/linux-release -G Ninja -DMORVANE_SANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/linux-release -j "$jobs" --target morvane-check

package "$root/build/win32" "$root/dist"
strip_into "" "$root/build/linux-release/checker/morvane-check" "$root/dist/morvane-check"
