/* A .COM program of the DOSBox test tools: one flat image from 100h, its
   entry first (the .text.start section of a program written in C++). */
OUTPUT_FORMAT("binary")
SECTIONS
{
    . = 0x100;
    .text : { *(.text.start) *(.text .text.*) *(.data .data.*) *(.rodata*) }
    ComBss = .;
    .bss (NOLOAD) : { *(.bss .bss.*) *(COMMON) }
    ComEnd = .;
    /DISCARD/ : { *(.note*) *(.comment) *(.eh_frame) }
}
ASSERT(ComEnd <= 0xFF00, "a .COM program must fit its segment")
