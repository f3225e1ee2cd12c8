# POKE.COM: test tooling, never part of the installer. An old TW.EXE that
# changes the release image while it exports: it overwrites 8 bytes of
# C:\DL\TW-150.EXE at offset 47,000 (inside the payload), then writes
# TARNWICK.AUT into the current directory as an export would. Exit code 0.

        .code16
        .text
        .globl  _start
_start:
        movw    $0x3D01, %ax            # open for writing
        movw    $image, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx
        movw    $0x4200, %ax            # to offset 47,000
        xorw    %cx, %cx
        movw    $47000, %dx
        int     $0x21
        movb    $0x40, %ah
        movw    $8, %cx
        movw    $bytes, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
1:      movb    $0x3C, %ah              # the export
        xorw    %cx, %cx
        movw    $export, %dx
        int     $0x21
        jc      2f
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $textEnd - text, %cx
        movw    $text, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
2:      movw    $0x4C00, %ax
        int     $0x21

image:  .asciz  "C:\\DL\\TW-150.EXE"
export: .asciz  "TARNWICK.AUT"
bytes:  .ascii  "XXXXXXXX"
text:   .ascii  "exported by POKE\r\n"
textEnd:
