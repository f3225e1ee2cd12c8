# WAITKEY.COM: test tooling, never part of the installer. Waits for a key
# (INT 16h), which a headless run never gives, then ends.

        .code16
        .text
        .globl  _start
_start:
        xorb    %ah, %ah
        int     $0x16
        movw    $0x4C00, %ax
        int     $0x21
