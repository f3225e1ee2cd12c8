# LAUNCH.COM: the machine's starter of a DOS child inside DOSBox. DOSBox's
# shell runs it from the run's own drive; it takes everything about the
# child from files on that drive, so that nothing passes through a command
# line or a batch file:
#   CTL.BIN   four ASCIIZ strings: the program's DOS path, the current
#             directory to run it in ("C:\TW"), the file for standard
#             output ("" keeps it, "NUL", or a file to create) and the
#             file for standard input ("" keeps it)
#   TAIL.BIN  the command tail as the PSP holds it: a count, the bytes, CR
#   ENV.BIN   the environment block: NAME=VALUE strings, each ending with a
#             NUL, and one more NUL
# It sets up the redirections as DOS handles 0 and 1, changes to the
# current directory, starts the program with EXEC (4B00h), and writes the
# outcome into RC.TXT on its own drive: "RC code type" as 4Dh returns them,
# or "ERR code" with the DOS error of a failed EXEC (or of a step before
# it). Its own exit code is 0.

        .code16
        .set    ctl_size, 512
        .text
        .globl  _start
_start:
        movw    $stack_top, %sp
        # Give back all memory past the program and its stack.
        movw    $ImageParas, %bx
        movb    $0x4A, %ah
        int     $0x21
        movb    $8, %al                 # insufficient memory
        jc      fail_al
        # The own drive, for RC.TXT once the child's drive is current.
        movb    $0x19, %ah
        int     $0x21
        addb    $'A', %al
        movb    %al, rc_name

        # CTL.BIN
        movw    $ctl_name, %dx
        movw    $ctl, %di
        movw    $ctl_size - 1, %cx
        call    read_file
        jc      fail
        # Find the four strings.
        movw    $ctl, %si
        movw    $strings, %bx
        movw    $4, %cx
1:      movw    %si, (%bx)
        addw    $2, %bx
2:      cmpw    $ctl + ctl_size - 1, %si
        jae     bad_ctl
        lodsb
        orb     %al, %al
        jnz     2b
        loop    1b

        # TAIL.BIN into the tail's 128 bytes.
        movw    $tail_name, %dx
        movw    $tail, %di
        movw    $128, %cx
        call    read_file
        jc      fail

        # ENV.BIN into a block of its own.
        movw    $env_name, %dx
        movw    $0x3D00, %ax
        int     $0x21
        jc      fail
        movw    %ax, %bx
        movw    $0x4202, %ax            # its size: seek to the end
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        jc      fail
        orw     %dx, %dx
        jnz     bad_env
        cmpw    $0x8000, %ax
        ja      bad_env
        movw    %ax, env_bytes
        movw    $0x4200, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        jc      fail
        pushw   %bx
        movw    env_bytes, %bx
        addw    $15, %bx
        shrw    $4, %bx
        jnz     3f
        incw    %bx
3:      movb    $0x48, %ah
        int     $0x21
        popw    %bx
        jc      fail
        movw    %ax, env_seg
        pushw   %ds
        movw    %ax, %ds
        xorw    %dx, %dx
        movw    %cs:env_bytes, %cx
        movb    $0x3F, %ah
        int     $0x21
        popw    %ds
        jc      fail
        movb    $0x3E, %ah
        int     $0x21

        # Standard output, then standard input.
        movw    strings + 4, %dx
        movw    $1, %bp
        call    redirect
        jc      fail
        movw    strings + 6, %dx
        xorw    %bp, %bp
        call    redirect
        jc      fail

        # The FCBs at 5Ch and 6Ch, from the tail's first two words, as the
        # command interpreter fills them.
        movw    $tail + 1, %si
        movw    $fcb1, %di
        movw    $0x2901, %ax
        int     $0x21
        movw    $fcb2, %di
        movw    $0x2901, %ax
        int     $0x21

        # The current drive and directory.
        movw    strings + 2, %si
        cmpb    $0, (%si)
        je      4f
        movb    (%si), %dl
        andb    $0xDF, %dl
        subb    $'A', %dl
        movb    $0x0E, %ah
        int     $0x21
        movw    %si, %dx
        movb    $0x3B, %ah
        int     $0x21
        jc      fail

