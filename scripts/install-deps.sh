#!/usr/bin/env bash
# Installs what the builds and tests need on a fresh Debian machine; skips what is there. Debian's
# Wine runs here where the machine runs 32-bit programs (tests/lab/probe.sh decides); the other Wine
# platforms, or all of them elsewhere, run in the lab's emulated guests, whose emulator and image
# builder this machine needs too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

need=()
# No "| grep -q" under pipefail: grep stops at its match and the writer can die of SIGPIPE.
have() { [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = 'install ok installed' ]; }

# The fuzz build's clang comes with the sanitizer runtime and LLVM tools of its own version: the
# version that this Debian release's "clang" stands for (installed, or else in the package lists).
clang_version() {
    { dpkg-query -W -f='${Depends}\n' clang 2>/dev/null; apt-cache depends clang 2>/dev/null; } |
        sed -n 's/.*\bclang-\([0-9][0-9]*\)\b.*/\1/p' | sed -n 1p
}
updated=0
clang=$(clang_version)
if [ -z "$clang" ]; then
    apt-get update -qq
    updated=1
    clang=$(clang_version)
fi
[ -n "$clang" ] || { echo "install-deps: this machine's package lists offer no clang" >&2; exit 1; }

packages=(cmake make g++ ninja-build googletest libgtest-dev libbenchmark-dev
          g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 file python3
          clang "clang-$clang" "libclang-rt-$clang-dev" "llvm-$clang" valgrind zip unzip ccache)
mode=${LUMTRAX_LAB_MODE:-$(bash "$here/../tests/lab/probe.sh")}
if [ "$mode" = native ]; then
    # wine32 comes from the i386 side; apt-get update below (run whenever something is missing)
    # then also fetches that side's package lists.
    if ! [[ $'\n'$(dpkg --print-foreign-architectures)$'\n' == *$'\n'i386$'\n'* ]]; then
        dpkg --add-architecture i386
        updated=0  # the new side's package lists are still to be fetched
    fi
    packages+=(wine wine32:i386 fonts-wine xvfb xdotool x11-utils imagemagick)
fi
# The Wine platforms that this machine does not run itself (all of them, where it runs no 32-bit
# programs) run in the lab's emulated guests.
packages+=(qemu-system-x86 debootstrap e2fsprogs)

for p in "${packages[@]}"; do
    have "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    [ "$updated" = 1 ] || apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
