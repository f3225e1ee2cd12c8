// Start-up of the real-mode DOS program: the entry point, the static
// constructors, and what gcc's C++ run-time support asks of the program
// (memset and friends are in runtime.cpp, below everything).
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/dos16/dos16.h"
#include "platform/entry.h"

extern "C" {
extern void (*DosInitStart[])(); // the linker script's table of constructors
extern void (*DosInitEnd[])();
[[noreturn]] void DosStart();
}

// DOS jumps here with CS = DS = ES = SS = the PSP (the MZ header's FFF0h
// segments). Before any 32-bit instruction, make sure that the processor
// is a 386: an 8086 keeps flag bits 12-15 set, a 286 in real mode keeps
// them clear. Then: segments and stack, BSS cleared, FS on the far buffer,
// the memory block shrunk to what the program needs.
extern "C" __attribute__((naked, used, section(".text.dosentry"))) void DosEntry() {
    asm("pushfw\n\t"
        "xorw %ax, %ax\n\t"
        "pushw %ax\n\t"
        "popfw\n\t"
        "pushfw\n\t"
        "popw %ax\n\t" // all flags cleared: an 8086 or 80186 keeps bit 15
        "movw $0x7000, %cx\n\t"
        "pushw %cx\n\t"
        "popfw\n\t"
        "pushfw\n\t"
        "popw %cx\n\t" // bits 12-14 set: a 286 keeps them clear
        "popfw\n\t"
        "testb $0x80, %ah\n\t"
        "jnz 1f\n\t"
        "testb $0x70, %ch\n\t"
        "jnz 2f\n"
        "1:\tmovw $3f, %dx\n\t"
        "movb $0x09, %ah\n\t"
        "int $0x21\n\t"
        "movw $0x4CC8, %ax\n\t"
        "int $0x21\n"
        "3:\t.ascii \"This program needs a 386 or later.\\r\\n$\"\n"
        "2:\tcli\n\t"
        "movw %cs, %ax\n\t"
        "movw %ax, %ds\n\t"
        "movw %ax, %es\n\t"
        "movw %ax, %ss\n\t"
        "movl $DosStackTop, %esp\n\t"
        "sti\n\t"
        "cld\n\t"
        "movw $DosBssStart, %di\n\t"
        "movw $DosBssEnd, %cx\n\t"
        "subw %di, %cx\n\t"
        "xorw %ax, %ax\n\t"
        "rep stosb\n\t"
        "movw %cs, %ax\n\t"
        "addw $DosNearParas, %ax\n\t"
        "movw %ax, %fs\n\t"
        "movw %ax, DosFarSegment\n\t"
        "movw $DosMemParas, %bx\n\t"
        "movb $0x4A, %ah\n\t"
        "int $0x21\n\t"
        "jmp DosStart");
}

extern "C" [[noreturn]] __attribute__((used, externally_visible)) void DosStart() {
    for (void (**f)() = DosInitStart; f != DosInitEnd; ++f) (*f)();
    DosGuard(true);
    InstallerMain();
}

// ---- what gcc's C++ support calls ------------------------------------------

extern "C" {

// Static objects are never destroyed: the program ends through INT 21h 4Ch.
void* __dso_handle;
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}
void __cxa_pure_virtual() {
    Int21Exit(200);
}
}
