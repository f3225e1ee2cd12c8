#!/usr/bin/env bash
# Builds the host programs, the tests and the fuzz harnesses with clang 14,
# AddressSanitizer and UndefinedBehaviorSanitizer in B-asan (TW_SANITIZE,
# TW_FUZZ; no DOS program). Used by scripts/test.sh --sanitize and
# scripts/fuzz.sh; "fuzz" as $1 builds the harnesses only.
#   scripts/sanitize-build.sh [fuzz]
set -euo pipefail
# The comment at the top, as the usage.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
for arg in "$@"; do
    case "$arg" in
    -h | --help)
        usage
        exit 0
        ;;
    -*)
        echo "sanitize-build.sh: unknown option $arg" >&2
        usage >&2
        exit 2
        ;;
    esac
done
cd "$(dirname "$0")/.."
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
cmake -S . -B B-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTW_DOS_BUILD=OFF -DTW_SANITIZE=ON -DTW_FUZZ=ON >/dev/null
if [ "${1:-}" = fuzz ]; then
    targets=()
    for f in tests/fuzz/*_fuzz.cpp; do
        n=${f##*/}
        targets+=(--target "fuzz_${n%_fuzz.cpp}")
    done
    cmake --build B-asan -j "$jobs" "${targets[@]}" >/dev/null
else
    cmake --build B-asan -j "$jobs" >/dev/null
fi
