#!/usr/bin/env bash
# The extra host checks that scripts/test.sh runs beside its main ctest: the thread stress tests
# under ThreadSanitizer (build/tsan, label tsan) and one run of the hot paths' benchmark
# (build/bench, label bench: it must build and run through; its figures come from
# tests/bench/run.sh). Builds each, then runs each build's ctest with the arguments given. The fuzz
# targets' stored inputs are replayed by the host unit build (tests/fuzz/CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
for flavour in tsan bench; do
    bash scripts/build-host-flavour.sh "$flavour"
    ctest --test-dir "build/$flavour" --output-on-failure "$@"
done
