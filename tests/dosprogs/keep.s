# KEEP.COM: test tooling, never part of the installer. An old TW.EXE that
# stays resident: it writes TARNWICK.AUT into the current directory as an
# export would, then ends with INT 21h 31h keeping its whole block (and its
# environment), which DOS never gives back. Exit code 0.

        .code16
        .text
        .globl  _start
_start:
        movb    $0x3C, %ah              # the export
        xorw    %cx, %cx
        movw    $export, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $textEnd - text, %cx
        movw    $text, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
1:      movw    0x02, %dx               # paragraphs owned: the block's top
        movw    %cs, %ax                # less the PSP
        subw    %ax, %dx
        movw    $0x3100, %ax
        int     $0x21

export: .asciz  "TARNWICK.AUT"
text:   .ascii  "exported by KEEP\r\n"
textEnd:
