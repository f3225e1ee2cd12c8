# SHELLC.COM: test tooling, never part of the installer. Runs its command
# tail as one command line of DOSBox's own command interpreter,
# Z:\COMMAND.COM (EXEC with " /C" and the tail) and ends with its exit
# code; a failed EXEC ends with exit code 255.

        .code16
        .text
        .globl  _start
_start:
        cld
        movw    $stack_top, %sp
        movw    $((0x100 + 0x1000) / 16), %bx    # keep 4 KB of our own
        movb    $0x4A, %ah
        int     $0x21
        # the new tail: " /C" and the old one
        movw    $tail + 1, %di
        movw    $(' ' | '/' << 8), %ax
        stosw
        movb    $'C', %al
        stosb
        xorb    %ch, %ch
        movb    0x80, %cl
        pushw   %cx
        movw    $0x81, %si
        incw    %cx
        rep movsb
        popw    %cx
        addb    $3, %cl
        movb    %cl, tail
        movw    %cs, block + 4
        movw    $tail, block + 2
        movw    $0x5C, block + 6
        movw    %cs, block + 8
        movw    $0x6C, block + 10
        movw    %cs, block + 12
        movw    $comspec, %dx
        movw    $block, %bx
        movw    $0x4B00, %ax
        int     $0x21
        movw    %cs, %bx
        movw    %bx, %ss
        movw    $stack_top, %sp
        movw    %bx, %ds
        movw    %bx, %es
        movw    $0x4CFF, %ax
        jc      1f
        movb    $0x4D, %ah
        int     $0x21
        movb    $0x4C, %ah
1:      int     $0x21

comspec: .asciz "Z:\\COMMAND.COM"

        .bss
block:  .skip   14
tail:   .skip   132
        .skip   256
stack_top:
