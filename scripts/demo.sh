#!/usr/bin/env bash
# Builds the installer and runs it in this terminal on a demo release.
#   scripts/demo.sh [--fresh] [tw-150 machine options...]
# The demo drive C: is B/demo/drive; the release, TW-150.EXE and its signed
# archive TW-150.ZIP, is put into C:\DL afresh for every run, and the
# installer starts there. A second run into the same directory is an
# upgrade: the installed TW.EXE (a DOS program of the demo, run in DOSBox)
# exports the configuration, which goes into OLD-CFG.ZIP. --fresh wipes
# the drive first. Options behind it go to tw-150 (--mono, or --keys for a
# run without the terminal). TW_BUILD names another build directory than B.
# Afterwards it says what happened and where the files are.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TW_BUILD:-B}"

fresh=0
if [ "${1:-}" = "--fresh" ]; then fresh=1; shift; fi

scripts/deps.sh --build-only
# zip for the release archive, dosbox for the DOS programs of an upgrade.
missing=()
command -v zip >/dev/null || missing+=(zip)
command -v dosbox >/dev/null || missing+=(dosbox)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        export DEBIAN_FRONTEND=noninteractive
        if ! apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
            apt-get update -qq >/dev/null
            apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
        fi
    elif [[ " ${missing[*]} " == *" zip "* ]]; then
        echo "Please install the Debian package zip:  sudo apt-get install zip" >&2
        exit 1
    else
        echo "Without dosbox an upgrade cannot run the old TW.EXE:  sudo apt-get install dosbox" >&2
    fi
fi

mkdir -p "$build"
build="$(cd "$build" && pwd)"
log="$build/demo-build.log"
echo "Building tw-150 and the demo release (log: $log) ..."
if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
    cmake --build "$build" -j "$(nproc)" --target tw-150 mkrelease signzip demo-programs; } \
    >"$log" 2>&1; then
    echo "The build failed; the whole build log is in $log" >&2
    exit 1
fi

demo="$build/demo"
drive="$demo/drive"
[ "$fresh" = 1 ] && rm -rf "$drive"
rm -rf "$demo/release" "$demo/build"
mkdir -p "$demo/build" "$drive/DL"

demo/make-release.sh "$demo/release" "$build/demo-programs" >/dev/null
"$build/mkrelease" "$demo/release" "$demo/build/TW-150.EXE" >/dev/null
(cd "$demo/build" && zip -q -X TW-150.ZIP TW-150.EXE)
"$build/signzip" "$demo/build/TW-150.ZIP" >/dev/null
rm -f "$drive/DL/TW-150.EXE" "$drive/DL/TW-150.ZIP"
cp "$demo/build/TW-150.EXE" "$demo/build/TW-150.ZIP" "$drive/DL/"

# The final screen tells what happened (a --screen of the caller's own
# comes later and wins; then the files alone tell).
final="$demo/final-screen.txt"
rm -f "$final"
status=0
"$build/tw-150" --drive "C=$drive" --start 'C:\DL' --screen "$final" "$@" || status=$?

# Where the installation went: the second line of the remembered
# directories, a DOS path on the demo drive, found on the host without
# regard to case.
echo
installed=""
ins="$drive/DL/TARNWICK.INS"
if [ -f "$ins" ]; then
    target=$(sed -n 2p "$ins" | tr -d '\r')
    if [[ "$target" =~ ^[Cc]:(.*)$ ]]; then
        installed="$drive"
        IFS='\' read -r -a parts <<<"${BASH_REMATCH[1]#\\}"
        for part in "${parts[@]}"; do
            [ -n "$part" ] || continue
            match=$(find "$installed" -maxdepth 1 -mindepth 1 -type d -iname "$part" | head -1)
            if [ -z "$match" ]; then
                installed=""
                break
            fi
            installed="$match"
        done
    fi
fi
screen=""
[ -f "$final" ] && screen=$(cat "$final")
has_tw() { [ -n "$installed" ] && find "$installed" -maxdepth 1 -iname TW.EXE | grep -q .; }
if [ "$status" = 200 ]; then
    echo "The installation stopped with an error (exit code 200): see the message above."
    has_tw && echo "The installation directory is $installed"
elif [[ "$screen" == *"Tarnwick installation cancelled."* ]]; then
    echo "Cancelled: nothing was installed; the demo drive C: is $drive"
elif [[ "$screen" == *"Upgrade to 1.50 is complete."* ]]; then
    echo "Upgraded: the files of 1.50 are in $installed"
    backup=$(find "$installed" -maxdepth 1 -iname OLD-CFG.ZIP | head -1)
    if [ -n "$backup" ]; then
        if command -v unzip >/dev/null; then
            echo "The old configuration is saved in $backup:"
            unzip -Z1 "$backup" | sed 's/^/    /'
        else
            echo "The old configuration is saved in $backup"
        fi
    else
        echo "No OLD-CFG.ZIP was made (the old configuration could not be exported)."
    fi
elif [[ "$screen" == *"keys: {T:00}{W:00}{Enter:00}"* ]] && has_tw; then
    echo "Installed: the files are in $installed"
    echo "(drive C: of the demo is $drive; run scripts/demo.sh again for an upgrade)"
elif has_tw; then
    echo "The installer ended with exit code $status; the installation directory is $installed"
else
    echo "Nothing was installed (exit code $status); the demo drive C: is $drive"
fi
exit "$status"
