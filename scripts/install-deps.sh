#!/usr/bin/env bash
# Installs what the builds and tests need on a fresh Debian machine; skips what is there. Wine
# runs where the machine runs 32-bit programs; elsewhere the lab's emulated guest runs it, and
# this machine needs the emulator and what builds the guest instead (tests/lab/probe.sh decides).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

need=()
# No "| grep -q" under pipefail: grep stops at its match and the writer can die of SIGPIPE.
have() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = 'install ok installed' ]; }

packages=(cmake make g++ ninja-build googletest libgtest-dev libbenchmark-dev
          g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 file python3
          clang libclang-rt-14-dev llvm-14 valgrind)
mode=${LUMTRAX_LAB_MODE:-$(bash "$here/../tests/lab/probe.sh")}
if [ "$mode" = native ]; then
    # wine32 comes from the i386 side; apt-get update below (run whenever something is missing)
    # then also fetches that side's package lists.
    if ! [[ $'\n'$(dpkg --print-foreign-architectures)$'\n' == *$'\n'i386$'\n'* ]]; then
        dpkg --add-architecture i386
    fi
    packages+=(wine wine32:i386 fonts-wine xvfb xdotool x11-utils imagemagick)
else
    packages+=(qemu-system-x86 debootstrap e2fsprogs)
fi

for p in "${packages[@]}"; do
    have "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
