#!/usr/bin/env bash
# The passes where users wait, measured side by side in one run. On the
# host: the integrity test's four lanes and the verification's CRC-32 in
# memory, the integrity test (in tw-150 and signzip --check) against cat and
# Python's binascii.crc_hqx, a whole verified installation and the
# extraction against dd bs=16k (and conv=fsync), the upgrade clean-up among
# many lower-case files and beside find -delete, peak memory. In DOSBox at a
# fixed cycle count: the DOS program's integrity test, verification,
# extraction and the time to its title page, against floors from
# PIECES.COM, which reads (and writes) the same file through INT 21h in
# 16 KB pieces, the installer's chunks (the DOS program's checks and its
# extraction read 48 and 56 KB at a time).
# Medians of several runs. A benchmark, not a test: nothing here passes or
# fails, and the suite never runs it.
#
#   scripts/bench.sh [BUILD]
#
# BUILD is the build directory whose programs are measured (default B).
# Environment: TOOLS, the build directory that holds dosbox_bench and the
# DOS test tools (default BUILD: give it to measure an older build, which
# then gets no in-memory rows unless it has its own crc_bench); RUNS
# (default 5) and DOSBOX_RUNS (default 3), the runs per median (the
# integrity test of the 1 MB archive takes four times DOSBOX_RUNS); CYCLES
# (default 20000), DOSBox's fixed cycle count; BIG_MB (default 300); DOS_MB
# (default 5), the release the DOS per-MB figures come from; CLEANUP_FILES
# (default "1000 8000"); CLEANUP_NAMES (default 16000) and CLEANUP_OTHERS
# (default 64000), the files of the clean-up's names and the unrelated files
# of the rows beside find.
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
        echo "bench.sh: unknown option $arg" >&2
        usage >&2
        exit 2
        ;;
    esac
done

cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-B}")
TOOLS=$(realpath "${TOOLS:-$BUILD}")
RUNS=${RUNS:-5}
DOSBOX_RUNS=${DOSBOX_RUNS:-3}
CYCLES=${CYCLES:-20000}
BIG_MB=${BIG_MB:-300}
DOS_MB=${DOS_MB:-5}
CLEANUP_FILES=${CLEANUP_FILES:-1000 8000}
CLEANUP_NAMES=${CLEANUP_NAMES:-16000}
CLEANUP_OTHERS=${CLEANUP_OTHERS:-64000}
for f in "$BUILD/tw-150" "$BUILD/signzip" "$BUILD/mkrelease" "$BUILD/TW-150-DOS.EXE"; do
    [ -x "$f" ] || [ -f "$f" ] || { echo "bench.sh: no $f (build first)" >&2; exit 1; }
done

W=$(mktemp -d /tmp/tw-bench.XXXXXX)
trap 'rm -rf "$W"' EXIT

NAMES="TW.EXE TWUTIL.EXE TW01.150 TW02.150 TW03.150 TW04.150 TW05.150 KITONE.ZIP KITONE.LST
KITTWO.ZIP KITTWO.LST ZONE-ONE.COS TW-USA.TXT TW-EUR.TXT TW-AUS.TXT TW-LIC.TXT TWNET.290
TWHELP.TXT TWHELP.IDX"

# release DIR BIGFILE: the nineteen files, TW01.150 a copy of BIGFILE (or
# small), TW.EXE the DOS test tool CALLREC.COM when there is one.
release() {
    mkdir -p "$1"
    for n in $NAMES; do printf '%s: a file of the benchmark release\r\n' "$n" >"$1/$n"; done
    [ -f "$TOOLS/dosbox-tools/CALLREC.COM" ] && cp "$TOOLS/dosbox-tools/CALLREC.COM" "$1/TW.EXE"
    if [ -n "${2:-}" ]; then cp "$2" "$1/TW01.150"; fi
}

# drive DIR RELEASE [ARCHIVE]: C: with the release image and an archive in DL.
drive() {
    mkdir -p "$1/DL"
    "$BUILD/mkrelease" --program "$BUILD/TW-150-DOS.EXE" "$2" "$1/DL/TW-150.EXE" >/dev/null
    if [ -n "${3:-}" ]; then cp "$3" "$1/DL/TW-150.ZIP"; fi
}

