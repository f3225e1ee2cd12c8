# KEYECHO.COM: test tooling for DOSBox, never part of the installer.
#
# Reads keys through DOS function 07h, as the installer does, until Esc, and
# writes the bytes it got (an extended key as 0 and its scan code) to
# D:\KEYS.BIN, so that a test can check what typed keys arrive as.

        .code16
        .text
        .globl  _start
_start:
        movw    $keys, %di
        cld
1:      movb    $0x07, %ah
        int     $0x21
        stosb
        orb     %al, %al
        jnz     2f
        movb    $0x07, %ah              # the scan code of an extended key
        int     $0x21
        stosb
        jmp     1b
2:      cmpb    $27, %al
        je      3f
        cmpw    $keys+250, %di
        jb      1b
3:      movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $name, %dx
        int     $0x21
        jc      4f
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    %di, %cx
        subw    $keys, %cx
        movw    $keys, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
4:      movw    $0x4C00, %ax
        int     $0x21

name:   .asciz  "D:\\KEYS.BIN"

        .bss
keys:   .skip   256
