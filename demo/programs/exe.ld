/* The demo release's programs: small MZ executables. The header puts CS
 * and SS at FFF0h relative to the load segment, that is on the PSP, so the
 * program runs like a .COM (CS = DS = ES = SS, code from 100h, no
 * relocations) and DOS gives it exactly its image, BSS and stack. */
OUTPUT_FORMAT("binary")
HeaderSize = 32;
SECTIONS
{
    .mz 0 : AT(0)
    {
        SHORT(0x5A4D)                   /* "MZ" */
        SHORT(FileSize % 512)           /* bytes in the last page */
        SHORT((FileSize + 511) / 512)   /* pages */
        SHORT(0)                        /* relocations */
        SHORT(HeaderSize / 16)          /* header paragraphs */
        SHORT(ExtraParas)               /* paragraphs behind the load module */
        SHORT(ExtraParas)               /* no more than that */
        SHORT(0xFFF0)                   /* SS: the PSP */
        SHORT(StackTop)                 /* SP */
        SHORT(0)                        /* checksum */
        SHORT(0x100)                    /* IP */
        SHORT(0xFFF0)                   /* CS: the PSP */
        SHORT(0x1C)                     /* relocation table */
        SHORT(0)                        /* overlay */
        LONG(0)
    }
    .text 0x100 : AT(HeaderSize) { *(.text) *(.data) *(.rodata*) }
    ImageEnd = .;
    .bss (NOLOAD) : { *(.bss) }
    StackTop = ALIGN(. + 512, 16) - 2;
    FileSize = ImageEnd - 0x100 + HeaderSize;
    ExtraParas = (StackTop + 2 - ImageEnd + 15) / 16;
    /DISCARD/ : { *(.note*) *(.comment) }
}
ASSERT(StackTop < 0xFFF0, "a demo program must fit its segment")
