#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
#   scripts/deps.sh [--build-only | --sanitize]
# As root it runs apt-get; otherwise it names what to install. --build-only:
# what the build alone needs; --sanitize: also what the sanitizer build and
# the fuzzing need.
set -euo pipefail
# The comment at the top, as the usage.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
for arg in "$@"; do
    case "$arg" in
    -h | --help)
        usage
        exit 0
        ;;
    --build-only | --sanitize) ;;
    -*)
        echo "deps.sh: unknown option $arg" >&2
        usage >&2
        exit 2
        ;;
    esac
done
need=(cmake make g++ pkg-config libgtest-dev libncurses-dev libzip-dev libpng-dev zip unzip
      tmux console-data binutils dosbox bubblewrap xvfb xdotool x11-apps)
# The FreeDOS tests: QEMU, and FAT disk images made and read with dosfstools
# and mtools.
[ "${1:-}" = "--build-only" ] || need+=(qemu-system-x86 mtools dosfstools)
[ "${1:-}" = "--build-only" ] && need=(cmake make g++ pkg-config libgtest-dev libncurses-dev libzip-dev libpng-dev zip)
# The upgrade's crash and disk-full sweeps inject faults with strace (below)
# and make small ext4 file systems (e2fsprogs; FAT with dosfstools).
[ "${1:-}" = "--build-only" ] || need+=(e2fsprogs)
# The install test reads the manual pages with man.
[ "${1:-}" = "--build-only" ] || need+=(man-db)
# The link tests run once more under strace, with openat2 failing as on an
# older kernel; the upgrade's sweeps inject their faults with it.
[ "${1:-}" = "--build-only" ] || need+=(strace)
# The install test checks the Debian package with lintian.
[ "${1:-}" = "--build-only" ] || need+=(lintian)
# The sanitizer build and the fuzz harnesses (scripts/test.sh --sanitize,
# scripts/fuzz.sh) also need clang 14, its runtimes and llvm-symbolizer.
[ "${1:-}" = "--sanitize" ] && need+=(clang-14 libclang-rt-14-dev libfuzzer-14-dev llvm-14)
missing=()
for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Another apt-get or dpkg that holds the package manager's locks is waited
# for, at most lock_wait seconds, instead of failing at once.
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
       /var/cache/apt/archives/lock)
lock_wait=300

# The process id that holds one of the locks (fcntl locks, as in /proc/locks:
# "N: POSIX ADVISORY WRITE PID MAJOR:MINOR:INODE START END"), or nothing.
lock_holder() {
    local f inode
    for f in "${locks[@]}"; do
        inode=$(stat -c %i "$f" 2>/dev/null) || continue
        awk -v inode="$inode" '$2 != "->" { n = split($6, id, ":");
            if (n == 3 && id[3] == inode) { print $5; found = 1; exit } }
            END { exit !found }' /proc/locks && return 0
    done
    return 1
}

wait_for_package_manager() {
    local waited=0 pid
    while pid=$(lock_holder); do
        if [ "$waited" -ge "$lock_wait" ]; then
            echo "deps.sh: the package manager is still busy after ${lock_wait} s" \
                 "(pid $pid holds its lock); run scripts/deps.sh again when it has finished" >&2
            exit 1
        fi
        if [ $((waited % 30)) -eq 0 ]; then
            echo "deps.sh: waiting for another package manager to finish" \
                 "($(ps -o comm= -p "$pid" 2>/dev/null || echo "?"), pid $pid;" \
                 "$((lock_wait - waited)) s left)" >&2
        fi
        sleep 2
        waited=$((waited + 2))
    done
}

if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    # apt-get waits too, should another one take the lock in between.
    wait_for_package_manager
    apt-get update -qq -o DPkg::Lock::Timeout="$lock_wait"
    wait_for_package_manager
    apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout="$lock_wait" \
        "${missing[@]}" >/dev/null
else
    echo "Please install these Debian packages: ${missing[*]}" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
