#!/usr/bin/env bash
# The extra host checks that scripts/test.sh runs before its main ctest: the fuzz targets over their
# stored corpora (build/fuzz, label fuzz), the thread stress tests under ThreadSanitizer
# (build/tsan, label tsan) and one run of the hot paths' benchmark (build/bench, label bench: it
# must build and run through; its figures come from tests/bench/run.sh). Builds each, then runs
# each build's ctest with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
for flavour in fuzz tsan bench; do
    bash scripts/build-host-flavour.sh "$flavour"
    ctest --test-dir "build/$flavour" --output-on-failure "$@"
done