size_of() { stat -c %s "$1"; }

# median of the numbers on standard input
median() { sort -g | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }

# timed OUT CMD...: runs CMD RUNS times; OUT.t gets the wall seconds of each
# run, OUT.c its processor seconds (user and system, 10 ms steps), OUT.m the
# peak resident KB. The command's own output goes away.
timed() {
    local out=$1 kb
    shift
    : >"$out.t"
    : >"$out.m"
    : >"$out.c"
    for _ in $(seq "$RUNS"); do
        [ -n "${BEFORE:-}" ] && eval "$BEFORE"
        /usr/bin/time -f '%e %M %U %S' -o "$W/time" "$@" >/dev/null 2>&1 || true
        kb=$(tail -1 "$W/time" | awk '{print $2}')
        tail -1 "$W/time" | awk '{print $3 + $4}' >>"$out.c"
        local t0 t1
        [ -n "${BEFORE:-}" ] && eval "$BEFORE"
        t0=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || true
        t1=$(date +%s.%N)
        echo "$t1 - $t0" | bc -l >>"$out.t"
        echo "$kb" >>"$out.m"
    done
}
secs() { median <"$1.t" | awk '{printf "%.4f", $1}'; }
cpu() { median <"$1.c" | awk '{printf "%.2f", $1}'; }
peak_mb() { sort -n "$1.m" | tail -1 | awk '{printf "%.1f", $1/1024}'; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN {printf "%.0f", (s > 0 ? b / s / 1e6 : 0)}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

TW=("$BUILD/tw-150" --start 'C:\DL')

row() { printf '| %-58s | %22s | %32s |\n' "$1" "$2" "$3"; }

echo "Preparing (build: $BUILD)..." >&2
head -c 1000000 /dev/urandom >"$W/r1"
head -c 30000000 /dev/urandom >"$W/r30"
head -c $((BIG_MB * 1000000)) /dev/urandom >"$W/rbig"
release "$W/rel" ""
# The 1 MB release and its signed archive: the one the DOS program tests.
release "$W/rel1" "$W/r1"
drive "$W/d1" "$W/rel1"
(cd "$W/d1/DL" && zip -q -X -0 TW-150.ZIP TW-150.EXE && "$BUILD/signzip" TW-150.ZIP)
A1="$W/d1/DL/TW-150.ZIP"
# Unsigned archives of 30 MB and BIG_MB: the whole of each is tested (and fails).
drive "$W/d30" "$W/rel" "$W/r30"
drive "$W/dbig" "$W/rel" "$W/rbig"
release "$W/relbig" "$W/rbig"
drive "$W/xbig" "$W/relbig"

PASS=' AGREE{Enter}{F10}{Esc}'     # test passes, then Esc on the directory page
FAIL=' AGREE{Enter}{F10}{F10}{Esc}' # test fails, F10 past the warning, Esc
SKIP=' AGREE{Enter}{Esc}{Esc}'     # no test
INSTALL=' AGREE{Enter}{Esc}C:\TW{F10}'

echo "Host: integrity test..." >&2
echo
echo "Host ($(nproc) CPUs, shared; medians of $RUNS runs)"
echo
row "What" "Measured" "Reference"
row "---" "---" "---"
if [ -x "$BUILD/crc_bench" ]; then
    mem=$("$BUILD/crc_bench" 64)
    row "In memory, 64 MB: the four lanes (LanesChunk)" "$(echo "$mem" | awk '{print $2}') MB/s" \
        "best of 5"
    row "In memory, 64 MB: CRC-32 with a key (Crc32Update)" "$(echo "$mem" | awk '{print $4}') MB/s" \
        "best of 5"
fi
timed "$W/skip1" "${TW[@]}" --drive "C=$W/d1" --keys "$SKIP"
timed "$W/tw1" "${TW[@]}" --drive "C=$W/d1" --keys "$PASS"
timed "$W/sz1" "$BUILD/signzip" --check "$A1"
for n in 30 big; do
    a="$W/d$n/DL/TW-150.ZIP"
    bytes=$(size_of "$a")
    mb=$((bytes / 1000000))
    timed "$W/skip$n" "${TW[@]}" --drive "C=$W/d$n" --keys "$SKIP"
    timed "$W/tw$n" "${TW[@]}" --drive "C=$W/d$n" --keys "$FAIL"
    timed "$W/sz$n" "$BUILD/signzip" --check "$a"
    timed "$W/cat$n" cat "$a"
    t=$(echo "$(secs "$W/tw$n") - $(secs "$W/skip$n")" | bc -l)
    hqx=$(python3 -c "
import binascii, statistics, sys, time
d = open(sys.argv[1], 'rb').read()
ts = []
for _ in range(int(sys.argv[2])):
    t = time.perf_counter(); binascii.crc_hqx(d, 0); ts.append(time.perf_counter() - t)
print(statistics.median(ts))" "$a" "$RUNS")
    row "Integrity test in tw-150, $mb MB (run less run without)" "$(rate "$bytes" "$t") MB/s" \
        "crc_hqx $(rate "$bytes" "$hqx") MB/s, cat $(rate "$bytes" "$(secs "$W/cat$n")") MB/s"
    row "signzip --check, $mb MB" "$(rate "$bytes" "$(secs "$W/sz$n")") MB/s" \
        "$(ratio "$(secs "$W/sz$n")" "$t") x tw-150's time"
done
row "Peak RSS tw-150 integrity test, 1 / $BIG_MB MB" "$(peak_mb "$W/tw1") / $(peak_mb "$W/twbig") MB" \
    "constant"
row "Peak RSS signzip --check, 1 / $BIG_MB MB" "$(peak_mb "$W/sz1") / $(peak_mb "$W/szbig") MB" \
    "constant"

timed "$W/start" "${TW[@]}" --drive "C=$W/d1" --keys ' {Esc}'
row "tw-150 start, title, cancel on the agreement page" "$(secs "$W/start") s" ""

echo "Host: extraction..." >&2
img="$W/xbig/DL/TW-150.EXE"
BEFORE="rm -rf '$W/xbig/TW' '$W/xbig/DL/TARNWICK.INS'" timed "$W/x" "${TW[@]}" --drive "C=$W/xbig" --keys "$INSTALL"
BEFORE="rm -rf '$W/xbig/TW' '$W/xbig/DL/TARNWICK.INS'" timed "$W/x0" "${TW[@]}" --drive "C=$W/xbig" --keys "$SKIP"
BEFORE="rm -rf '$W/d1/TW' '$W/d1/DL/TARNWICK.INS'" timed "$W/x1" "${TW[@]}" --drive "C=$W/d1" --keys "$INSTALL"
BEFORE="rm -f '$W/dd.out'" timed "$W/dd" dd if="$img" of="$W/dd.out" bs=16k status=none
BEFORE="rm -f '$W/dd.out'" timed "$W/ddsync" dd if="$img" of="$W/dd.out" bs=16k conv=fsync \
    status=none
rm -f "$W/dd.out"
row "Verified installation of a $BIG_MB MB release, whole run" "$(secs "$W/x") s" \
    "dd bs=16k $(secs "$W/dd") s: $(ratio "$(secs "$W/x")" "$(secs "$W/dd")") x"
# Once the installation flushes the files it writes, this is its reference.
row "  beside dd bs=16k conv=fsync" "" \
    "$(secs "$W/ddsync") s: $(ratio "$(secs "$W/x")" "$(secs "$W/ddsync")") x"
xt=$(echo "$(secs "$W/x") - $(secs "$W/x0")" | bc -l)
row "Extraction alone (run less run cancelled before it)" "$(printf '%.4f' "$xt") s" \
    "dd bs=16k: $(ratio "$xt" "$(secs "$W/dd")") x"
xc=$(echo "$(cpu "$W/x") - $(cpu "$W/x0")" | bc -l)
row "  the same in processor time (user + system)" "$(printf '%.2f' "$xc") s" \
    "dd bs=16k $(cpu "$W/dd") s: $(ratio "$xc" "$(cpu "$W/dd")") x"
row "Peak RSS tw-150 extraction, 1 / $BIG_MB MB" "$(peak_mb "$W/x1") / $(peak_mb "$W/x") MB" \
    "constant"
rm -f "$W/rbig" "$W/relbig/TW01.150" "$W/dbig/DL/TW-150.ZIP"
rm -rf "$W/xbig"

# The upgrade clean-up among N files that its patterns match, with the
# lower-case names unzip and most Linux tools leave (and upper-case ones as
# the reference): an upgrade run over an installation that holds them, less
# the same run over one that does not. No DOS child (--no-dosbox: the old
# TW.EXE's export is refused), one run each: the slow case is slow.
echo "Host: upgrade clean-up..." >&2
up_base="$W/upbase"
drive "$up_base" "$W/rel"
"${TW[@]}" --no-dosbox --drive "C=$up_base" --keys "$INSTALL" >/dev/null 2>&1 || true
# upgrade CASE N: seconds of one upgrade run with N matching files.
upgrade() {
    rm -rf "$W/up"
    cp -a "$up_base" "$W/up"
    python3 - "$W/up/TW" "$1" "$2" <<'PY'
import os, sys
d, case, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(n):
    name = 'tw0%d%04d.1%02d' % (i % 6, i, i % 100)
    open(os.path.join(d, name.upper() if case == 'upper' else name), 'w').write('x')
PY
    local t0 t1
    t0=$(date +%s.%N)
    "${TW[@]}" --no-dosbox --drive "C=$W/up" --keys "$INSTALL" >/dev/null 2>&1 || true
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l
}
up0=$(upgrade lower 0)
for n in $CLEANUP_FILES; do
    lower=$(echo "$(upgrade lower "$n") - $up0" | bc -l)
    upper=$(echo "$(upgrade upper "$n") - $up0" | bc -l)
    row "Upgrade clean-up, $n lower-case files (run less run without)" \
        "$(printf '%.3f' "$lower") s" "upper-case $(printf '%.3f' "$upper") s: $(ratio "$lower" "$upper") x"
done
# The same clean-up beside find, on the directory as the upgrade finds it:
# CLEANUP_NAMES files of the clean-up's kind (ten in sixteen match its
# patterns, the others miss by a digit or by the extension), and
# CLEANUP_OTHERS unrelated ones. Each figure is a median of RUNS, less the
# median on an installation (or for find a directory) without them.
# fill DIR KIND N: N lower-case files of the kind "names" or "others" in DIR.
fill() {
    python3 - "$1" "$2" "$3" <<'PY'
import os, sys
d, kind, n = sys.argv[1], sys.argv[2], int(sys.argv[3])
if kind == 'names':
    match = n * 10 // 16
    names = ['tw0%d%04d.1%02d' % (k % 6, k, k % 100) for k in range(match)]
    for m in range(n - match):
        names.append('tw0%d%04d.2%02d' % (m % 6, m, m % 100) if m % 2 else
                     'tw%d%d%04d.1%02d' % (1 + m % 8, m % 10, m, m % 100))
else:
    names = ['f%07d.dat' % i for i in range(n)]
for name in names:
    open(os.path.join(d, name), 'w').write('x')
PY
}
# beside KIND N: "upgrade-seconds find-seconds", medians of RUNS.
beside() {
    : >"$W/bu"
    : >"$W/bf"
    for _ in $(seq "$RUNS"); do
        rm -rf "$W/up" "$W/fd"
        cp -a "$up_base" "$W/up"
        mkdir "$W/fd"
        if [ "$2" -gt 0 ]; then
            fill "$W/up/TW" "$1" "$2"
            fill "$W/fd" "$1" "$2"
        fi
        sync
        local t0 t1
        t0=$(date +%s.%N)
        "${TW[@]}" --no-dosbox --drive "C=$W/up" --keys "$INSTALL" >/dev/null 2>&1 || true
        t1=$(date +%s.%N)
        echo "$t1 - $t0" | bc -l >>"$W/bu"
        t0=$(date +%s.%N)
        find "$W/fd" -maxdepth 1 -iname 'tw0[0-5]*.1*' -delete
        t1=$(date +%s.%N)
        echo "$t1 - $t0" | bc -l >>"$W/bf"
    done
    echo "$(median <"$W/bu") $(median <"$W/bf")"
}
read -r u0 f0 <<<"$(beside names 0)"
for k in "names $CLEANUP_NAMES" "others $CLEANUP_OTHERS"; do
    set -- $k
    read -r u f <<<"$(beside "$1" "$2")"
    u=$(echo "$u - $u0" | bc -l)
    f=$(echo "$f - $f0" | bc -l)
    what="$2 files of the clean-up's names, $(($2 * 10 / 16)) matching"
    [ "$1" = others ] && what="$2 unrelated files"
    row "Upgrade clean-up among $what (less without)" "$(printf '%.3f' "$u") s" \
        "find -iname -delete $(printf '%.3f' "$f") s: $(ratio "$u" "$f") x"
done
rm -rf "$W/up" "$W/fd" "$up_base"

# The figures as the build prints them (its target that checks the fit).
fit=$(cmake --build "$BUILD" --target tw150dos 2>&1)
dos_size=$(echo "$fit" | sed -n 's/.*TW-150-DOS.EXE: \([0-9]*\) bytes.*/\1/p')
dos_kept=$(echo "$fit" | sed -n 's/.*keeps \([0-9]*\) bytes.*/\1/p')

echo
if [ ! -x "$TOOLS/dosbox_bench" ] || ! command -v dosbox >/dev/null; then
    echo "DOSBox: skipped (no $TOOLS/dosbox_bench or no dosbox)"
else
    echo "DOSBox: integrity test, verification, extraction, title page..." >&2
    # d STEP [DRIVE] [RUNS]: dosbox_bench's line for a step on a drive
    # (default the 1 MB release and its signed archive).
    d() {
        "$TOOLS/dosbox_bench" --cycles "$CYCLES" --runs "${3:-$DOSBOX_RUNS}" "$1" "${2:-$W/d1}" ||
            echo "$1 dos 0 host 0 runs 0 dosmean 0"
    }
    field() { echo "$1" | awk -v k="$2" '{for (i = 1; i < NF; ++i) if ($i == k) print $(i+1)}'; }
    mib() { awk -v b="$1" 'BEGIN {print b/1048576}'; }
    permb() { awk -v s="$1" -v m="$2" 'BEGIN {printf "%.3f", (m > 0 ? s/m : 0)}'; }
    minus() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a - b}'; }
    # release_drive DIR MB: a drive with a release of about MB MB (TW01.150
    # that large) in DL, and the same image without its verification
    # record (the fill zeroed) in DIR-nv.
    release_drive() {
        release "$1-rel" ""
        head -c $(($2 * 1048576)) /dev/urandom >"$1-rel/TW01.150"
        drive "$1" "$1-rel"
        rm -rf "$1-rel"
        mkdir -p "$1-nv/DL"
        cp "$1/DL/TW-150.EXE" "$1-nv/DL/"
        dd if=/dev/zero of="$1-nv/DL/TW-150.EXE" bs=1000 seek=32 count=14 conv=notrunc status=none
    }
    release_drive "$W/r$DOS_MB" "$DOS_MB"
    img="$W/r$DOS_MB/DL/TW-150.EXE"
    imgmb=$(mib "$(size_of "$img")")
    zipmb=$(mib "$(size_of "$A1")")
    cp "$A1" "$W/r$DOS_MB/DL/TW-150.ZIP" # the reads' floor over the 1 MB archive too
    echo "DOSBox 0.74, cycles fixed at $CYCLES (medians of $DOSBOX_RUNS runs unless said; machine"
    echo "time by the BIOS timer, 55 ms steps; host time by the records' file times)"
    echo
    row "What" "Machine s (host s)" "Per MB (2^20 bytes), machine"
    row "---" "---" "---"
    rd=$(d read:TW-150.EXE "$W/r$DOS_MB")
    rw=$(d readwrite:TW-150.EXE "$W/r$DOS_MB")
    row "Floor: INT 21h reads, 16 KB pieces, $(size_of "$img") bytes" \
        "$(field "$rd" dos) ($(field "$rd" host))" "$(permb "$(field "$rd" dos)" "$imgmb") s/MB"
    row "Floor: INT 21h reads and writes, 16 KB pieces" \
        "$(field "$rw" dos) ($(field "$rw" host))" "$(permb "$(field "$rw" dos)" "$imgmb") s/MB"
    integ=$(d integrity "$W/d1" $((4 * DOSBOX_RUNS)))
    rz=$(d read:TW-150.ZIP "$W/r$DOS_MB" $((4 * DOSBOX_RUNS)))
    row "Integrity test, $(size_of "$A1") bytes (mean of $((4 * DOSBOX_RUNS)) runs)" \
        "$(field "$integ" dosmean) ($(field "$integ" host))" \
        "$(permb "$(field "$integ" dosmean)" "$zipmb") s/MB"
    row "  floor: INT 21h reads of the archive (mean)" "$(field "$rz" dosmean) ($(field "$rz" host))" \
        "$(permb "$(field "$rz" dosmean)" "$zipmb") s/MB"
    # An unsigned archive of DOS_MB MB is tested whole (and fails).
    mkdir -p "$W/u$DOS_MB/DL"
    cp "$W/d1/DL/TW-150.EXE" "$W/u$DOS_MB/DL/"
    head -c $((DOS_MB * 1048576)) /dev/urandom >"$W/u$DOS_MB/DL/TW-150.ZIP"
    integ5=$(d integrity "$W/u$DOS_MB")
    row "Integrity test, unsigned $DOS_MB MB archive (tested whole)" \
        "$(field "$integ5" dos) ($(field "$integ5" host))" \
        "$(permb "$(field "$integ5" dos)" "$DOS_MB") s/MB"
    rm -rf "$W/u$DOS_MB"
    start=$(d startup "$W/r$DOS_MB")
    startnv=$(d startup "$W/r$DOS_MB-nv")
    agree=$(d agreement "$W/r$DOS_MB")
    agreenv=$(d agreement "$W/r$DOS_MB-nv")
    # The check may run before the title page or while it waits: the pass
    # costs what the start to the agreement page (a key pressed at once)
    # takes more than without a record.
    vdos=$(minus "$(field "$agree" dos)" "$(field "$agreenv" dos)")
    vhost=$(minus "$(field "$agree" host)" "$(field "$agreenv" host)")
    row "Verification, $(size_of "$img") bytes (to the agreement page less without record)" \
        "$vdos ($vhost)" "$(permb "$vdos" "$imgmb") s/MB"
    extr=$(d extraction "$W/r$DOS_MB")
    row "Extraction, $(size_of "$img") bytes, F10 to the end" \
        "$(field "$extr" dos) ($(field "$extr" host))" \
        "$(permb "$(field "$extr" dos)" "$imgmb") s/MB: $(ratio "$(field "$extr" dos)" \
            "$(field "$rw" dos)") x the reads and writes"
    rm -rf "$W/r$DOS_MB" "$W/r$DOS_MB-nv"
    # The title page is drawn before the payload is read; its first key wait
    # comes once the check is through (the check looks at the keyboard in
    # the BIOS ring, which READY.COM does not see). Without a record the
    # first wait is the page itself.
    for mb in 1 $DOS_MB 20; do
        if [ "$mb" = "$DOS_MB" ]; then
            t=$start tnv=$startnv
        else
            release_drive "$W/t$mb" "$mb"
            t=$(d startup "$W/t$mb")
            tnv=$(d startup "$W/t$mb-nv")
        fi
        row "Start to the first key wait, $mb MB release" "$(field "$t" dos) ($(field "$t" host))" \
            "without record $(field "$tnv" dos) ($(field "$tnv" host))"
        # The payload check before the first key, per MB of the release.
        row "  the check before the first key, $mb MB release" \
            "$(minus "$(field "$t" dos)" "$(field "$tnv" dos)")" \
            "$(permb "$(minus "$(field "$t" dos)" "$(field "$tnv" dos)")" "$mb") s/MB"
        rm -rf "$W/t$mb" "$W/t$mb-nv"
    done
fi
echo
row "DOS program: size / memory kept while a child runs" "$dos_size / $dos_kept bytes" \
    "as the build prints them"
