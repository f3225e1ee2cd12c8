# FLOOD.COM: test tooling, never part of the installer. "FLOOD N" writes N
# blocks of 32,000 bytes (400 lines of 78 x and CR LF) to its standard
# output, "FLOOD N FILE" into FILE (created). A first word that is no
# number counts as 32 blocks: as TW.EXE, "TW EXPORT TARNWICK.AUT" writes
# 1,024,000 bytes into TARNWICK.AUT. Exit code 0 when all was written, 1
# when a write fell short (a full disk) or failed.

        .code16
        .text
        .globl  _start
_start:
        cld
        # the block
        movw    $block, %di
        movw    $400, %dx
1:      movw    $78, %cx
        movb    $'x', %al
        rep stosb
        movw    $0x0A0D, %ax
        stosw
        decw    %dx
        jnz     1b
        # N
        movw    $0x81, %si
        xorw    %bx, %bx
2:      lodsb
        cmpb    $' ', %al
        je      2b
        movb    %al, %ah
        subb    $'0', %ah
        cmpb    $9, %ah
        jbe     3f
        movw    $32, %bx                # a word: skip it
21:     lodsb
        cmpb    $' ', %al
        ja      21b
        jmp     4f
3:      subb    $'0', %al
        cmpb    $9, %al
        ja      4f
        xorb    %ah, %ah
        pushw   %ax
        movw    $10, %ax
        mulw    %bx
        popw    %bx
        addw    %ax, %bx
        lodsb
        jmp     3b
4:      movw    %bx, count
        # FILE
        movw    $1, %bx
        decw    %si
5:      lodsb
        cmpb    $' ', %al
        je      5b
        cmpb    $'\r', %al
        je      7f
        decw    %si
        movw    %si, %dx
6:      lodsb
        cmpb    $' ', %al
        ja      6b
        movb    $0, -1(%si)
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jc      9f
        movw    %ax, %bx
7:      cmpw    $0, count
        je      8f
        movw    $32000, %cx
        movw    $block, %dx
        movb    $0x40, %ah
        int     $0x21
        jc      9f
        cmpw    $32000, %ax
        jne     9f
        decw    count
        jmp     7b
8:      movw    $0x4C00, %ax
        int     $0x21
9:      movw    $0x4C01, %ax
        int     $0x21

        .bss
count:  .skip   2
block:  .skip   32000
