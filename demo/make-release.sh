#!/usr/bin/env bash
# Lays out the 19 files of the demo release in DIR: the stored texts of
# demo/files, the two programs TW.EXE and TWUTIL.EXE (small DOS programs of
# our own, which the build assembles from demo/programs into
# BUILD/demo-programs), the two kits as ZIP archives with their listings,
# and the help index. Needs zip.
#   demo/make-release.sh DIR [PROGRAMS]
# PROGRAMS is the directory of the built programs (default: demo-programs
# in the build directory B, or the one TW_BUILD names).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: make-release.sh DIR [PROGRAMS]}"
build="${TW_BUILD:-B}"
case "$build" in /*) ;; *) build="$here/../$build" ;; esac
programs="${2:-$build/demo-programs}"
for p in TW.EXE TWUTIL.EXE; do
    if [ ! -f "$programs/$p" ]; then
        echo "make-release.sh: $programs/$p is missing: build first (cmake --build B)" >&2
        exit 1
    fi
done
mkdir -p "$out"
out="$(cd "$out" && pwd)" # the kits are zipped from a directory of their own
# Everything carries one date, so that two builds give the same archives.
stamp=199210152300

cp "$here"/files/* "$out"/
cp "$programs/TW.EXE" "$programs/TWUTIL.EXE" "$out"/

# The help index: each topic of TWHELP.TXT and the byte offset of its line.
awk 'BEGIN { RS = "\r\n"; ORS = "\r\n"; pos = 0 }
     /^@/ { printf "%-8s %6d\r\n", substr($0, 2), pos }
     { pos += length($0) + 2 }' "$out/TWHELP.TXT" > "$out/TWHELP.IDX"

# The kits: a ZIP of each directory and a listing of what it holds.
for kit in kitone kittwo; do
    name=$(echo "$kit" | tr a-z A-Z)
    tmp=$(mktemp -d)
    cp "$here/$kit"/* "$tmp"/
    touch -t "$stamp" "$tmp"/*
    rm -f "$out/$name.ZIP"
    (cd "$tmp" && zip -q -X -D "$out/$name.ZIP" *)
    {
        printf '%s\r\n' "Contents of $name.ZIP:"
        for f in "$tmp"/*; do printf '%-12s %6d\r\n' "$(basename "$f")" "$(stat -c %s "$f")"; done
    } > "$out/$name.LST"
    rm -rf "$tmp"
done
touch -t "$stamp" "$out"/*
