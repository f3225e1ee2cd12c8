# HOSTILE.COM: test tooling, never part of the installer. A DOS child that
# misbehaves as the environment variable ACT says (its command tail does not
# matter, so that it can stand in for TW.EXE):
#   ACT=Nnn    makes nn nested directories Y:\D\D\... (made by renaming, so
#              that no DOS path grows), then waits for a key
#   ACT=Fpath  writes blocks of 32,000 bytes into path until a write falls
#              short, then waits for a key
#   ACT=Wpath  overwrites 8 bytes of path at offset 46,500 with "HOSTILE!"
#   ACT=Tpath  cuts path to nothing
#   ACT=Dpath  deletes path
#   ACT=R      jumps to FFFF:0000 (reboots the machine)
#   ACT=I      calls INT 19h (reboots the machine)
#   ACT=H      halts with interrupts off (hangs)
# Otherwise, or when an action is done, it ends with exit code 0; a failed
# W, T or D ends with exit code 1.

        .code16
        .text
        .globl  _start
_start:
        cld
        # find "ACT=" in the environment block
        movw    0x2C, %ax
        movw    %ax, %es
        xorw    %di, %di
1:      cmpb    $0, %es:(%di)
        je      done
        cmpl    $0x3D544341, %es:(%di)    # "ACT="
        je      2f
3:      incw    %di                        # to the next string
        cmpb    $0, %es:-1(%di)
        jne     3b
        jmp     1b
2:      addw    $4, %di
        # copy the value to arg (DS), NUL-terminated
        movw    $arg, %si
4:      movb    %es:(%di), %al
        movb    %al, (%si)
        incw    %di
        incw    %si
        cmpb    $0, %al
        jne     4b
        pushw   %ds
        popw    %es
        movb    arg, %al
        movw    $arg + 1, %dx              # the path of F, W, T, D
        cmpb    $'N', %al
        je      nest
        cmpb    $'F', %al
        je      flood
        cmpb    $'W', %al
        je      overwrite
        cmpb    $'T', %al
        je      truncate
        cmpb    $'D', %al
        je      delete
        cmpb    $'R', %al
        je      reboot
        cmpb    $'I', %al
        je      int19
        cmpb    $'H', %al
        je      halt
done:   movw    $0x4C00, %ax
        int     $0x21
failed: movw    $0x4C01, %ax
        int     $0x21

waitkey:
        xorb    %ah, %ah
        int     $0x16
        jmp     done

# Nnn: Y:\D, then nn-1 times: make Y:\T, move Y:\D into it, rename Y:\T to Y:\D
nest:   movw    $arg + 1, %si
        xorw    %bx, %bx
5:      lodsb
        subb    $'0', %al
        cmpb    $9, %al
        ja      6f
        xorb    %ah, %ah
        pushw   %ax
        movw    $10, %ax
        mulw    %bx
        popw    %bx
        addw    %ax, %bx
        jmp     5b
6:      movw    $dirD, %dx
        movb    $0x39, %ah
        int     $0x21
7:      decw    %bx
        jle     waitkey
        movw    $dirT, %dx
        movb    $0x39, %ah
        int     $0x21
        movw    $dirD, %dx
        movw    $dirTD, %di
        movb    $0x56, %ah
        int     $0x21
        movw    $dirT, %dx
        movw    $dirD, %di
        movb    $0x56, %ah
        int     $0x21
        jmp     7b

flood:  xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jc      waitkey
        movw    %ax, %bx
8:      movw    $32000, %cx
        movw    $block, %dx
        movb    $0x40, %ah
        int     $0x21
        jc      waitkey
        cmpw    $32000, %ax
        je      8b
        jmp     waitkey

overwrite:
        movw    $0x3D02, %ax
        int     $0x21
        jc      failed
        movw    %ax, %bx
        movw    $0x4200, %ax
        xorw    %cx, %cx
        movw    $46500, %dx
        int     $0x21
        movw    $8, %cx
        movw    $word, %dx
        movb    $0x40, %ah
        int     $0x21
        jc      failed
        cmpw    $8, %ax
        jne     failed
        movb    $0x3E, %ah
        int     $0x21
        jmp     done

truncate:
        movw    $0x3D02, %ax
        int     $0x21
        jc      failed
        movw    %ax, %bx
        xorw    %cx, %cx                   # a write of 0 bytes cuts the file here
        movb    $0x40, %ah
        int     $0x21
        jc      failed
        movb    $0x3E, %ah
        int     $0x21
        jmp     done

delete: movb    $0x41, %ah
        int     $0x21
        jc      failed
        jmp     done

reboot: ljmp    $0xFFFF, $0x0000
int19:  int     $0x19
        jmp     done
halt:   cli
9:      hlt
        jmp     9b

        .data
dirD:   .asciz  "Y:\\D"
dirT:   .asciz  "Y:\\T"
dirTD:  .asciz  "Y:\\T\\D"
word:   .ascii  "HOSTILE!"

        .bss
arg:    .skip   128
block:  .skip   32000
