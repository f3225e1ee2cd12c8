#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
# As root it runs apt-get; otherwise it names what to install. --build-only:
# what the build alone needs; --sanitize: also what the sanitizer build and
# the fuzzing need.
set -euo pipefail
need=(cmake make g++ pkg-config libgtest-dev libncurses-dev libzip-dev zip unzip tmux
      binutils dosbox xvfb xdotool x11-apps)
[ "${1:-}" = "--build-only" ] && need=(cmake make g++ pkg-config libgtest-dev libncurses-dev libzip-dev zip)
# The sanitizer build and the fuzz harnesses (scripts/test.sh --sanitize,
# scripts/fuzz.sh) also need clang 14, its runtimes and llvm-symbolizer.
[ "${1:-}" = "--sanitize" ] && need+=(clang-14 libclang-rt-14-dev libfuzzer-14-dev llvm-14)
missing=()
for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
    echo "Please install these Debian packages: ${missing[*]}" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
