# PIECES.COM: benchmark tooling for DOSBox, never part of the installer.
#
#   PIECES IN        reads the file IN to its end in 16 KB pieces
#   PIECES IN OUT    and writes each piece to the new file OUT
#
# through INT 21h 3Fh and 40h, as the installer reads and writes: the floor
# under the DOS program's passes over a file. Exit code 0, or 1 when a file
# cannot be opened or made.

        .code16
        .text
        .globl  _start
_start:
        # The command tail at 81h: the names, blanks between, ended by CR.
        movw    $0x81, %si
        call    word
        movw    %di, %dx                # IN
        call    word
        movw    %di, %bp                # OUT, or an empty word
        movw    $0x3D00, %ax
        int     $0x21
        jc      9f
        movw    %ax, %bx
        movw    $-1, %di                # no OUT yet
        cmpb    $0, (%bp)
        je      1f
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    %bp, %dx
        int     $0x21
        jc      9f
        movw    %ax, %di
1:      movb    $0x3F, %ah
        movw    $16384, %cx
        movw    $buffer, %dx
        int     $0x21
        jc      2f
        orw     %ax, %ax
        jz      2f
        cmpw    $-1, %di
        je      1b
        movw    %ax, %cx                # the piece to OUT
        pushw   %bx
        movw    %di, %bx
        movb    $0x40, %ah
        int     $0x21
        popw    %bx
        jmp     1b
2:      movb    $0x3E, %ah
        int     $0x21
        cmpw    $-1, %di
        je      3f
        movw    %di, %bx
        movb    $0x3E, %ah
        int     $0x21
3:      movw    $0x4C00, %ax
        int     $0x21
9:      movw    $0x4C01, %ax
        int     $0x21

# The next word of the tail from SI, made ASCIIZ in place: DI its start
# (an empty word at the tail's end).
word:   cmpb    $' ', (%si)
        jne     1f
        incw    %si
        jmp     word
1:      movw    %si, %di
2:      movb    (%si), %al
        cmpb    $13, %al
        je      3f
        orb     %al, %al
        jz      3f
        incw    %si
        cmpb    $' ', %al
        jne     2b
        movb    $0, -1(%si)
        ret
3:      movb    $0, (%si)
        ret

        .bss
buffer: .skip   16384
