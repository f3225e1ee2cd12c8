# TWUTIL.EXE of the demo release: prints its banner and ends with exit
# code 0. The package's utilities are not part of the demo.

        .code16
        .text
        .globl  _start
_start:
        movb    $0x09, %ah
        movw    $banner, %dx
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21

banner: .ascii  "TWUTIL 1.50 demo release: the utilities are not part of it.\r\n$"
