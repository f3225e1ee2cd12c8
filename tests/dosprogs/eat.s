# EAT.COM: test tooling, never part of the installer. "EAT K" stays resident
# with all of the memory DOS gave it but K KB, so that the next program
# finds about K KB of conventional memory free (less the paragraph of the
# block's header). Without a number it ends and keeps nothing.

        .code16
        .text
        .globl  _start
_start:
        movw    $0x81, %si
        xorw    %bx, %bx
1:      lodsb
        cmpb    $' ', %al
        je      1b
2:      subb    $'0', %al
        cmpb    $9, %al
        ja      3f
        imulw   $10, %bx, %bx
        xorb    %ah, %ah
        addw    %ax, %bx
        lodsb
        jmp     2b
3:      testw   %bx, %bx
        jz      4f
        # paragraphs owned: the top of the block (PSP:02h) less the PSP
        movw    0x02, %dx
        movw    %cs, %ax
        subw    %ax, %dx
        shlw    $6, %bx                 # K KB in paragraphs
        subw    %bx, %dx
        jbe     4f
        movw    $0x3100, %ax
        int     $0x21
4:      movw    $0x4C01, %ax
        int     $0x21
