# FCB.COM: test tooling, never part of the installer. Writes the drive byte
# and the 11 name bytes of the two FCBs in its PSP (5Ch and 6Ch) to its
# standard output, the drive as a digit, each FCB followed by CR LF, and
# ends with exit code 0.

        .code16
        .text
        .globl  _start
_start:
        movw    $0x5C, %si
        call    show
        movw    $0x6C, %si
        call    show
        movw    $0x4C00, %ax
        int     $0x21

# The FCB at SI: its drive byte as '0' + drive, its 11 name bytes, CR LF.
show:
        movb    (%si), %al
        addb    $'0', %al
        movb    %al, (%si)
        movw    %si, %dx
        movw    $12, %cx
        movw    $1, %bx
        movb    $0x40, %ah
        int     $0x21
        movw    $crlf, %dx
        movw    $2, %cx
        movb    $0x40, %ah
        int     $0x21
        ret

crlf:   .ascii  "\r\n"
