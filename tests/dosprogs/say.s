# SAY.COM: test tooling, never part of the installer. A DOS child that
# writes one line to its standard output and ends with exit code 7.

        .code16
        .text
        .globl  _start
_start:
        movb    $0x40, %ah
        movw    $1, %bx
        movw    $lineEnd - line, %cx
        movw    $line, %dx
        int     $0x21
        movw    $0x4C07, %ax
        int     $0x21

line:   .ascii  "said by a DOS child\r\n"
lineEnd:
