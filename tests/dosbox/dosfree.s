# DOSFREE.COM: test tooling for DOSBox, never part of the installer.
#
# Writes what INT 21h function 36h reports for the current drive (AX
# sectors per cluster, BX free clusters, CX bytes per sector, DX clusters,
# four words) to D:\FREE.BIN, so that a test can give tw-150 the same room.

        .code16
        .text
        .globl  _start
_start:
        movb    $0x36, %ah
        xorb    %dl, %dl
        int     $0x21
        movw    %ax, space
        movw    %bx, space+2
        movw    %cx, space+4
        movw    %dx, space+6
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $name, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $8, %cx
        movw    $space, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
1:      movw    $0x4C00, %ax
        int     $0x21

name:   .asciz  "D:\\FREE.BIN"

        .bss
space:  .skip   8
