#!/usr/bin/env bash
# Runs the whole sweeps of the upgrade transaction: scripts/sweeps.sh [BUILD]
# kills an upgrade at each of its file-changing system calls and runs it
# again, makes the disk full from each write on (with room for old and new,
# and on a tight disk), fills a small ext4 file system to each room (as root;
# otherwise that sweep skips), and powers the FreeDOS machine off at points
# spread over an upgrade (when QEMU and the FreeDOS files are there). The
# suite runs a sample of each; this runs every point and prints the figures.
# BUILD is the build directory (default B, built first).
set -euo pipefail
# The comment at the top, as the usage.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
cd "$(dirname "$0")/.."
build=B
for arg in "$@"; do
    case "$arg" in
    -h | --help)
        usage
        exit 0
        ;;
    -*)
        echo "sweeps.sh: unknown option $arg" >&2
        usage >&2
        exit 2
        ;;
    *) build=$arg ;;
    esac
done
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" >/dev/null
export TW_FULL_SWEEPS=1
status=0
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# One test program, its figures and whatever failed or skipped.
sweep() {
    "$@" >"$out" 2>&1 || status=1
    grep -E '^(crash sweep|disk-full sweep|small disk|power-off sweep)|FAILED|Failure|Skipped' \
        "$out" || true
}
sweep "$build/test_e2e" --gtest_filter='TransactionTest.*Sweep*:SmallDiskTest.*'
if [ -x "$build/test_freedos" ]; then
    sweep "$build/test_freedos" --gtest_filter='FreedosPowerOff.*'
fi
exit $status
