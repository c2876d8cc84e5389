#!/usr/bin/env bash
# Builds everything and runs every test: host unit tests (sanitizers), the same tests as 32-bit
# Windows programs under Wine, and the end-to-end tests under Wine + Xvfb. Installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/host -G Ninja >/dev/null
cmake --build build/host -j "$jobs"
cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
      -DMORVANE_HOST_BUILD_DIR="$PWD/build/host" >/dev/null
cmake --build build/win32 -j "$jobs"
ctest --test-dir build/win32 --output-on-failure -j "$jobs" "$@"
bash scripts/test-host-checks.sh -j "$jobs" "$@"
