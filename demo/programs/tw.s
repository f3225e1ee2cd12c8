# TW.EXE of the demo release. Without arguments it prints its banner.
# TW EXPORT FILE writes the demo's configuration export into FILE, as the
# package's own TW does when an upgrade saves the configuration; its home
# line names the current drive and directory. Exit code 0, or 1 with a
# message when the arguments are wrong or FILE cannot be written.

        .code16
        .text
        .globl  _start
_start:
        cld
        movzbw  0x80, %cx               # the command tail
        movw    $0x81, %si
        call    skipBlanks
        testw   %cx, %cx
        jz      banner
        # ---- EXPORT, in any case, then a blank
        movw    $exportWord, %di
        movw    $6, %bx
1:      testw   %cx, %cx
        jz      usage
        lodsb
        decw    %cx
        orb     $0x20, %al
        cmpb    (%di), %al
        jne     usage
        incw    %di
        decw    %bx
        jnz     1b
        testw   %cx, %cx
        jz      usage
        cmpb    $' ', (%si)
        jne     usage
        call    skipBlanks
        testw   %cx, %cx
        jz      usage
        # ---- the file name: up to the next blank, made ASCIIZ
        movw    %si, %dx
2:      lodsb
        cmpb    $' ', %al
        je      3f
        loop    2b
        incw    %si
3:      movb    $0, -1(%si)
        movb    $0x3C, %ah              # create FILE
        xorw    %cx, %cx
        int     $0x21
        jc      failed
        movw    %ax, %bx
        movw    $exportText, %dx        # the export up to its home line
        movw    $homeLine - exportText, %cx
        call    write
        jc      failed
        # ---- the home line: "Home=" and the current drive and directory
        movw    $homeText, %di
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
4:      lodsb                           # to the end of the path
        orb     %al, %al
        jnz     4b
        leaw    -1(%si), %di
        movw    $0x0A0D, %ax
        stosw
        movw    $homeLine, %dx
        movw    %di, %cx
        subw    %dx, %cx
        call    write
        jc      failed
        movw    $exportEnd, %dx
        movw    $exportEnd.end - exportEnd, %cx
        call    write
        jc      failed
        movb    $0x3E, %ah
        int     $0x21
        movw    $done, %dx
        xorb    %al, %al
        jmp     finish

banner: movw    $bannerText, %dx
        xorb    %al, %al
        jmp     finish
usage:  movw    $usageText, %dx
        movb    $1, %al
        jmp     finish
failed: movw    $failedText, %dx
        movb    $1, %al
finish: pushw   %ax
        movb    $0x09, %ah
        int     $0x21
        popw    %ax
        movb    $0x4C, %ah
        int     $0x21

# Moves DS:SI past blanks, counting CX down.
skipBlanks:
1:      jcxz    2f
        cmpb    $' ', (%si)
        jne     2f
        incw    %si
        decw    %cx
        jmp     1b
2:      ret

# Writes CX bytes from DX to handle BX; carry when not all of them went.
write:  pushw   %cx
        movb    $0x40, %ah
        int     $0x21
        popw    %cx
        jc      1f
        cmpw    %cx, %ax
        jne     2f
        ret
2:      stc
1:      ret

exportWord: .ascii "export"
bannerText: .ascii "Tarnwick 1.50 demo release: the mail package itself is not part of it.\r\n$"
usageText:  .ascii "Usage: TW [EXPORT FILE]\r\n$"
failedText: .ascii "TW: the export file cannot be written.\r\n$"
done:       .ascii "Configuration exported.\r\n$"
exportText:
        .ascii  "; Tarnwick configuration export\r\n"
        .ascii  "; written by TW EXPORT of the demo release\r\n"
        .ascii  "[System]\r\n"
        .ascii  "Sysop=Demo User\r\n"
        .ascii  "Address=1:150/1\r\n"
homeLine:
        .ascii  "Home="
homeText:
        .skip   70
exportEnd:
        .ascii  "[Mail]\r\n"
        .ascii  "Inbound=INBOUND\r\n"
        .ascii  "Outbound=OUTBOUND\r\n"
exportEnd.end:
