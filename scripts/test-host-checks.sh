#!/usr/bin/env bash
# The extra host checks that scripts/test.sh runs after its main ctest: the fuzz targets over their
# stored corpora (build/fuzz, label fuzz) and the thread stress tests under ThreadSanitizer
# (build/tsan, label tsan). Builds both, then runs each build's ctest with the arguments given.
set -euo pipefail
cd "$(dirname "$0")/.."
for flavour in fuzz tsan; do
    bash scripts/build-host-flavour.sh "$flavour"
    ctest --test-dir "build/$flavour" --output-on-failure "$@"
done
