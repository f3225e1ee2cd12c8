#!/usr/bin/env bash
# Builds everything and runs every test (build directory B, the default
# build type).
#   scripts/test.sh [--sanitize | --ci]
#   --sanitize  also builds the host programs, the tests and the fuzz
#               harnesses with clang 14, AddressSanitizer and
#               UndefinedBehaviorSanitizer in B-asan (no DOS program, so no
#               DOSBox tests there) and runs the suite under them.
#   --ci        also builds the Release type from a clean directory
#               (B-release), as CI does, so that every build type keeps
#               building with warnings as errors; then --sanitize and a fuzz
#               smoke of 10 seconds per harness (scripts/fuzz.sh).
set -euo pipefail
# The comment at the top, as the usage.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
cd "$(dirname "$0")/.."
ci=0 sanitize=0
for arg in "$@"; do
    case "$arg" in
    --ci) ci=1 sanitize=1 ;;
    --sanitize) sanitize=1 ;;
    -h | --help)
        usage
        exit 0
        ;;
    *)
        echo "test.sh: unknown option $arg" >&2
        usage >&2
        exit 2
        ;;
    esac
done
jobs=$(nproc)
scripts/deps.sh
[ "$sanitize" = 1 ] && scripts/deps.sh --sanitize
cmake -S . -B B -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build B -j "$jobs"
ctest --test-dir B --output-on-failure -j "$jobs"
if [ "$ci" = 1 ]; then
    rm -rf B-release
    cmake -S . -B B-release -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build B-release -j "$jobs" >/dev/null
    echo "Release build: built"
fi
if [ "$sanitize" = 1 ]; then
    scripts/sanitize-build.sh
    ctest --test-dir B-asan --output-on-failure -j "$jobs"
    echo "Sanitizer suite: passed"
fi
if [ "$ci" = 1 ]; then
    scripts/fuzz.sh all 10
    echo "Fuzz smoke: passed"
fi
