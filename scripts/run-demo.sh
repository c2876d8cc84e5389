#!/usr/bin/env bash
# The main job: builds the deliverables into dist/ (DINPUT.DLL, MorvaneConfig.exe, the sample
# Morvane.ini, and the demo game Gallery.exe), then plays the demo game with them under Wine
# (scripts/play-demo.sh): Wine 10.0 by default, Wine 8.0 with LUMTRAX_DEMO_WINE=wine8; here where
# this machine runs 32-bit programs and its Wine is that one, else in the lab's emulated guest of
# that Wine (tests/lab), whose image build shows its steps. The game's log and screenshots land in
# build/demo/. Installs what is missing. Ctrl-C ends everything it started, the guest too.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/children.sh
source tests/lab/platforms.sh
jobs=${JOBS:-$(nproc)}
platform=${LUMTRAX_DEMO_WINE:-$lab_default_platform}
platform_suite "$platform" >/dev/null || exit 2

LUMTRAX_LAB_MODE=$(bash tests/lab/probe.sh)
export LUMTRAX_LAB_MODE
bash tests/lab/probe.sh --say
lock_checkout "$PWD"
run_child bash scripts/install-deps.sh
cmake -S . -B build/win32 -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake >/dev/null
run_child cmake --build build/win32 -j "$jobs" --target Morvane MorvaneConfig Gallery wine_keeper
# The script that plays the demo reads the game's log through a Linux program of the host build.
cmake -S . -B build/host -G Ninja >/dev/null
run_child cmake --build build/host -j "$jobs" --target log_follower

mkdir -p dist
cp build/win32/dist/DINPUT.DLL build/win32/dist/MorvaneConfig.exe dist/
cp demo/Morvane.ini dist/Morvane.ini
cp build/win32/demo/Gallery.exe dist/
run_child bash scripts/make-release.sh
echo "dist/: $(cd dist && ls | tr '\n' ' ')"

if [ "$(platform_where "$platform")" = native ]; then
    echo "The demo plays here under $(wine --version)."
    # As a child, not in place: the demo's Wine server may outlive it, and must not hold the
    # checkout's lock (descriptor 6) when it does.
    run_child bash scripts/play-demo.sh
    exit
fi
if [ "$LUMTRAX_LAB_MODE" = native ]; then
    echo "The demo plays under $platform in the lab's emulated guest: this machine's Wine is another"
    echo "version. The guest is built once per machine."
else
    echo "The demo plays under $platform in the lab's emulated guest: Wine needs 32-bit programs, which"
    echo "this machine's kernel does not run (or LUMTRAX_LAB=guest asked for it). The guest is built"
    echo "once per machine."
fi
rc=0
run_child bash tests/lab/run.sh --platform "$platform" build/win32 demo bash scripts/play-demo.sh || rc=$?
if [ "$rc" = 3 ]; then
    echo "The guest cannot be had on this machine, so the demo was not played." >&2
fi
exit "$rc"
