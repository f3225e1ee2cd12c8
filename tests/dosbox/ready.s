# READY.COM: test tooling for DOSBox, never part of the installer.
#
# A resident program that hooks INT 16h and writes a record each time a
# program starts to wait for a key, so that the test driver knows when to
# type the next one:
#   W  AH = 00h or 10h (a read that blocks until a key comes, or takes the
#      one already waiting: the record's keyboard ring tells which);
#   P  AH = 01h or 11h finding no key twice in a row on an unchanged screen
#      (a polling loop; a single test, as a flush of typed-ahead keys makes,
#      is no wait); once per screen state;
#   F  "READY S": the final snapshot, taken by the batch file after the
#      program under test has ended;
#   K  after a blocking read has got its key, when installed as "READY T"
#      (for timing: the record's BIOS data area holds the timer ticks).
# A record is the file D:\Snnnn.REC (nnnn the sequence number in hex),
# written as D:\R.TMP and then renamed, so that the driver never sees half
# of one: "TWRD", the sequence number (word), the kind (byte), 0, the 256
# bytes of the BIOS data area (cursor, its shape, video mode, keyboard
# ring), then the 4,000 bytes of the text screen.

        .code16
        .text
        .globl  _start
_start:
        jmp     install

old16:      .word   0, 0
busy:       .byte   0
timing:     .byte   0
prevValid:  .byte   0
recorded:   .byte   0
prevSum:    .word   0
seq:        .word   0
tmpName:    .asciz  "D:\\R.TMP"
recName:    .ascii  "D:\\S"
recHex:     .ascii  "0000"
            .asciz  ".REC"
hexDigits:  .ascii  "0123456789ABCDEF"

handler:
        cmpb    $0xEE, %ah
        je      snapshot
        cmpb    $0, %cs:busy
        jne     chain
        cmpb    $0x00, %ah
        je      wait
        cmpb    $0x10, %ah
        je      wait
        cmpb    $0x01, %ah
        je      test
        cmpb    $0x11, %ah
        je      test
chain:
        ljmp    *%cs:old16

wait:
        movb    $0, %cs:prevValid
        movb    $'W', %cs:bufKind
        call    record
        cmpb    $0, %cs:timing
        je      chain
        pushf
        lcall   *%cs:old16
        movb    $'K', %cs:bufKind
        call    record
        iret

snapshot:
        movb    $'F', %cs:bufKind
        call    record
        iret

test:
        pushf
        lcall   *%cs:old16
        pushf                           # the answer's flags, for the caller
        jnz     1f                      # ZF clear: a key is waiting
        call    pollNone
        jmp     2f
1:      movb    $0, %cs:prevValid
2:      popf
        lret    $2

# A key test found none: a record on the second one in a row that sees the
# same screen, once.
pollNone:
        pusha
        call    checksum
        cmpb    $0, %cs:prevValid
        je      1f
        cmpw    %ax, %cs:prevSum
        jne     1f
        cmpb    $0, %cs:recorded
        jne     2f
        movb    $1, %cs:recorded
        movb    $'P', %cs:bufKind
        call    record
        jmp     2f
1:      movw    %ax, %cs:prevSum
        movb    $1, %cs:prevValid
        movb    $0, %cs:recorded
2:      popa
        ret

# AX := the text segment for the current video mode.
videoSegment:
        pushw   %ds
        movw    $0x40, %ax
        movw    %ax, %ds
        movb    0x49, %al
        popw    %ds
        cmpb    $7, %al
        movw    $0xB800, %ax
        jne     1f
        movw    $0xB000, %ax
1:      ret

# AX := a sum over the screen, the cursor and its shape.
checksum:
        pushw   %ds
        movw    $0x40, %ax
        movw    %ax, %ds
        movw    0x50, %bx
        addw    0x60, %bx
        call    videoSegment
        movw    %ax, %ds
        xorw    %si, %si
        movw    $2000, %cx
        cld
1:      lodsw
        addw    %ax, %bx
        rolw    $1, %bx
        loop    1b
        movw    %bx, %ax
        popw    %ds
        ret

record:
        pusha
        pushw   %ds
        pushw   %es
        movb    $1, %cs:busy
        movw    %cs, %ax
        movw    %ax, %es
        cld
        movw    $0x40, %ax
        movw    %ax, %ds
        xorw    %si, %si
        movw    $bufBda, %di
        movw    $128, %cx
        rep movsw
        call    videoSegment
        movw    %ax, %ds
        xorw    %si, %si
        movw    $bufScreen, %di
        movw    $2000, %cx
        rep movsw
        movw    %cs, %ax
        movw    %ax, %ds
        movl    $0x44525754, buf        # "TWRD"
        movw    seq, %ax
        movw    %ax, bufSeq
        movw    $4, %cx                 # the sequence number into the name
        movw    $recHex+3, %di
1:      movw    %ax, %bx
        andw    $15, %bx
        movb    hexDigits(%bx), %dl
        movb    %dl, (%di)
        decw    %di
        shrw    $4, %ax
        loop    1b
        movw    $0x3C00, %ax
        xorw    %cx, %cx
        movw    $tmpName, %dx
        int     $0x21
        jc      9f
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $bufEnd-buf, %cx
        movw    $buf, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
        movb    $0x56, %ah
        movw    $tmpName, %dx
        movw    $recName, %di
        int     $0x21
        incw    seq
9:      movb    $0, %cs:busy
        popw    %es
        popw    %ds
        popa
        ret

# ---- not resident ------------------------------------------------------------

install:
        movzbw  0x80, %cx               # "READY S": take the final snapshot
        movw    $0x81, %si
1:      jcxz    2f
        lodsb
        decw    %cx
        andb    $0xDF, %al
        cmpb    $'T', %al               # "READY T": K records as well
        jne     3f
        movb    $1, timing
3:      cmpb    $'S', %al
        jne     1b
        movb    $0xEE, %ah
        int     $0x16
        movw    $0x4C00, %ax
        int     $0x21
2:      movw    $0x3516, %ax
        int     $0x21
        movw    %bx, old16
        movw    %es, old16+2
        movw    $0x2516, %ax
        movw    $handler, %dx
        int     $0x21
        movw    0x2C, %es               # the environment is not needed
        movb    $0x49, %ah
        int     $0x21
        movw    $bufEnd+15, %dx
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21

        .bss                            # resident too: behind the code
buf:        .skip   4
bufSeq:     .skip   2
bufKind:    .skip   2
bufBda:     .skip   256
bufScreen:  .skip   4000
bufEnd:
