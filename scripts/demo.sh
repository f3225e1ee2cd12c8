#!/usr/bin/env bash
# Builds the installer and runs it in this terminal on a demo release.
#   scripts/demo.sh [--fresh] [--no-build] [tw-150 options...]
# The demo drive C: is BUILD/demo/drive; the release, TW-150.EXE and its
# signed archive TW-150.ZIP, is put into C:\DL afresh for every run, and the
# installer starts there. C:\DL\TARNWICK.INS remembers C:\TW as the
# installation directory, so the directory page offers it. A second run
# into the same directory is an upgrade: the installed TW.EXE (a DOS program
# of the demo, run in DOSBox) exports the configuration, which goes into
# OLD-CFG.ZIP.
#   --fresh     wipe the demo drive first
#   --no-build  run the programs already built (no build, no packages)
#   --help      this text
# Options behind these go to tw-150 (tw-150 --help lists them): --mono, or
# --keys SCRIPT for a run without the terminal. TW_BUILD names another build
# directory than B, TW_DEMO another demo directory than BUILD/demo.
# Afterwards it says what happened, read from the exit code and the files:
# a fresh installation or an upgrade and where its files went, a cancel, a
# fatal stop with its message. The exit code is tw-150's (2 here: wrong usage).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${TW_BUILD:-B}"

# The comment at the top, as the usage.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
usage_error() {
    echo "demo.sh: $1" >&2
    usage >&2
    exit 2
}

fresh=0 nobuild=0
while [ $# -gt 0 ]; do
    case "$1" in
    --fresh) fresh=1 ;;
    --no-build) nobuild=1 ;;
    -h | --help)
        usage
        exit 0
        ;;
    *) break ;;
    esac
    shift
done

# check_options TW150 ARGS...: every option in ARGS is one that tw-150's
# --help lists; the value of one that takes a value is skipped.
check_options() {
    local tw="$1" help name valued
    shift
    help=$("$tw" --help) || return 0
    valued=" $(sed -n 's/^  \(--[a-z][a-z0-9-]*\) [A-Z].*/\1/p' <<<"$help" | tr '\n' ' ') "
    while [ $# -gt 0 ]; do
        case "$1" in
        --) return 0 ;;
        --*=*) name="${1%%=*}" ;;
        -*) name="$1" ;;
        *) usage_error "unexpected argument \"$1\" (tw-150 takes only options here)" ;;
        esac
        if ! grep -qE -- "(^|[ ,])$name([ ,]|\$)" <<<"$help"; then
            usage_error "unknown option $1 (neither demo.sh's nor tw-150's)"
        fi
        [[ "$1" != *=* && "$valued" == *" $name "* ]] && shift
        shift
    done
}
[ -x "$build/tw-150" ] && check_options "$build/tw-150" "$@"

