#!/usr/bin/env bash
# Runs the libFuzzer harnesses of tests/fuzz: scripts/fuzz.sh [NAME] [SECONDS]
# runs harness NAME (all of them when NAME is "all" or left out), each for
# SECONDS (default 60), one after the other. They are built with clang 14,
# AddressSanitizer and UndefinedBehaviorSanitizer in build directory B-asan
# (the one of scripts/test.sh --sanitize). Each starts from its committed
# seeds (tests/fuzz/seeds/NAME) and what earlier runs found
# (B-asan/fuzz/corpus/NAME); a crash, hang or sanitizer report ends the run
# with exit code 1 and leaves the input in B-asan/fuzz/artifacts/NAME/.
# Extra libFuzzer options can be given in FUZZ_OPTIONS (-only_ascii=1, ...).
set -euo pipefail
# The comment at the top, as the usage.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
cd "$(dirname "$0")/.."
names=(release remembered archive keyscript dospath shell)
name=${1:-all}
seconds=${2:-60}
case "$name" in
-h | --help)
    usage
    exit 0
    ;;
-*)
    echo "fuzz.sh: unknown option $name" >&2
    usage >&2
    exit 2
    ;;
all) ;;
*)
    if [[ ! " ${names[*]} " == *" $name "* ]]; then
        echo "fuzz.sh: no harness $name (${names[*]})" >&2
        exit 2
    fi
    names=("$name")
    ;;
esac
if [[ ! "$seconds" =~ ^[1-9][0-9]*$ ]]; then
    echo "fuzz.sh: SECONDS must be a whole number above 0, not $seconds" >&2
    exit 2
fi
scripts/deps.sh --sanitize
scripts/sanitize-build.sh fuzz
failed=()
for n in "${names[@]}"; do
    corpus=B-asan/fuzz/corpus/$n artifacts=B-asan/fuzz/artifacts/$n
    mkdir -p "$corpus" "$artifacts"
    echo "fuzz.sh: $n for $seconds s"
    # shellcheck disable=SC2086
    if ! B-asan/fuzz_$n -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
        -artifact_prefix="$artifacts/" ${FUZZ_OPTIONS:-} "$corpus" "tests/fuzz/seeds/$n" \
        >"B-asan/fuzz/$n.log" 2>&1; then
        tail -n 40 "B-asan/fuzz/$n.log" >&2
        failed+=("$n")
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "B-asan/fuzz/$n.log" | tail -n 2 || true
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: findings in ${failed[*]} (see B-asan/fuzz/artifacts)" >&2
    exit 1
fi
