#!/usr/bin/env bash
# Installs what the builds and tests need on a fresh Debian machine; skips what is there.
set -euo pipefail

need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# wine32 comes from the i386 side; apt-get update below (run whenever something is missing)
# then also fetches that side's package lists.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
fi

for p in cmake make g++ ninja-build googletest libgtest-dev libbenchmark-dev \
         g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 \
         wine wine32:i386 fonts-wine xvfb xdotool x11-utils imagemagick file python3 zip unzip; do
    have "$p" || need+=("$p")
done

if [ ${#need[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
