#!/usr/bin/env bash
# Writes the seed corpora of the harnesses into tests/fuzz/seeds/NAME, with
# the build's mkrelease and signzip (build directory $1, default B). The
# seeds are committed; run this again only to remake them.
set -euo pipefail
cd "$(dirname "$0")"
build=$(cd ../.. && realpath "${1:-B}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf seeds
mkdir -p seeds/{release,remembered,archive,keyscript,dospath,shell}

# release: a valid image of small files, and the damaged ones.
mkdir "$work/rel"
for n in TW.EXE TWUTIL.EXE TW01.150 TW02.150 TW03.150 TW04.150 TW05.150 KITONE.ZIP \
    KITONE.LST KITTWO.ZIP KITTWO.LST ZONE-ONE.COS TW-USA.TXT TW-EUR.TXT TW-AUS.TXT \
    TW-LIC.TXT TWNET.290 TWHELP.TXT TWHELP.IDX; do
    printf '%s of the seed release\r\n' "$n" >"$work/rel/$n"
done
: >"$work/rel/TWNET.290"
"$build/mkrelease" "$work/rel" seeds/release/valid >/dev/null
python3 - seeds/release <<'PY'
import sys
d = sys.argv[1]
img = bytearray(open(d + "/valid", "rb").read())
def put(name, b): open(d + "/" + name, "wb").write(bytes(b))
put("header-truncated", img[:46402])          # one byte short of the header
put("header-only", img[:46403])               # the entries cut off
put("last-entry-short", img[:-1])             # the file shorter than the header says
b = img[:]; b[46403 + 5] ^= 0x40; put("entry-byte-flipped", b)
b = img[:]; b[31488 + 403 + 5] ^= 0x01; put("entry-key-flipped", b)
b = img[:]; b[46000 + 251] ^= 0x01; put("size-flipped", b)
b = img[:]; b[32000:32064] = bytes(range(1, 65)); put("fill-not-zero", b)
put("short", img[:64])
b = img[:]; b[32000:32008] = bytes(8); b[46403 + 5] ^= 0x40; put("signature-zeroed", b)
b = img[:]; b[32092:32104] = bytes(12); put("record-first-form", b)
b = img[:]; b[5000] ^= 0x01; put("program-byte-flipped", b)
PY

# remembered: TARNWICK.INS as the installer writes it, and as it should not be.
printf 'C:\\DL\r\nC:\\TW\r\n' >seeds/remembered/plain
printf 'C:\\DL\r\nC:\\TW\0X\r\n' >seeds/remembered/nul-in-line-2
printf 'C:\\\r\nTW\r\n' >seeds/remembered/relative
printf 'C:\\\r\n%s\r\n' "$(printf 'ABCDEFGH\\%.0s' 1 2 3 4 5 6 7)TW" >seeds/remembered/long-relative
printf 'C:\\DL\nC:\\TW\n' >seeds/remembered/lf-only
printf 'C:\\DL\r\n\x1AC:\\TW\r\n' >seeds/remembered/ctrl-z
printf 'C:\\DL\r\nC:\\%s\r\n' "$(head -c 300 /dev/zero | tr '\0' 'A')" >seeds/remembered/long-line
printf 'A:\\\r\nD:\\TW\\..\\.\\X\r\n' >seeds/remembered/other-drives

# archive: a signed ZIP, and damaged ones.
mkdir "$work/zip"
printf 'TW-150.EXE of the seed archive\r\n' >"$work/zip/TW-150.EXE"
printf 'Tarnwick 1.50 release archive\r\n' >"$work/zip/README.TXT"
(cd "$work/zip" && zip -q -X ../a.zip TW-150.EXE README.TXT)
"$build/signzip" "$work/a.zip" >/dev/null
cp "$work/a.zip" seeds/archive/signed
python3 - seeds/archive <<'PY'
import sys
d = sys.argv[1]
z = bytearray(open(d + "/signed", "rb").read())
def put(name, b): open(d + "/" + name, "wb").write(bytes(b))
b = z[:]; b[10] ^= 1; put("changed", b)
put("truncated", z[:-1])
put("shorter-than-signature", z[-69:])
b = z[:]; b[-70 + 5:-70 + 10] = b"G -zz"; put("bad-length-digits", b)
b = z[:]; b[-70 + 5:-70 + 10] = b"FFFFF"; put("length-past-end", b)
PY

# keyscript
printf ' AGREE{Enter}{Esc}{F10}' >seeds/keyscript/fresh
printf '{Ahead}ab{Enter}{/Ahead}x' >seeds/keyscript/ahead
printf '{#0023}{#1C0D}{#0000}{#E048}{#FFFF}{{}' >seeds/keyscript/words
printf '{Ctrl+A}{ctrl+z}{F1}{f10}{PgDn}{Bksp}{Tab}' >seeds/keyscript/names
printf '\xc3\xa9\xe2\x94\x80\r\n\xc2\xa7' >seeds/keyscript/cp437
printf '{Enter' >seeds/keyscript/unclosed

# dospath: lines of an operation letter and a path (see dospath_fuzz.cpp).
printf 'fFILE.TXT\nf*.*\nfDIR\\*.*\nfD:\\????????.???\n' >seeds/dospath/search
printf 'rFILE.TXT\nOUT\nrFILE.TXT\nPIPE\nrFILE.TXT\nDANGLING\nrFILE.TXT\nLONGFI~1.TEX\n' \
    >seeds/dospath/rename-onto-hidden
printf 'hDIR\\SUB\nh..\\..\\..\nhINLINK\\SUB\nhOUT\\etc\np\np\x03\n' >seeds/dospath/chdir
printf 'm%s\nh%s\nc%s\\X.TXT\n' "$(printf 'ABCDEFGH\\%.0s' 1 2 3 4 5 6 7)A" \
    "$(printf 'ABCDEFGH\\%.0s' 1 2 3 4 5 6)" "$(printf 'ABCDEFGH\\%.0s' 1 2 3 4 5 6 7)" \
    >seeds/dospath/long-paths
printf 'cNEW.TXT\n\x01oNEW.TXT\n\x02dNEW.TXT\nsDIR\\RO.TXT\n\x20dDIR\\RO.TXT\naC:\\\nxC:FILE.TXT\nv\x03\nvD\n' \
    >seeds/dospath/files
printf 'oFILE.TXT.X\ncA..B\noC:\\FILE.TXT\\\nc\x01\xff\nolower.txt\n' >seeds/dospath/odd-names

# shell: command lines.
printf 'ECHO hello >OUT.TXT' >seeds/shell/echo-redirect
printf 'RUN ECHO a b c >>OUT.TXT' >seeds/shell/batch
printf 'PKZIP A.ZIP *.TXT' >seeds/shell/archiver
printf 'DIR\\INNER x y' >seeds/shell/nested-batch
printf 'PROG <FILE.TXT >NUL' >seeds/shell/not-runnable
printf 'COMMAND /c RUN RUN RUN RUN x' >seeds/shell/deep
printf 'C:\\DIR\\..\\RUN.BAT /x,y;z=w+v' >seeds/shell/separators
