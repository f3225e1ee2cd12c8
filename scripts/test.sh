#!/usr/bin/env bash
# Builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B B -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build B -j "$(nproc)"
ctest --test-dir B --output-on-failure -j "$(nproc)"
