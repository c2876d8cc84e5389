#!/usr/bin/env bash
# Makes a private 32-bit Wine prefix at $1 (once): crash dialogs off, so a faulting program ends.
# Where LUMTRAX_PREFIX_TEMPLATE names a prefix made this way (the lab's guest has one ready), it is
# copied instead: a new prefix costs minutes under emulation.
set -euo pipefail
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
if [ -f "$prefix/.morvane-ready" ]; then exit 0; fi
template=${LUMTRAX_PREFIX_TEMPLATE:-}
if [ -n "$template" ] && [ -f "$template/.morvane-ready" ]; then
    # The prefix folder may be a mount point: fill it rather than replace it.
    # Wine's program files in system32, most of the 600 MB, are linked where both folders share a
    # file system: nothing writes them while the Wine version stays. Every other file (the
    # registry, the .ini files that Wine rewrites in place) is a copy of its own.
    if cp -a --link "$template/." "$prefix/" 2>/dev/null; then
        (cd "$template" &&
            find . -type f ! \( -path './drive_c/windows/system32/*' \( -iname '*.dll' -o -iname '*.exe' \
                -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.acm' -o -iname '*.cpl' -o -iname '*.ocx' \
                -o -iname '*.tlb' -o -iname '*.ax' -o -iname '*.ds' -o -iname '*.mui' \) \) -print0 |
            xargs -0 -r cp -a --parents --remove-destination -t "$prefix/") && exit 0
    fi
    find "$prefix" -mindepth 1 -delete
    cp -a "$template/." "$prefix/"
    exit 0
fi
mkdir -p "$prefix"
# wineboot needs no display; keep it from looking for one.
DISPLAY= wineboot -i >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
touch "$prefix/.morvane-ready"
