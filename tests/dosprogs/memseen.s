# MEMSEEN.COM: test tooling, never part of the installer. An old TW.EXE
# that tells how much conventional memory a program it starts could take:
# it asks for FFFFh paragraphs (INT 21h 48h), which fails and names the
# largest free block, and writes that count of paragraphs in decimal as its
# export TARNWICK.AUT in the current directory. Exit code 0. (As an MZ
# program it owns only its image; as a .COM it would own all memory.)

        .code16
        .text
        .globl  _start
_start:
        movb    $0x48, %ah
        movw    $0xFFFF, %bx
        int     $0x21
        movw    %bx, %ax
        movw    $digitsEnd, %di
        movw    $10, %cx
1:      xorw    %dx, %dx
        divw    %cx
        addb    $'0', %dl
        decw    %di
        movb    %dl, (%di)
        testw   %ax, %ax
        jnz     1b
        movw    %di, %si
        movb    $0x3C, %ah              # the export
        xorw    %cx, %cx
        movw    $export, %dx
        int     $0x21
        jc      2f
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $digitsEnd, %cx
        subw    %si, %cx
        movw    %si, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
2:      movw    $0x4C00, %ax
        int     $0x21

export: .asciz  "TARNWICK.AUT"
digits: .ascii  "00000"
digitsEnd:
