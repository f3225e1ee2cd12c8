/* A .COM program of the DOSBox test tools: one flat image from 100h. */
OUTPUT_FORMAT("binary")
SECTIONS
{
    . = 0x100;
    .text : { *(.text) *(.data) *(.rodata*) }
    .bss (NOLOAD) : { *(.bss) }
    ComEnd = .;
    /DISCARD/ : { *(.note*) *(.comment) }
}
ASSERT(ComEnd <= 0xFF00, "a .COM program must fit its segment")