4:      # EXEC
        movw    env_seg, %ax
        movw    %ax, block
        movw    $tail, block + 2
        movw    %cs, block + 4
        movw    $fcb1, block + 6
        movw    %cs, block + 8
        movw    $fcb2, block + 10
        movw    %cs, block + 12
        movw    %sp, saved_sp
        movw    strings, %dx
        movw    $block, %bx
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs, %bx
        movw    %bx, %ss
        movw    %cs:saved_sp, %sp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        jc      fail
        # The child's exit code and how it ended.
        movb    $0x4D, %ah
        int     $0x21
        movw    %ax, %bp
        movw    $out_text, %di
        movw    $('R' | 'C' << 8), %ax
        stosw
        movb    $' ', %al
        stosb
        movw    %bp, %ax
        xorb    %ah, %ah
        call    decimal
        movb    $' ', %al
        stosb
        movw    %bp, %ax
        movb    %ah, %al
        xorb    %ah, %ah
        call    decimal
        jmp     write_rc

bad_ctl:
bad_env:
        movb    $13, %al                # invalid data
fail_al:
        xorb    %ah, %ah
fail:   # AX: the DOS error
        movw    %ax, %bp
        pushw   %cs
        popw    %ds
        pushw   %cs
        popw    %es
        movw    $out_text, %di
        movw    $('E' | 'R' << 8), %ax
        stosw
        movw    $('R' | ' ' << 8), %ax
        stosw
        movw    %bp, %ax
        call    decimal

write_rc:
        movw    $('\r' | '\n' << 8), %ax
        stosw
        movw    %di, %cx
        subw    $out_text, %cx
        pushw   %cx
        movw    $rc_name, %dx
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        popw    %cx
        jc      5f
        movw    %ax, %bx
        movw    $out_text, %dx
        movb    $0x40, %ah
        int     $0x21
        movb    $0x3E, %ah
        int     $0x21
5:      movw    $0x4C00, %ax
        int     $0x21

# Reads the file named at DX into DI, at most CX bytes; CF and AX the
# error. Zeroes what it did not fill (up to CX) so that strings end.
read_file:
        pushw   %cx
        pushw   %di
        xorb    %al, %al
        rep stosb
        popw    %di
        popw    %cx
        movw    $0x3D00, %ax
        int     $0x21
        jc      6f
        movw    %ax, %bx
        movw    %di, %dx
        movb    $0x3F, %ah
        int     $0x21
        pushf
        pushw   %ax
        movb    $0x3E, %ah
        int     $0x21
        popw    %ax
        popf
6:      ret

# Makes handle BP the file named at DX: "" leaves it, standard output
# (BP = 1) creates the file (NUL is a device and stays one), standard input
# opens it. CF and AX the error.
redirect:
        movw    %dx, %si
        cmpb    $0, (%si)
        je      8f
        orw     %bp, %bp
        jz      7f
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jmp     9f
7:      movw    $0x3D00, %ax
        int     $0x21
9:      jc      10f
        movw    %ax, %bx
        movw    %bp, %cx
        movb    $0x46, %ah
        int     $0x21
        jc      10f
        movb    $0x3E, %ah
        int     $0x21
8:      clc
10:     ret

# Writes AX in decimal at ES:DI.
decimal:
        movw    $10, %cx
        xorw    %dx, %dx
        pushw   %dx                     # the end mark: 0 is no digit char
11:     xorw    %dx, %dx
        divw    %cx
        addb    $'0', %dl
        pushw   %dx
        orw     %ax, %ax
        jnz     11b
12:     popw    %ax
        orb     %al, %al
        jz      13f
        stosb
        jmp     12b
13:     ret

ctl_name:  .asciz "\\CTL.BIN"
tail_name: .asciz "\\TAIL.BIN"
env_name:  .asciz "\\ENV.BIN"
rc_name:   .asciz "?:\\RC.TXT"

        .bss
ctl:       .skip ctl_size
strings:   .skip 8
tail:      .skip 128
env_bytes: .skip 2
env_seg:   .skip 2
saved_sp:  .skip 2
block:     .skip 14                     # env, tail, FCB 1, FCB 2 (offset, segment)
fcb1:      .skip 37
fcb2:      .skip 37
out_text:  .skip 32
           .skip 512
stack_top:
