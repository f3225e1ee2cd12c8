#!/usr/bin/env bash
# The passes where users wait, measured side by side in one run: the
# integrity test (in tw-150 and signzip --check) against cat and Python's
# binascii.crc_hqx, the extraction against dd bs=16k, peak memory, and in
# DOSBox at a fixed cycle count the DOS program's integrity test,
# extraction, start-up and payload verification against DOSBox's own COPY
# of the same bytes.
# Medians of several runs. A benchmark, not a test: nothing here passes or
# fails, and the suite never runs it.
#
#   scripts/bench.sh [BUILD]
#
# BUILD is the build directory whose programs are measured (default B).
# Environment: TOOLS, the build directory that holds dosbox_bench and the
# DOS test tools (default BUILD: give it to measure an older build);
# RUNS (default 5) and DOSBOX_RUNS (default 3), the runs per median;
# CYCLES (default 20000), DOSBox's fixed cycle count; BIG_MB (default 300).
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
    "$BUILD/mkrelease" "$2" "$1/DL/TW-150.EXE" >/dev/null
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
rm -f "$W/dd.out"
row "Extraction of a $BIG_MB MB release, whole run" "$(secs "$W/x") s" \
    "dd bs=16k $(secs "$W/dd") s: $(ratio "$(secs "$W/x")" "$(secs "$W/dd")") x"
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

fit=$(cmake -DEXE="$BUILD/TW-150-DOS.EXE" -DLIMIT=31488 -DEXEC_PART=32000 \
    -P src/platform/dos16/fit.cmake 2>&1)
dos_size=$(echo "$fit" | sed -n 's/.*TW-150-DOS.EXE: \([0-9]*\) bytes.*/\1/p')
dos_kept=$(echo "$fit" | sed -n 's/.*keeps \([0-9]*\) bytes.*/\1/p')

echo
if [ ! -x "$TOOLS/dosbox_bench" ] || ! command -v dosbox >/dev/null; then
    echo "DOSBox: skipped (no $TOOLS/dosbox_bench or no dosbox)"
else
    echo "DOSBox: integrity test, extraction..." >&2
    # d STEP [DRIVE]: dosbox_bench's line for a step on a drive (default the
    # 1 MB release). The time a start-up feature costs is
    # d startup DRIVE-WITH less d startup DRIVE-WITHOUT.
    d() { "$TOOLS/dosbox_bench" --cycles "$CYCLES" --runs "$DOSBOX_RUNS" "$1" "${2:-$W/d1}"; }
    field() { echo "$1" | awk -v k="$2" '{for (i = 1; i < NF; ++i) if ($i == k) print $(i+1)}'; }
    integ=$(d integrity)
    copyzip=$(d copy:TW-150.ZIP)
    extr=$(d extraction)
    copyexe=$(d copy:TW-150.EXE)
    start=$(d startup)
    # The same image with its fill zeroed: no verification record, so the
    # installer does not check the payload. The pass costs the difference.
    mkdir -p "$W/dnv/DL"
    cp "$W/d1/DL/TW-150.EXE" "$W/dnv/DL/"
    dd if=/dev/zero of="$W/dnv/DL/TW-150.EXE" bs=1000 seek=32 count=14 conv=notrunc status=none
    startnv=$(d startup "$W/dnv")
    zipmb=$(awk -v b="$(size_of "$A1")" 'BEGIN {print b/1048576}')
    exemb=$(awk -v b="$(size_of "$W/d1/DL/TW-150.EXE")" 'BEGIN {print b/1048576}')
    permb() { awk -v s="$1" -v m="$2" 'BEGIN {printf "%.3f", s/m}'; }
    echo "DOSBox 0.74, cycles fixed at $CYCLES (medians of $DOSBOX_RUNS runs; machine time by"
    echo "the BIOS timer, 55 ms steps; host time by the records' file times)"
    echo
    row "What" "Machine s (host s)" "Per MB (2^20 bytes), machine"
    row "---" "---" "---"
    row "Integrity test, $(size_of "$A1") bytes" \
        "$(field "$integ" dos) ($(field "$integ" host))" "$(permb "$(field "$integ" dos)" "$zipmb") s/MB"
    row "  floor: COPY of the archive" "$(field "$copyzip" dos) ($(field "$copyzip" host))" \
        "$(permb "$(field "$copyzip" dos)" "$zipmb") s/MB"
    row "Extraction, $(size_of "$W/d1/DL/TW-150.EXE") bytes, F10 to the end" \
        "$(field "$extr" dos) ($(field "$extr" host))" "$(permb "$(field "$extr" dos)" "$exemb") s/MB"
    row "  floor: COPY of the release image" "$(field "$copyexe" dos) ($(field "$copyexe" host))" \
        "$(permb "$(field "$copyexe" dos)" "$exemb") s/MB"
    row "Start to the first key wait (1 MB release)" "$(field "$start" dos) ($(field "$start" host))" ""
    vdos=$(awk -v a="$(field "$start" dos)" -v b="$(field "$startnv" dos)" 'BEGIN {printf "%.3f", a - b}')
    vhost=$(awk -v a="$(field "$start" host)" -v b="$(field "$startnv" host)" 'BEGIN {printf "%.3f", a - b}')
    row "Verification pass (start-up less start-up without record)" "$vdos ($vhost)" \
        "$(permb "$vdos" "$exemb") s/MB ($(permb "$vhost" "$exemb") host)"
fi
echo
row "DOS program: size / memory kept while a child runs" "$dos_size / $dos_kept bytes" \
    "16,892 / 84,928 on main"
