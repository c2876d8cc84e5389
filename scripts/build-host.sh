#!/usr/bin/env bash
# Builds the host tree below the lab's guests in priority (scripts/low-priority.sh), one build of
# a folder at a time: scripts/test.sh starts one as soon as the tree is configured, so that it
# takes whatever the processors have to spare from the start, and the main ctest's entry
# host_build, the build that counts, waits for it and then finds little left to do.
#     build-host.sh DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:?usage: build-host.sh DIR}
exec 9>>"$dir/.build.lock"
flock 9
exec bash "$root/scripts/low-priority.sh" cmake --build "$dir"
