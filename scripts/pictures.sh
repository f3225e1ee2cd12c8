#!/usr/bin/env bash
# Makes the README's pictures of every page (docs/pictures/*.png) with the
# installer itself: tw-150 runs the demo release headless with a key script
# for each page and writes the screen as the VGA shows it (--picture).
#   scripts/pictures.sh [OUTDIR]
# TW_BUILD names another build directory than B. Needs zip and the PC's
# 8 x 16 font (Debian's console-data; scripts/deps.sh).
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
        echo "pictures.sh: unknown option $arg" >&2
        usage >&2
        exit 2
        ;;
    esac
done
cd "$(dirname "$0")/.."
build="${TW_BUILD:-B}"
out="${1:-docs/pictures}"

cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target tw-150 mkrelease signzip >/dev/null
build="$(cd "$build" && pwd)"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
drive="$work/drive"
mkdir -p "$drive/DL"
demo/make-release.sh "$work/release" >/dev/null
"$build/mkrelease" "$work/release" "$drive/DL/TW-150.EXE" >/dev/null
(cd "$drive/DL" && zip -q -X TW-150.ZIP TW-150.EXE)
"$build/signzip" "$drive/DL/TW-150.ZIP" >/dev/null

# shot NAME CODE KEYS [tw-150 options...]: the picture of the screen the run
# ends on (or, with --picture-when, of the moment named), the run ending
# with exit code CODE (3: the page waits for a key the script does not have).
shot() {
    local name="$1" code="$2" keys="$3"
    shift 3
    local status=0
    "$build/tw-150" --drive "C=$drive" --start 'C:\DL' --keys "$keys" \
        --picture "$out/$name.png" "$@" 2>"$work/err" || status=$?
    if [ "$status" != "$code" ]; then
        echo "pictures.sh: $name: tw-150 ended with $status, not $code" >&2
        cat "$work/err" >&2
        exit 1
    fi
    echo "$out/$name.png"
}

shot title 3 ''
shot agreement 3 'x'
shot archive 3 'xAGREE{Enter}'
shot integrity 3 'xAGREE{Enter}{F10}' --picture-when 'INTEGRITY TEST: Please wait!'
cp "$drive/DL/TW-150.ZIP" "$work/signed.zip"
printf 'changed' >>"$drive/DL/TW-150.ZIP"
shot warning 3 'xAGREE{Enter}{F10}'
cp "$work/signed.zip" "$drive/DL/TW-150.ZIP"
shot directory 3 'xAGREE{Enter}{Esc}C:\TW'
shot progress 0 'xAGREE{Enter}{Esc}C:\TW{F10}' --picture-when 'INSTALLATION PROGRESS'
rm -rf "$drive/TW" "$drive/DL/TARNWICK.INS"
shot fresh 0 'xAGREE{Enter}{Esc}C:\TW{F10}'

# The upgrade runs the installed TW to export its configuration. The demo's
# TW.EXE is a DOS program, which the Linux machine cannot run; a host
# script of that name stands in for it.
printf '#!/bin/sh\necho "configuration" > "$2"\n' >"$drive/TW/TW.EXE"
chmod +x "$drive/TW/TW.EXE"
shot upgrade 0 'xAGREE{Enter}{Esc}{F10}'
