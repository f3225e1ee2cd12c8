/* TW-150.EXE for real-mode DOS: the MZ header and the one near segment.
 *
 * The header puts CS and SS at FFF0h relative to the load segment, which is
 * the PSP itself, so the program runs like a .COM: CS = DS = ES = SS = PSP,
 * code from offset 100h, no relocations. Behind the near segment (code,
 * data, BSS, stack) lies the segment of the far buffer. The header declares
 * the whole executable part of a release image (DosExecPart bytes, given
 * with --defsym from the shared constants), so that DOS never loads the
 * payload behind it.
 *
 * Symbols given on the command line: DosExecPart, DosFarSize, DosStackSize.
 */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(DosEntry)

DosHeaderSize = 32;
DosLoadEndParas = 16 + (DosExecPart - DosHeaderSize) / 16; /* PSP + load module */

SECTIONS
{
    .mz 0 : AT(0)
    {
        SHORT(0x5A4D)                           /* "MZ" */
        SHORT(DosExecPart % 512)                /* bytes in the last page */
        SHORT((DosExecPart + 511) / 512)        /* pages */
        SHORT(0)                                /* relocations */
        SHORT(DosHeaderSize / 16)               /* header paragraphs */
        SHORT(DosMinAlloc)                      /* paragraphs behind the load module */
        SHORT(DosMinAlloc)                      /* no more than that */
        SHORT(0xFFF0)                           /* SS: the PSP */
        SHORT(DosStackTop)                      /* SP */
        SHORT(0)                                /* checksum */
        SHORT(0x100)                            /* IP */
        SHORT(0xFFF0)                           /* CS: the PSP */
        SHORT(0x1C)                             /* relocation table */
        SHORT(0)                                /* overlay */
        LONG(0)
    }

    .text 0x100 : AT(DosHeaderSize)
    {
        KEEP(*(.text.dosentry))
        *(.text .text.*)
    }
    /* Ends on a 4-byte boundary: the linker puts its empty relocation
     * sections (4-byte aligned) behind it, and .data must not start before
     * where they end. */
    .rodata : { *(.rodata .rodata.*) . = ALIGN(4); }
    .data :
    {
        *(.data .data.*)
        . = ALIGN(4);
        DosInitStart = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array .ctors))
        DosInitEnd = .;
    }
    DosImageEnd = .;
    DosFileSize = DosImageEnd - 0x100 + DosHeaderSize;

    .bss (NOLOAD) :
    {
        DosBssStart = .;
        *(.bss .bss.* COMMON)
        DosBssEnd = .;
    }
    . = ALIGN(16);
    DosStackBottom = .;
    . = . + DosStackSize;
    DosStackTop = .;

    DosNearParas = DosStackTop / 16;
    DosMemParas = DosNearParas + (DosFarSize + 15) / 16;
    DosMinAlloc = DosMemParas > DosLoadEndParas ? DosMemParas - DosLoadEndParas : 0;

    /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.gnu*) *(.fini_array*) *(.dtors*) }
}

ASSERT(DosStackTop <= 0xFFF0, "the near segment (code, data, BSS and stack) exceeds 64 KB")
ASSERT(DosExecPart % 16 == 0, "the executable part must be a whole number of paragraphs")
