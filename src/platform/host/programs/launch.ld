/* LAUNCH.COM: one flat image from 100h; ImageParas is what it keeps of
   memory, its PSP, image, data and stack, in paragraphs. */
OUTPUT_FORMAT("binary")
SECTIONS
{
    . = 0x100;
    .text : { *(.text) *(.data) *(.rodata*) }
    .bss (NOLOAD) : { *(.bss) }
    ImageParas = (. + 15) / 16;
    /DISCARD/ : { *(.note*) *(.comment) }
}
ASSERT(ImageParas < 0x1000, "LAUNCH.COM must fit its segment")
