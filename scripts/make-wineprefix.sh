#!/usr/bin/env bash
# Makes a private 32-bit Wine prefix at $1 (once): crash dialogs off, so a faulting program ends.
# Where LUMTRAX_PREFIX_TEMPLATE names a prefix made this way (the lab's guest has one ready), it is
# copied instead: a new prefix costs minutes under emulation.
set -euo pipefail
prefix=$1
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
if [ -f "$prefix/.morvane-ready" ]; then exit 0; fi
template=${LUMTRAX_PREFIX_TEMPLATE:-}
if [ -n "$template" ] && [ -f "$template/.morvane-ready" ]; then
    # The prefix folder may be a mount point: fill it rather than replace it.
    mkdir -p "$prefix"
    cp -a "$template/." "$prefix/"
    exit 0
fi
mkdir -p "$prefix"
# wineboot needs no display; keep it from looking for one.
DISPLAY= wineboot -i >/dev/null 2>&1 || true
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
wineserver -w
touch "$prefix/.morvane-ready"
