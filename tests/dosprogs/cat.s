# CAT.COM: test tooling, never part of the installer. Copies its standard
# input to its standard output until the end of the input, then ends with
# exit code 0.

        .code16
        .text
        .globl  _start
_start:
1:      movb    $0x3F, %ah
        xorw    %bx, %bx
        movw    $512, %cx
        movw    $buffer, %dx
        int     $0x21
        jc      2f
        orw     %ax, %ax
        jz      2f
        movw    %ax, %cx
        movb    $0x40, %ah
        movw    $1, %bx
        int     $0x21
        jmp     1b
2:      movw    $0x4C00, %ax
        int     $0x21

        .bss
buffer: .skip   512
