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

#ifdef TW_DOS_STACK_REPORT
// A measuring build (cmake -DTW_DOS_STACK_REPORT=ON): the stack is painted
// at start-up, and at the program's own exit (INT 21h 4Ch with SS on the
// program) a hook of INT 21h finds the lowest byte touched and writes the
// deepest use, in bytes, to D:\STACKUSE.TXT, then puts DOS's vector back.
// Everything the hook calls runs far above the deepest point, which
// hardware interrupts taken meanwhile may have made deeper: they count.
extern "C" {
extern uint8_t DosStackBottom[], DosStackTop[];
__attribute__((used, externally_visible)) uint16_t DosOldInt21[2];
__attribute__((used, externally_visible)) void DosStackReport();
extern char DosStackHook[];
}
namespace {
constexpr uint8_t StackPaint = 0xA5;
void PaintStack() {
    volatile uint8_t here = 0;
    for (uint8_t* p = DosStackBottom; p < &here - 64; ++p) *p = StackPaint;
    uint16_t bx, es;
    asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
                 : "=b"(bx), "=r"(es)
                 : "a"(0x3521)
                 : "memory");
    DosOldInt21[0] = bx;
    DosOldInt21[1] = es;
    asm volatile("int $0x21" : : "a"(0x2521), "d"(DosStackHook) : "memory");
}
} // namespace
asm(".section .text.dosstackhook,\"ax\",@progbits\n"
    "DosStackHook:\n\t"
    "cmpb $0x4C, %ah\n\t"
    "jne 1f\n\t"
    "pushw %ax\n\t"
    "pushw %bx\n\t"
    "movw %ss, %ax\n\t"
    "movw %cs, %bx\n\t"
    "cmpw %ax, %bx\n\t"
    "popw %bx\n\t"
    "popw %ax\n\t"
    "jne 1f\n\t"
    "pushal\n\t"
    "pushw %ds\n\t"
    "pushw %es\n\t"
    "movw %cs, %ax\n\t"
    "movw %ax, %ds\n\t"
    "movw %ax, %es\n\t"
    "cld\n\t"
    "calll DosStackReport\n\t"
    "popw %es\n\t"
    "popw %ds\n\t"
    "popal\n"
    "1:\tljmpw *%cs:DosOldInt21\n\t"
    ".previous");

void DosStackReport() {
    const uint8_t* p = DosStackBottom;
    while (*p == StackPaint) ++p;
    uint16_t used = static_cast<uint16_t>(DosStackTop - p);
    char text[8];
    uint8_t n = 0;
    char digits[6];
    uint8_t d = 0;
    do {
        digits[d++] = static_cast<char>('0' + used % 10);
        used /= 10;
    } while (used);
    while (d) text[n++] = digits[--d];
    text[n++] = '\r';
    text[n++] = '\n';
    static const char name[] = "D:\\STACKUSE.TXT";
    uint16_t ax = 0x3C00, cf;
    asm volatile("int $0x21\n\tsbbw %1, %1" : "+a"(ax), "=r"(cf) : "c"(0), "d"(name) : "memory");
    if (!cf) {
        uint16_t h = ax;
        ax = 0x4000;
        asm volatile("int $0x21" : "+a"(ax) : "b"(h), "c"(n), "d"(text) : "memory");
        ax = 0x3E00;
        asm volatile("int $0x21" : "+a"(ax) : "b"(h) : "memory");
    }
    asm volatile("pushw %%ds\n\tmovw %2, %%ds\n\tint $0x21\n\tpopw %%ds"
                 :
                 : "a"(0x2521), "d"(DosOldInt21[0]), "r"(DosOldInt21[1])
                 : "memory");
}
#endif

extern "C" [[noreturn]] __attribute__((used, externally_visible)) void DosStart() {
#ifdef TW_DOS_STACK_REPORT
    PaintStack();
#endif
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
