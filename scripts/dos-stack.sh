#!/usr/bin/env bash
# The deepest static stack use of the DOS program: scripts/dos-stack.sh [BUILD]
# links TW-150-DOS.EXE once more with GCC's call graph (target
# tw150dos-stack: -fcallgraph-info=su and the whole program's assembly)
# and prints the deepest call chain from the entry point, each function
# with its frame and the depth at its end, then the interrupt handlers'.
# A frame is GCC's count (return address, saved registers, locals,
# arguments pushed); inline asm adds its own pushes and the calls it makes;
# the asm routines count their return address and pushes. An indirect call
# from C may reach any C function whose address the program takes, one from
# asm any asm routine whose address it takes. Fails on recursion or a frame
# GCC cannot bound. BUILD is the build directory (default B).
#
# --dynamic measures in DOSBox instead: it builds BUILD-stack with
# -DTW_DOS_STACK_REPORT=ON (the stack painted at start-up, the deepest use
# written to D:\STACKUSE.TXT at the exit), runs the DOSBox tests on it and
# prints the deepest use over their runs; it fails when that leaves less
# than 1,400 bytes of the stack, or when DOSBox cannot run.
set -euo pipefail
# The comment at the top, as the usage.
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
cd "$(dirname "$0")/.."
build=B
dynamic=0
for arg in "$@"; do
    case "$arg" in
    -h | --help)
        usage
        exit 0
        ;;
    --dynamic) dynamic=1 ;;
    -*)
        echo "dos-stack.sh: unknown option $arg" >&2
        usage >&2
        exit 2
        ;;
    *) build=$arg ;;
    esac
done
stack=$(sed -n 's/^set(DOS16_STACK \([0-9]*\))$/\1/p' src/platform/dos16/build.cmake)
if [ $dynamic = 1 ]; then
    measuring=$build-stack
    cmake -S . -B "$measuring" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_DOS_STACK_REPORT=ON >/dev/null
    cmake --build "$measuring" -j6 >/dev/null
    figures=$(mktemp)
    trap 'rm -f "$figures"' EXIT
    TW_DOS_STACK_LOG=$figures ctest --test-dir "$measuring" -L dosbox -j6 --output-on-failure \
        >"$figures.out" 2>&1 || { cat "$figures.out"; rm -f "$figures.out"; exit 1; }
    if grep -q Skipped "$figures.out"; then
        grep -m1 -o 'not installed: .*' "$figures.out" >&2 || true
        rm -f "$figures.out"
        exit 1
    fi
    rm -f "$figures.out"
    # The test programs linked with start.cpp report too; all count.
    tr -d '\r' <"$figures" | sort -n | awk -v stack="$stack" '
        { n++; deepest = $1 }
        END {
            if (!n) { print "dos-stack.sh: no run reported its stack" > "/dev/stderr"; exit 1 }
            printf "Deepest use over %d runs in DOSBox: %d bytes of the %d-byte stack; %d left.\n",
                n, deepest, stack, stack - deepest
            exit stack - deepest < 1400
        }'
    exit
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target tw150dos-stack >/dev/null
exec python3 - "$build/dos16/stack/tw150dos.elf.ltrans0.ltrans" "$stack" <<'EOF'
import re, sys

base, stack_size = sys.argv[1], int(sys.argv[2])

# GCC's frames and direct calls.
ci = open(base + ".ci").read()
frame, where, kind, calls = {}, {}, {}, {}
for title, label in re.findall(r'node: \{ title: "([^"]*)" label: "([^"]*)"', ci):
    name = title.split(":")[-1]
    m = re.search(r"\\n(.*)\\n(\d+) bytes \(([^)]*)\)", label)
    if not m:
        continue
    where[name], frame[name], kind[name] = m.group(1), int(m.group(2)), m.group(3)
    calls[name] = set()
