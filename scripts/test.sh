#!/usr/bin/env bash
# Builds everything and runs every test (build directory B, the default
# build type).
#   --ci   also builds the Release type from a clean directory (B-release),
#          as CI does, so that every build type keeps building with
#          warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."
ci=0
for arg in "$@"; do
    case "$arg" in
    --ci) ci=1 ;;
    -h | --help)
        sed -n '2,7s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    *)
        echo "test.sh: unknown option $arg (see --help)" >&2
        exit 2
        ;;
    esac
done
jobs=$(nproc)
scripts/deps.sh
cmake -S . -B B -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build B -j "$jobs"
ctest --test-dir B --output-on-failure -j "$jobs"
if [ "$ci" = 1 ]; then
    rm -rf B-release
    cmake -S . -B B-release -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build B-release -j "$jobs" >/dev/null
    echo "Release build: built"
fi
