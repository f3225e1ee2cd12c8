#!/usr/bin/env bash
# Lays out the 19 files of the demo release in DIR: the stored texts of
# demo/files, the two programs as tiny DOS programs, the two kits as ZIP
# archives with their listings, and the help index. Needs zip.
#   demo/make-release.sh DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: make-release.sh DIR}"
mkdir -p "$out"
# Everything carries one date, so that two builds give the same archives.
stamp=199210152300

# A tiny DOS program (MZ, no relocations) that prints one line and ends
# with exit code 0: push cs / pop ds / mov dx,14 / mov ah,9 / int 21h /
# mov ax,4C00h / int 21h, then the line ending in CR LF and '$'.
dos_program() {
    local text="$1" file="$2"
    local total=$((32 + 14 + ${#text} + 3))
    word() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
    {
        printf 'MZ'
        word $((total % 512)); word $(((total + 511) / 512)); word 0; word 2
        word 16; word 65535; word 0; word 256; word 0; word 0; word 0; word 28; word 0
        printf '\0\0\0\0'
        printf '\x0e\x1f\xba\x0e\x00\xb4\x09\xcd\x21\xb8\x00\x4c\xcd\x21'
        printf '%s\r\n$' "$text"
    } > "$file"
}

cp "$here"/files/* "$out"/
dos_program "Tarnwick 1.50 demo release: the mail package itself is not part of it." "$out/TW.EXE"
dos_program "TWUTIL 1.50 demo release: the utilities are not part of it." "$out/TWUTIL.EXE"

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
