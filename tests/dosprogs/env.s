# ENV.COM: test tooling, never part of the installer. Writes its
# environment to its standard output, one NAME=VALUE string a line, and
# ends with exit code 0.

        .code16
        .text
        .globl  _start
_start:
        movw    0x2C, %ax
        movw    %ax, %ds                # DS:SI walks the environment
        xorw    %si, %si
1:      cmpb    $0, (%si)               # the empty string ends it
        je      3f
        movw    %si, %dx
2:      lodsb
        orb     %al, %al
        jnz     2b
        movw    %si, %cx                # the string without its NUL
        subw    %dx, %cx
        decw    %cx
        movb    $0x40, %ah
        movw    $1, %bx
        int     $0x21
        pushw   %ds
        pushw   %cs
        popw    %ds
        movb    $0x40, %ah
        movw    $1, %bx
        movw    $2, %cx
        movw    $crlf, %dx
        int     $0x21
        popw    %ds
        jmp     1b
3:      movw    $0x4C00, %ax
        int     $0x21

crlf:   .ascii  "\r\n"
