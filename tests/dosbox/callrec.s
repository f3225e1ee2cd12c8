# CALLREC.COM: test tooling for DOSBox, never part of the installer.
#
# A stand-in for the outside programs (TW, PKZIP) and for the release's
# TW.EXE: it records how it was called, as the line
#     NAME|TAIL|DIRECTORY
# (its own file name from the environment, the command tail without the
# blanks around it, the current drive and directory), appended to
# D:\CALLS.TXT. When the tail names a file (a word with a dot and no
# wildcard), it also creates the first such file in the current directory
# with that line as its contents, as the export of TW and the archive of
# PKZIP would appear.

        .code16
        .text
        .globl  _start
_start:
        cld
        movw    $line, %di
        # ---- the name: behind the environment's double NUL and count word
        movw    0x2C, %ds
        xorw    %si, %si
1:      lodsb                           # skip the strings
        orb     %al, %al
        jnz     1b
        lodsb
        orb     %al, %al
        jnz     1b
        addw    $2, %si
        movw    %si, %bx                # start of the name, after the last \ or :
2:      lodsb
        orb     %al, %al
        jz      3f
        cmpb    $'\\', %al
        je      4f
        cmpb    $':', %al
        jne     2b
4:      movw    %si, %bx
        jmp     2b
3:      movw    %bx, %si
5:      lodsb
        orb     %al, %al
        jz      6f
        stosb
        jmp     5b
6:      pushw   %cs
        popw    %ds
        movb    $'|', %al
        stosb
        # ---- the tail, without leading blanks
        movzbw  0x80, %cx
        movw    $0x81, %si
7:      jcxz    8f
        cmpb    $' ', (%si)
        jne     8f
        incw    %si
        decw    %cx
        jmp     7b
8:      jcxz    9f                      # and without trailing ones
        movw    %si, %bx
        addw    %cx, %bx
        cmpb    $' ', -1(%bx)
        jne     9f
        decw    %cx
        jmp     8b
9:      movw    %si, tailStart
        movw    %cx, tailLength
        rep movsb
        movb    $'|', %al
        stosb
        # ---- the current drive and directory
        movb    $0x19, %ah
        int     $0x21
        addb    $'A', %al
        stosb
        movw    $0x5C3A, %ax            # ":\"
        stosw
        movw    %di, %si
        movb    $0x47, %ah
        xorb    %dl, %dl
        int     $0x21
1:      lodsb                           # to the end of the path
        orb     %al, %al
        jnz     1b
        leaw    -1(%si), %di
        movw    $0x0A0D, %ax
        stosw
        movw    %di, lineEnd
        # ---- the record, appended to D:\CALLS.TXT
        movw    $0x3D01, %ax
        movw    $logName, %dx
        int     $0x21
        jnc     1f
        movb    $0x3C, %ah
        xorw    %cx, %cx
        int     $0x21
        jc      2f
1:      movw    %ax, %bx
        movw    $0x4202, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        call    writeLine
2:
        # ---- the first file that the tail names
        movw    tailStart, %si
        movw    tailLength, %cx
3:      jcxz    done
        movw    $word, %di
        xorb    %bl, %bl                # bit 0: a dot, bit 1: a wildcard
4:      lodsb
        cmpb    $' ', %al
        je      5f
        cmpb    $'.', %al
        jne     6f
        orb     $1, %bl
6:      cmpb    $'*', %al
        je      7f
        cmpb    $'?', %al
        jne     8f
7:      orb     $2, %bl
8:      stosb
        loop    4b
        incw    %cx                     # the last word ended with the tail
5:      decw    %cx
        movb    $0, (%di)
        cmpb    $1, %bl
        jne     3b
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $word, %dx
        int     $0x21
        jc      done
        movw    %ax, %bx
        call    writeLine
done:
        movw    $0x4C00, %ax
        int     $0x21

# Writes the record line to handle BX and closes it.
writeLine:
        movb    $0x40, %ah
        movw    lineEnd, %cx
        subw    $line, %cx
        movw    $line, %dx
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
        ret

logName:    .asciz  "D:\\CALLS.TXT"

        .bss
tailStart:  .skip   2
tailLength: .skip   2
lineEnd:    .skip   2
word:       .skip   128
line:       .skip   512
