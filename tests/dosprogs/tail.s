# TAIL.COM: test tooling, never part of the installer. Writes its command
# tail to its standard output as the PSP holds it: the bytes that the count
# at 80h gives, then the byte that follows them (the CR), and ends with exit
# code 0.

        .code16
        .text
        .globl  _start
_start:
        xorb    %ch, %ch
        movb    0x80, %cl
        incw    %cx
        movw    $0x81, %dx
        movw    $1, %bx
        movb    $0x40, %ah
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21
