#!/usr/bin/env bash
# Runs the whole sweep of zeroed runs over the release image's key bytes and
# verification record: scripts/zero-run-sweep.sh [BUILD] zeroes every run
# that starts at one of the entries' key bytes (offsets 31,896 to 31,986)
# and ends at 32,104, 32,105 or one of twelve points up to 45,998 (1,274
# images of the demo release's sizes), runs the installer on each, and
# prints how many were refused as damaged and how many installed (right or
# with wrong bytes). Exit code 1 when any installed. The suite runs a sample
# of the same sweep. BUILD is the build directory (default B), built first.
set -euo pipefail
# The comment at the top, as the usage.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
cd "$(dirname "$0")/.."
build=B
case "${1:-}" in
-h | --help)
    usage
    exit 0
    ;;
-*)
    echo "zero-run-sweep.sh: unknown option $1" >&2
    usage >&2
    exit 2
    ;;
"") ;;
*) build=$1 ;;
esac
[ $# -le 1 ] || {
    echo "zero-run-sweep.sh: one build directory at most" >&2
    usage >&2
    exit 2
}
[ -f "$build/CMakeCache.txt" ] ||
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
jobs=$(nproc)
[ "$jobs" -le 6 ] || jobs=6
cmake --build "$build" -j"$jobs" --target test_release >/dev/null
TW_ZERO_RUN_SWEEP=full "$build/test_release" --gtest_filter='ZeroRunSweep.*' --gtest_brief=1
