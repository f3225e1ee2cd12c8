# FDRUN.COM: test tooling for FreeDOS in QEMU, never part of the installer.
#
#     FDRUN PROGRAM [TAIL]
#
# Starts PROGRAM (a full path) with the command tail and, while it runs,
# keeps a count of its waits for a key where the test driver reads it from
# guest memory, in the BIOS's intra-application area at 0040:00F0:
#   F0h  "TW"    FDRUN is there (written before the program starts)
#   F2h  word    the number of waits: a read through INT 16h 00h/10h that
#                finds the keyboard ring empty, or the second key test
#                (01h/11h) in a row that finds none on an unchanged screen
#                (once per screen: a single test, as a flush of typed-ahead
#                keys or DOS's check for Ctrl+C makes, is no wait)
#   F4h  byte    1 while the program runs, 2 once it has ended
# When the program has ended, it writes D:\RESULT.BIN: "TWFD", the exit
# code and the kind of termination (INT 21h 4Dh, AL and AH), the 256 bytes
# of the BIOS data area (cursor, its shape, video mode, keyboard ring) and
# the 4,000 bytes of the text screen; flushes DOS's buffers (INT 21h 0Dh)
# and writes the exit code to port F4h, where QEMU's isa-debug-exit device
# ends the emulator.

        .code16
        .text
        .globl  _start
_start:
        cld
        movw    $stackTop, %sp
        movw    $0x40, %ax              # the marks in the BIOS data area
        movw    %ax, %es
        movw    $0x5754, %es:0xF0       # "TW"
        movw    $0, %es:0xF2
        movb    $1, %es:0xF4
        pushw   %cs
        popw    %es
        movw    $progEnd+15, %bx        # keep only what FDRUN needs
        shrw    $4, %bx
        movb    $0x4A, %ah
        int     $0x21
        # ---- the program's name: the first word of the tail
        movzbw  0x80, %cx
        movw    $0x81, %si
1:      jcxz    2f
        cmpb    $' ', (%si)
        jne     2f
        incw    %si
        decw    %cx
        jmp     1b
2:      movw    $progName, %di
3:      jcxz    4f
        lodsb
        decw    %cx
        cmpb    $' ', %al
        je      5f
        cmpb    $0x0D, %al
        je      4f
        stosb
        jmp     3b
5:      decw    %si                     # the child's tail keeps its blank
        incw    %cx
4:      movb    $0, (%di)
        movw    $childTail+1, %di       # the rest, as the child's tail
        movb    %cl, childTail
        rep movsb
        movb    $0x0D, (%di)
        # ---- INT 16h through the handler below
        movw    $0x3516, %ax
        int     $0x21
        movw    %bx, old16
        movw    %es, old16+2
        movw    $0x2516, %ax
        movw    $handler, %dx
        int     $0x21
        movw    $0x3521, %ax            # and INT 21h through dosCall
        int     $0x21
        movw    %bx, old21
        movw    %es, old21+2
        movw    $0x2521, %ax
        movw    $dosCall, %dx
        int     $0x21
        # ---- the program
        movw    %cs, params+4
        movw    %cs, params+8
        movw    %cs, params+12
        movw    %sp, savedSp
        movw    $0x4B00, %ax
        movw    $progName, %dx
        pushw   %cs
        popw    %es
        movw    $params, %bx
        int     $0x21
        cli
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %ss
        movw    savedSp, %sp
        sti
        movw    %ax, %es
        cld
        movw    $0xFFFF, %ax            # the program did not start
        jc      6f
        movb    $0x4D, %ah
        int     $0x21
6:      movw    %ax, resCode
        pushw   %ds                     # INT 21h and 16h as they were
        ldsw    old21, %dx
        movw    $0x2521, %ax
        pushf                           # not through dosCall, which goes
        lcall   *%cs:old21
        popw    %ds
        pushw   %ds
        ldsw    old16, %dx
        movw    $0x2516, %ax
        int     $0x21
        popw    %ds
        # ---- the record
        movw    $0x40, %ax
        movw    %ax, %ds
        movb    $2, 0xF4
        xorw    %si, %si
        movw    $resBda, %di
        movw    $128, %cx
        rep movsw
        movw    $0xB800, %ax
        cmpb    $7, 0x49
        jne     7f
        movw    $0xB000, %ax
