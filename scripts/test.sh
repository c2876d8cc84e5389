#!/usr/bin/env bash
# Builds everything and runs every test: host unit tests (sanitizers), the same tests as 32-bit
# Windows programs under Wine, and the end-to-end tests under Wine + Xvfb. Installs what is missing.
# Wine runs here where this machine runs 32-bit programs, else in the lab's emulated guest
# (tests/lab). Arguments go to ctest (e.g. -L host, -L wine, -L e2e, -R NAME); the guest then runs
# the same selection.
set -euo pipefail
cd "$(dirname "$0")/.."
LUMTRAX_LAB_MODE=$(bash tests/lab/probe.sh)
export LUMTRAX_LAB_MODE
bash tests/lab/probe.sh --say
bash scripts/install-deps.sh
jobs=$(nproc)

# The guest image takes minutes to build the first time on a machine: build it while the code
# compiles and the host tests run. The ctest entry "lab" waits for it (image.sh takes a lock).
image_pid=
if [ "$LUMTRAX_LAB_MODE" = guest ]; then
    mkdir -p build
    setsid bash tests/lab/image.sh >/dev/null 2>build/lab-image.log &
    image_pid=$!
    trap '[ -z "$image_pid" ] || kill -- -"$image_pid" 2>/dev/null || true' EXIT
fi

cmake -S . -B build/host -G Ninja >/dev/null
cmake --build build/host -j "$jobs"
cmake -S . -B build/win32 -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
      -DMORVANE_HOST_BUILD_DIR="$PWD/build/host" >/dev/null
cmake --build build/win32 -j "$jobs"
# The fuzz targets over their stored inputs and the thread stress tests: builds of their own. The
# main ctest runs last, so that its summary closes the output; a failure here still fails the run.
host_checks=0
bash scripts/test-host-checks.sh -j "$jobs" "$@" || host_checks=$?
LUMTRAX_LAB_CTEST_ARGS="$*" ctest --test-dir build/win32 --output-on-failure -j "$jobs" "$@"
exit "$host_checks"