for src, dst in re.findall(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"', ci):
    if dst != "__indirect_call":
        calls.setdefault(src.split(":")[-1], set()).add(dst.split(":")[-1])

# The assembly: the asm routines, inline asm's pushes and calls, indirect
# calls, and the functions whose addresses are taken.
PUSH = {"pushw": 2, "pushl": 4, "pushfw": 2, "pushfl": 4, "pushaw": 16, "pushal": 32}
POP = {"popw": 2, "popl": 4, "popfw": 2, "popfl": 4, "popaw": 16, "popal": 32}
def size(op, arg):
    if op in ("push", "pop"):
        return 4 if re.match(r"%e|\$", arg) else 2
    return PUSH.get(op) or POP.get(op)

typed = set()
lines = open(base + ".s").read().splitlines()
for l in lines:
    m = re.match(r"\s*\.type\s+([\w.$]+),\s*@function", l)
    if m:
        typed.add(m.group(1))
asm_routines, asm_extra, c_sites, asm_sites, refs = set(), {}, {}, {}, set()
handlers, falls, last_op = set(), {}, ""
current, in_asm, depth = None, False, 0
for l in lines:
    s = l.split("#")[0].strip() if not l.strip().startswith("#") else l.strip()
    if s in ("#APP", "# APP"):
        in_asm, depth = True, 0
        continue
    if s in ("#NO_APP", "# NO_APP"):
        in_asm = False
        continue
    m = re.match(r"^([A-Za-z_][\w.$]*):", s)
    if m and (m.group(1) in typed or (in_asm and not m.group(1).startswith(".L"))):
        if current and not last_op.startswith(("ret", "iret", "jmp")):
            falls[m.group(1)] = current
        current = m.group(1)
        if current not in typed:
            asm_routines.add(current)
            frame.setdefault(current, 4)
            calls.setdefault(current, set())
            where[current], kind[current] = "asm", "asm"
        depth = 0
        s = s[m.end():].strip()
    if not re.match(r"(call|jmp)\w*\s|\.", s):
        for r in re.findall(r"[A-Za-z_][\w.$]*", (re.split(r"\s", s, 1) + [""])[1]):
            refs.add(r)
    m = re.match(r"\.(?:long|value|quad)\s+([A-Za-z_][\w.$]*)", s)
    if m:
        refs.add(m.group(1))
    if current is None:
        continue
    m = re.match(r"(\w+)\s*(.*)", s)
    if not m:
        continue
    op, arg = m.groups()
    last_op = op
    own = current in asm_routines
    if op.startswith("iret"):
        handlers.add(current)
    if op.startswith("push") and size(op, arg):
        depth += size(op, arg)
        if own:
            frame[current] = max(frame[current], 4 + depth)
        elif in_asm:
            asm_extra[current] = max(asm_extra.get(current, 0), depth)
    elif op.startswith("pop") and size(op, arg):
        depth -= size(op, arg)
    elif op in ("call", "calll", "callw", "jmp") and (in_asm or own or op != "jmp"):
        at = depth if (in_asm or own) else 0
        if own:
            at += 4
        if arg.startswith("*"):
            (asm_sites if (in_asm or own) else c_sites).setdefault(current, set()).add(at)
        elif re.match(r"[A-Za-z_]", arg) and not arg.startswith(".L"):
            if op == "jmp" and arg not in frame:
                continue
            # A jump reaches a function with the stack as it is: its
            # return address is then the caller's.
            calls[current].add(arg)
            if at or op == "jmp":
                asm_extra.setdefault((current, arg), at - (4 if op == "jmp" else 0))

# A routine that runs into one ending in an iret is an interrupt handler too.
for h in list(handlers):
    while h in falls:
        h = falls[h]
        handlers.add(h)
# An interrupt handler's address goes into a vector, not to a call.
c_taken = sorted(f for f in refs if f in typed and f in frame and f not in handlers)
asm_taken = sorted(f for f in refs if f in asm_routines and f not in handlers)
for f, ats in c_sites.items():
    for t in c_taken:
        calls[f].add(t)
for f, ats in asm_sites.items():
    for t in asm_taken:
        calls[f].add(t)
        asm_extra[(f, t)] = max(ats) - (4 if f in asm_routines else 0)

def extra(f, g):
    e = asm_extra.get((f, g))
    if e is not None:
        return e
    if g in asm_taken and f in asm_sites:
        return max(asm_sites[f])
    return 0

bad = [f for f in frame if "dynamic" in kind[f] and "bounded" not in kind[f]]
if bad:
    sys.exit("dos-stack.sh: GCC cannot bound the frames of " + ", ".join(bad))

# Deepest path from each function, by a depth-first search that fails on a cycle.
best, state = {}, {}
def deepest(f):
    if state.get(f) == 1:
        sys.exit("dos-stack.sh: recursion through " + f)
    if f in best:
        return best[f]
    state[f] = 1
    top, via = 0, None
    for g in calls.get(f, ()):
        if g not in frame:
            continue
        d = extra(f, g) + deepest(g)[0]
        if d > top:
            top, via = d, g
    state[f] = 2
    best[f] = (frame[f] + top, via)
    return best[f]

called = set(g for f in calls for g in calls[f])
roots = sorted(f for f in frame if f not in called)
def demangle(names):
    import subprocess
    try:
        out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                             text=True, check=True).stdout.split("\n")
        return dict(zip(names, out))
    except OSError:
        return {n: n for n in names}
pretty = demangle(sorted(frame))

def chain(root):
    print(f"{'frame':>6} {'depth':>6}  function")
    f, depth = root, 0
    prev = None
    while f:
        add = extra(prev, f) if prev else 0
        depth += add + frame[f]
        note = f" (+{add} by inline asm)" if add > 0 else " (entered by a jump)" if add else ""
        print(f"{frame[f]:6} {depth:6}  {pretty[f]}  [{where[f]}]{note}")
        prev, f = f, best[f][1]
    return depth

entry = "DosEntry" if "DosEntry" in frame else roots[0]
deepest(entry)
print(f"Deepest call chain from {entry}:")
total = chain(entry)
print(f"Deepest use: {total} bytes of the {stack_size}-byte stack; "
      f"{stack_size - total} left for hardware interrupts and the BIOS.")
print(f"Indirect calls from C ({', '.join(sorted(pretty[f] for f in c_sites))}) counted as "
      f"reaching any of: {', '.join(pretty[f] for f in c_taken) or 'none'}.")
print(f"Indirect calls from asm ({', '.join(sorted(pretty[f] for f in asm_sites))}) counted as "
      f"reaching any of: {', '.join(pretty[f] for f in asm_taken) or 'none'}.")
others = [r for r in roots if r != entry]
if others:
    print("Entered other than by a call or a jump:")
    for r in others:
        what = "interrupt handler" if r in handlers else "reached by a computed address"
        print(f"  {pretty[r]} ({what}): {deepest(r)[0]} bytes")
EOF