if [ "$nobuild" = 0 ]; then
    scripts/deps.sh --build-only
    # dosbox for the DOS programs of an upgrade, bubblewrap for the sandbox
    # that confines DOSBox to the demo's drive.
    extra=()
    command -v dosbox >/dev/null || extra+=(dosbox)
    command -v bwrap >/dev/null || extra+=(bubblewrap)
    if [ ${#extra[@]} -gt 0 ]; then
        if [ "$(id -u)" -eq 0 ]; then
            export DEBIAN_FRONTEND=noninteractive
            if ! apt-get install -y -qq --no-install-recommends "${extra[@]}" >/dev/null 2>&1; then
                apt-get update -qq >/dev/null
                apt-get install -y -qq --no-install-recommends "${extra[@]}" >/dev/null
            fi
        else
            [[ " ${extra[*]} " == *" dosbox "* ]] &&
                echo "Without dosbox an upgrade cannot run the old TW.EXE." >&2
            [[ " ${extra[*]} " == *" bubblewrap "* ]] &&
                echo "Without bubblewrap DOSBox runs outside its sandbox." >&2
            echo "    sudo apt-get install ${extra[*]}" >&2
        fi
    fi
fi
# zip for the release archive.
if ! command -v zip >/dev/null; then
    echo "Please install the Debian package zip:  sudo apt-get install zip" >&2
    exit 1
fi

mkdir -p "$build"
build="$(cd "$build" && pwd)"
if [ "$nobuild" = 0 ]; then
    log="$build/demo-build.log"
    echo "Building tw-150 and the demo release (log: $log) ..."
    if ! { cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
        cmake --build "$build" -j "$(nproc)" --target tw-150 mkrelease signzip demo-programs; } \
        >"$log" 2>&1; then
        echo "The build failed; the whole build log is in $log" >&2
        exit 1
    fi
fi
for f in tw-150 mkrelease signzip demo-programs/TW.EXE; do
    [ -e "$build/$f" ] || {
        printf 'demo.sh: %s is missing:\nbuild first (or leave out --no-build)\n' "$build/$f" >&2
        exit 1
    }
done
check_options "$build/tw-150" "$@"

demo="${TW_DEMO:-$build/demo}"
mkdir -p "$demo"
demo="$(cd "$demo" && pwd)"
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

# The installer offers the installation directory that TARNWICK.INS in its
# start directory remembers: C:\TW, unless an earlier run remembered another.
ins=$(find "$drive/DL" -maxdepth 1 -type f -iname TARNWICK.INS | head -1)
if [ -z "$ins" ] || [ -z "$(sed -n 2p "$ins" | tr -d '\r')" ]; then
    release_dir='C:\DL'
    [ -n "$ins" ] && [ -n "$(head -c1 "$ins")" ] && release_dir=$(sed -n 1p "$ins" | tr -d '\r')
    printf '%s\r\n%s\r\n' "$release_dir" 'C:\TW' >"${ins:-$drive/DL/TARNWICK.INS}"
fi

# The console output (the cancel line, a fatal message, an upgrade's
# completion line) is copied to a file: the caller's own --console, when
# there is one, wins, and is read instead.
console="$demo/console.txt"
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    case "${args[i]}" in
    --) break ;;
    --console) [ $((i + 1)) -lt ${#args[@]} ] && console="${args[i + 1]}" ;;
    --console=*) console="${args[i]#--console=}" ;;
    esac
done
rm -f "$console"

# Every TW.EXE on the drive with its change time: afterwards the ones that
# changed or are new show where the installer wrote the release.
tw_files() { find "$drive" -type f -iname TW.EXE -printf '%C@ %h\n' | sort; }
before=$(tw_files)
status=0
# What tw-150 says on standard error (the summary line of a run without the
# terminal, the DOSBox command after one in it; all of it once the run is
# over) is wrapped at 80 columns, as is the report below.
"$build/tw-150" --drive "C=$drive" --start 'C:\DL' --console "$demo/console.txt" "$@" \
    2>"$demo/stderr.txt" || status=$?
fold -s -w 80 "$demo/stderr.txt" >&2
after=$(tw_files)

echo
written=$(comm -13 <(echo "$before") <(echo "$after") | cut -d' ' -f2- | head -1)
text=""
[ -f "$console" ] && text=$(tr -d '\r' <"$console")
# dos_path HOSTDIR: the DOS name of a directory on the demo drive.
dos_path() {
    local rel="${1#"$drive"}"
    rel="${rel#/}"
    echo "C:\\${rel//\//\\}"
}
where() { echo "$(dos_path "$1") ($1)"; }

# What the run did, from its exit code and the files.
report() {
    case "$status" in
    0)
        if [[ "$text" == *"Tarnwick installation cancelled."* ]]; then
            echo "Cancelled: nothing was installed (exit code 0); the demo drive C: is $drive"
        elif [ -z "$written" ]; then
            echo "Nothing was installed (exit code 0); the demo drive C: is $drive"
        elif [[ "$text" == *"Upgrade to 1.50 is complete."* ]]; then
            echo "Upgraded: the files of 1.50 are in $(where "$written")"
            backup=$(find "$written" -maxdepth 1 -iname OLD-CFG.ZIP | head -1)
            if [ -n "$backup" ]; then
                echo "The old configuration is saved in $backup:"
                "$build/tw-150" --list-backup "$backup" | tail -n +2
            else
                echo "No OLD-CFG.ZIP was made (the old configuration could not be exported)."
            fi
        else
            echo "Installed afresh: the files are in $(where "$written")"
            if [ "$written" = "$drive/DL" ]; then
                echo "That is the release directory: the installer removed its own TW-150.EXE there" \
                    "(the demo puts it back on its next run)."
            fi
            echo "(drive C: of the demo is $drive; run scripts/demo.sh again for an upgrade)"
        fi
        ;;
    200)
        message=$(grep -v '^[[:space:]]*$' <<<"$text" | tail -1 || true)
        echo "The installer stopped (exit code 200): ${message:-see the message above}"
        if [ -n "$written" ]; then
            echo "It had written files in $(where "$written")"
        else
            echo "Nothing was installed; the demo drive C: is $drive"
        fi
        ;;
    2) echo "tw-150 could not run (exit code 2): see its message above." ;;
    3)
        echo "tw-150 stopped the run (exit code 3): the key script was used up, or the installer" \
            "asked what the options do not answer."
        [ -n "$written" ] && echo "Files were written in $(where "$written")"
        ;;
    *)
        echo "tw-150 ended with exit code $status."
        [ -n "$written" ] && echo "Files were written in $(where "$written")"
        ;;
    esac
    return 0
}
report | fold -s -w 80
exit "$status"
