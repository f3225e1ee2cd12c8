#!/usr/bin/env bash
# Makes a FAT disk image that holds a release, for a real DOS or FreeDOS PC,
# QEMU or DOSBox (docs/real-dos.md): the release's files in \DL.
#   scripts/make-fat-image.sh [--hard-disk] IMAGE RELEASE
# RELEASE is a directory with TW-150.EXE (and TW-150.ZIP, signed, for the
# integrity test; every file of it is copied), or the TW-150.EXE itself
# (with the TW-150.ZIP beside it, if there is one). IMAGE is a 1.44 MB
# floppy when the release fits on one with room for its installation
# (twice its size and 64 KB), else a hard-disk image with one FAT12 or
# FAT16 partition (an MBR, the partition at sector 63, 16 heads and 63
# sectors a track) big enough for that and at least 8 MB. --hard-disk makes the hard disk anyway.
# Needs mtools. It prints what it made and the mtools command that lists it.
set -euo pipefail
# The comment at the top, as the usage.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
usage_error() {
    echo "make-fat-image.sh: $1" >&2
    usage >&2
    exit 2
}

hard=0
args=()
for arg in "$@"; do
    case "$arg" in
    -h | --help)
        usage
        exit 0
        ;;
    --hard-disk) hard=1 ;;
    -*) usage_error "unknown option $arg" ;;
    *) args+=("$arg") ;;
    esac
done
[ ${#args[@]} -eq 2 ] || usage_error "give the image and the release"
image="${args[0]}" release="${args[1]}"
for tool in mformat mcopy mmd mdir; do
    command -v "$tool" >/dev/null || {
        echo "make-fat-image.sh: $tool is missing: sudo apt-get install mtools" >&2
        exit 1
    }
done

# The files that go into \DL.
files=()
if [ -d "$release" ]; then
    while IFS= read -r f; do files+=("$f"); done < <(find "$release" -maxdepth 1 -type f | sort)
elif [ -f "$release" ]; then
    files=("$release")
    zip="$(dirname "$release")/TW-150.ZIP"
    [ -f "$zip" ] && files+=("$zip")
else
    echo "make-fat-image.sh: $release: no such file or directory" >&2
    exit 1
fi
has_exe=0
for f in "${files[@]}"; do
    name=$(basename "$f" | tr "[:lower:]" "[:upper:]")
    [ "$name" = TW-150.EXE ] && has_exe=1
    [[ "$name" =~ ^[A-Z0-9_$~!#%\&{}@\'\`^()-]{1,8}(\.[A-Z0-9_$~!#%\&{}@\'\`^()-]{1,3})?$ ]] ||
        { echo "make-fat-image.sh: $f: no DOS name (8.3)" >&2; exit 1; }
done
[ "$has_exe" = 1 ] || { echo "make-fat-image.sh: $release holds no TW-150.EXE" >&2; exit 1; }
bytes=$(cat "${files[@]}" | wc -c)
# Room for the release and its installation beside it.
need=$((2 * bytes + 65536))

export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
rm -f "$image"
if [ "$hard" = 0 ] && [ "$need" -le $((1457664 - 16384)) ]; then
    # A 1.44 MB floppy: 80 tracks of 2 x 18 sectors, 1,457,664 bytes for files.
    mformat -i "$image" -C -f 1440 -v TW150 ::
    target="$image"
    kind="a 1.44 MB floppy"
else
    # Whole cylinders of 16 heads and 63 sectors (516,096 bytes), at least
    # 8 MB and at most 2 GB.
    cylinder=$((16 * 63 * 512))
    cylinders=$(((need + 4 * 1024 * 1024 + cylinder - 1) / cylinder))
    [ "$cylinders" -lt 17 ] && cylinders=17
    [ "$cylinders" -gt 4096 ] && { echo "make-fat-image.sh: the release is too big for FAT16" >&2; exit 1; }
    sectors=$((cylinders * 16 * 63))
    partition=$((sectors - 63))
    truncate -s $((sectors * 512)) "$image"
    target="$image@@32256"
    mformat -i "$target" -T "$partition" -h 16 -s 63 -H 63 -v TW150 ::
    # The MBR: one active partition from sector 63 to the end, of the type
    # of the FAT that mformat chose for its size (01 FAT12, 04 FAT16 below
    # 32 MB, 06 from there on).
    fat=$(dd if="$image" bs=1 skip=$((32256 + 54)) count=5 status=none)
    type=01
    [ "$fat" = FAT16 ] && type=04
    [ "$fat" = FAT16 ] && [ $((partition * 512)) -ge $((32 * 1024 * 1024)) ] && type=06
    le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) \
        $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
    # shellcheck disable=SC2059 # the bytes are built as escapes
    printf "\\x80\\x01\\x01\\x00\\x$type\\xfe\\xff\\xff$(le32 63)$(le32 "$partition")" |
        dd of="$image" bs=1 seek=446 conv=notrunc status=none
    printf '\x55\xaa' | dd of="$image" bs=1 seek=510 conv=notrunc status=none
    kind="a hard disk of $((sectors * 512 / 1024 / 1024)) MB, one $fat partition"
fi
mmd -i "$target" ::/DL
for f in "${files[@]}"; do
    mcopy -i "$target" -m "$f" "::/DL/$(basename "$f" | tr "[:lower:]" "[:upper:]")"
done
echo "$image: $kind with the release in \\DL ($bytes bytes)"
echo "list it with: MTOOLS_SKIP_CHECK=1 mdir -i '$target' ::/DL"
