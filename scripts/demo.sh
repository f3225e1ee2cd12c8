#!/usr/bin/env bash
# Builds the installer and runs it in this terminal on a demo release.
#   scripts/demo.sh [--fresh] [tw-150 machine options...]
# The demo drive C: is B/demo/drive; the release, TW-150.EXE and its signed
# archive TW-150.ZIP, is put into C:\DL afresh for every run, and the
# installer starts there. A second run into the same directory is an
# upgrade; --fresh wipes the drive first. Options behind it go to tw-150
# (--mono, or --keys for a run without the terminal). TW_BUILD names
# another build directory than B.
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"
build="${TW_BUILD:-B}"

fresh=0
if [ "${1:-}" = "--fresh" ]; then fresh=1; shift; fi

scripts/deps.sh --build-only
if ! command -v zip >/dev/null; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends zip >/dev/null
    else
        echo "Please install the Debian package zip:  sudo apt-get install zip" >&2
        exit 1
    fi
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target tw-150 mkrelease signzip
build="$(cd "$build" && pwd)"

demo="$build/demo"
drive="$demo/drive"
[ "$fresh" = 1 ] && rm -rf "$drive"
rm -rf "$demo/release" "$demo/build"
mkdir -p "$demo/build" "$drive/DL"

demo/make-release.sh "$demo/release" >/dev/null
"$build/mkrelease" "$demo/release" "$demo/build/TW-150.EXE" >/dev/null
(cd "$demo/build" && zip -q -X TW-150.ZIP TW-150.EXE)
"$build/signzip" "$demo/build/TW-150.ZIP" >/dev/null
rm -f "$drive/DL/TW-150.EXE" "$drive/DL/TW-150.ZIP"
cp "$demo/build/TW-150.EXE" "$demo/build/TW-150.ZIP" "$drive/DL/"

status=0
"$build/tw-150" --drive "C=$drive" --start 'C:\DL' "$@" || status=$?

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
        IFS='\' read -r -a parts <<< "${BASH_REMATCH[1]#\\}"
        for part in "${parts[@]}"; do
            [ -n "$part" ] || continue
            match=$(find "$installed" -maxdepth 1 -mindepth 1 -type d -iname "$part" | head -1)
            if [ -z "$match" ]; then installed=""; break; fi
            installed="$match"
        done
    fi
fi
if [ -n "$installed" ] && find "$installed" -maxdepth 1 -iname TW.EXE | grep -q .; then
    echo "The installed files are in $installed"
    echo "(drive C: of the demo is $drive; run scripts/demo.sh again for an upgrade)"
else
    echo "Nothing was installed; the demo drive C: is $drive"
fi
exit "$status"