7:      movw    %ax, %ds
        xorw    %si, %si
        movw    $resScreen, %di
        movw    $2000, %cx
        rep movsw
        pushw   %cs
        popw    %ds
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $resName, %dx
        int     $0x21
        jc      8f
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $resEnd-res, %cx
        movw    $res, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
8:      movb    $0x0D, %ah              # everything onto the disks
        int     $0x21
        movb    resCode, %al
        outb    %al, $0xF4
9:      hlt                             # without the exit device
        jmp     9b

# INT 21h: a DOS call other than console input ends a streak of key tests
# (DOS itself tests for Ctrl+C inside many of its calls).
dosCall:
        cmpb    $0x01, %ah
        je      1f
        cmpb    $0x06, %ah
        je      1f
        cmpb    $0x07, %ah
        je      1f
        cmpb    $0x08, %ah
        je      1f
        cmpb    $0x0B, %ah
        je      1f
        movb    $0, %cs:streak
1:      ljmp    *%cs:old21

# INT 16h: counts the waits, then does what the BIOS does.
handler:
        cmpb    $0x00, %ah
        je      read
        cmpb    $0x10, %ah
        je      read
        cmpb    $0x01, %ah
        je      test
        cmpb    $0x11, %ah
        je      test
        ljmp    *%cs:old16
read:
        movb    $0, %cs:streak
        pushw   %ds
        pushw   %bx
        movw    $0x40, %bx
        movw    %bx, %ds
        movw    0x1A, %bx
        cmpw    0x1C, %bx
        jne     1f
        incw    0xF2
1:      popw    %bx
        popw    %ds
        ljmp    *%cs:old16
test:
        pushf
        lcall   *%cs:old16
        pushf                           # the answer's flags, for the caller
        jnz     2f                      # a key is waiting
        pusha
        pushw   %ds
        call    checksum
        popw    %ds
        cmpb    $0, %cs:streak
        je      1f
        cmpw    %ax, %cs:prevSum
        jne     1f
        cmpb    $1, %cs:streak          # the second no on this screen
        jne     4f
        movb    $2, %cs:streak
        pushw   %ds
        movw    $0x40, %bx
        movw    %bx, %ds
        incw    0xF2
        popw    %ds
        jmp     4f
1:      movw    %ax, %cs:prevSum        # a first no, or the screen changed
        movb    $1, %cs:streak
4:      popa
        jmp     3f
2:      movb    $0, %cs:streak
3:      popf
        lret    $2

# AX := a sum over the text screen, the cursor and its shape (DS changed).
checksum:
        movw    $0x40, %ax
        movw    %ax, %ds
        movw    0x50, %bx
        addw    0x60, %bx
        movw    $0xB800, %ax
        cmpb    $7, 0x49
        jne     1f
        movw    $0xB000, %ax
1:      movw    %ax, %ds
        xorw    %si, %si
        movw    $2000, %cx
        cld
2:      lodsw
        addw    %ax, %bx
        rolw    $1, %bx
        loop    2b
        movw    %bx, %ax
        ret

resName:    .asciz  "D:\\RESULT.BIN"
old16:      .word   0, 0
old21:      .word   0, 0
streak:     .byte   0
        .balign 2
prevSum:    .word   0
        .balign 2
params:     .word   0                   # the environment: a copy of FDRUN's
            .word   childTail, 0
            .word   0x5C, 0             # the FCBs: FDRUN's own
            .word   0x6C, 0
savedSp:    .word   0
res:        .ascii  "TWFD"
resCode:    .word   0
resBda:     .skip   256
resScreen:  .skip   4000
resEnd:

        .bss
progName:   .skip   128
childTail:  .skip   130
            .skip   512
stackTop:
progEnd:
