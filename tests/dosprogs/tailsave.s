# TAILSAVE.COM: test tooling, never part of the installer. Writes its
# command tail as the PSP holds it (the count at 80h, the bytes it gives and
# the CR behind them) into TAIL.TXT in the current directory, for a run
# whose standard output goes elsewhere, and ends with exit code 0 (1 when
# the file cannot be written).

        .code16
        .text
        .globl  _start
_start:
        movw    $name, %dx
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jc      fail
        movw    %ax, %bx
        xorb    %ch, %ch
        movb    0x80, %cl
        addw    $2, %cx
        movw    $0x80, %dx
        movb    $0x40, %ah
        int     $0x21
        jc      fail
        movb    $0x3E, %ah
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21
fail:
        movw    $0x4C01, %ax
        int     $0x21

name:   .asciz  "TAIL.TXT"
