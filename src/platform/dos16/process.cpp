// The process under real-mode DOS: the command tail and the environment
// from the PSP, the far buffer behind the program, EXEC (which lends the far
// buffer's memory to the child) and exit.
#include "platform/dos.h"
#include "platform/dos16/dos16.h"
#include "platform/entry.h"
#include "platform/kit.h"

namespace {

// A near pointer to the PSP's own bytes (the program's segment starts with
// it); laundered so that the compiler makes no assumptions about it.
const uint8_t* Psp(uint16_t off) {
    const uint8_t* p;
    asm("" : "=r"(p) : "0"(uint32_t(off)));
    return p;
}

// The environment's segment, at 2Ch in the PSP: one 16-bit move from DS.
uint16_t EnvSegment() {
    uint16_t seg;
    asm("movw 0x2C, %0" : "=r"(seg));
    return seg;
}

// Copies the NUL-terminated string at env:off into out; returns the offset
// behind its NUL.
uint16_t EnvString(uint16_t env, uint16_t off, PString& out) {
    out.len = 0;
    for (uint8_t c; (c = DosPeekByte(env, off++)) != 0;) PStrAppendChar(out, static_cast<char>(c));
    return off;
}

} // namespace

void DosCommandTail(PString& out) {
    const uint8_t* tail = Psp(0x80);
    uint8_t n = tail[0];
    PStrSetN(out, reinterpret_cast<const char*>(tail + 1), n > 126 ? 126 : n);
}

bool DosGetEnv(const char* name, PString& out) {
    uint16_t env = EnvSegment();
    for (uint16_t off = 0; DosPeekByte(env, off) != 0;) {
        off = EnvString(env, off, out);
        uint8_t i = 0;
        while (name[i] && i < out.len && out.text[i] == name[i]) ++i;
        if (!name[i] && i < out.len && out.text[i] == '=') {
            PStrSetN(out, out.text + i + 1, static_cast<uint16_t>(out.len - i - 1));
            return true;
        }
    }
    out.len = 0;
    return false;
}

void NoRecordInImage() {}

bool DosProgramPath(PString& out) {
    out.len = 0;
    uint16_t ax;
    asm volatile(DOS16_LOAD_AX "int $0x21" : "=a"(ax) : DOS16_AX(0x3000) : "ebx", "ecx");
    if (static_cast<uint8_t>(ax) < 3) return false; // DOS 2 passes no path
    uint16_t env = EnvSegment();
    uint16_t off = 0;
    while (DosPeekByte(env, off) != 0) off = EnvString(env, off, out);
    if (DosPeekWord(env, off + 1) == 0) return false; // no strings behind the environment
    EnvString(env, static_cast<uint16_t>(off + 3), out);
    return out.len != 0;
}

// ---- the far buffer ----------------------------------------------------------

uint8_t FarBufferGet(uint16_t index) {
    uint8_t v;
    asm volatile("movb %%fs:(%%bx), %0" : "=q"(v) : "b"(index) : "memory");
    return v;
}

// One 32-bit move: the 386 reads little-endian. BX is loaded inside the asm,
// so that a constant index takes a 16-bit move (see DOS16_LOAD_AX).
uint32_t FarBufferGetLong(uint16_t index) {
    uint32_t v;
    asm volatile("movw %[i], %%bx\n\tmovl %%fs:(%%bx), %0"
                 : "=r"(v)
                 : [i] "ri"(index)
                 : "ebx", "memory");
    return v;
}

// One string move with DS on the far buffer (ES is DS's own all along).
void FarBufferCopy(uint16_t index, void* out, uint16_t count) {
    uint32_t si = index, cx = count;
    asm volatile("pushw %%ds\n\t"
                 "pushw %%fs\n\t"
                 "popw %%ds\n\t"
                 "rep movsb\n\t"
                 "popw %%ds"
                 : "+S"(si), "+D"(out), "+c"(cx)
                 :
                 : "memory");
}

void FarBufferSet(uint16_t index, uint8_t value) {
    asm volatile("movb %1, %%fs:(%%bx)" : : "b"(index), "q"(value) : "memory");
}

int32_t FarBufferRead(int16_t handle, uint16_t index, uint16_t count) {
    if (index + count > FarBufferSize) return -DosErrInvalidAccess;
    uint16_t ax;
    bool cf;
    asm volatile(DOS16_LOAD_AX "pushw %%ds\n\t"
                               "pushw %%fs\n\t"
                               "popw %%ds\n\t"
                               "int $0x21\n\t"
                               "popw %%ds"
                 : "=a"(ax), "=@ccc"(cf)
                 : DOS16_AX(0x3F00), "b"(handle), "c"(count), "d"(index)
                 : "memory");
    return cf ? -int32_t(ax) : int32_t(ax);
}

// ---- Ctrl+Break and critical errors ------------------------------------------

// For the whole run Ctrl+C and Ctrl+Break are ordinary keys and a critical
// error (a write-protected or empty drive) fails the call that met it, whose
// caller goes its own way, in place of DOS's "Abort, Retry, Fail" prompt over
// the page. BREAK is switched off, so that DOS looks for Ctrl+C only during
// console I/O, which the program does not use (07h does not look): neither
// "^C" nor a flushed keyboard on the page. DOS 3.0 knows no Fail answer: there
// the handler stays DOS's own.
extern "C" {
// DI of the last critical error (its code in the low byte), and whether
// there was one: written by the handler, which reaches them through CS.
__attribute__((used, externally_visible)) uint16_t DosCriticalWord;
__attribute__((used, externally_visible)) uint8_t DosCriticalSeen;
}
extern "C" __attribute__((naked, used)) void DosCriticalFail() {
    asm("movw %di, %cs:DosCriticalWord\n\t"
        "movb $1, %cs:DosCriticalSeen\n\t"
        "movb $3, %al\n" // Fail
        "DosIgnoreBreak:\n\t"
        "iretw");
}
extern "C" char DosIgnoreBreak[];

int16_t DosTakeCriticalError() {
    int16_t code = DosCriticalSeen ? static_cast<uint8_t>(DosCriticalWord) : -1;
    DosCriticalSeen = 0;
    return code;
}

namespace {
uint8_t userBreak; // BREAK as the user left it
} // namespace

void DosGuard(bool on) {
    if (on)
        asm volatile("movw $0x3300, %%ax\n\t"
                     "int $0x21\n\t"
                     "movb %%dl, %[brk]\n\t"
                     "movw $0x2523, %%ax\n\t"
                     "movw $DosIgnoreBreak, %%dx\n\t"
                     "int $0x21\n\t"
                     "movw $0x3000, %%ax\n\t"
                     "int $0x21\n\t"
                     "xchgb %%al, %%ah\n\t"
                     "cmpw $0x030A, %%ax\n\t"
                     "jb 1f\n\t"
                     "movw $0x2524, %%ax\n\t"
                     "movw $DosCriticalFail, %%dx\n\t"
                     "int $0x21\n"
                     "1:\tmovw $0x3301, %%ax\n\t"
                     "xorb %%dl, %%dl\n\t"
                     "int $0x21"
                     : [brk] "=m"(userBreak)
                     :
                     : "eax", "ebx", "ecx", "edx", "memory");
    else // DOS keeps the vectors the program found in its PSP: 23h at 0Eh, 24h at 12h
        asm volatile("pushw %%ds\n\t"
                     "ldsw 0x0E, %%dx\n\t"
                     "movw $0x2523, %%ax\n\t"
                     "int $0x21\n\t"
                     "popw %%ds\n\t"
                     "pushw %%ds\n\t"
                     "ldsw 0x12, %%dx\n\t"
                     "movw $0x2524, %%ax\n\t"
                     "int $0x21\n\t"
                     "popw %%ds\n\t"
                     "movw $0x3301, %%ax\n\t"
                     "movb %[brk], %%dl\n\t"
                     "int $0x21"
                     :
                     : [brk] "m"(userBreak)
                     : "eax", "edx", "memory");
}

// ---- EXEC and exit -------------------------------------------------------------

namespace {
struct ExecBlock {
    uint16_t environment; // 0: a copy of ours
    uint16_t tailOffset, tailSegment;
    uint16_t fcb1Offset, fcb1Segment;
    uint16_t fcb2Offset, fcb2Segment;
};
ExecBlock execBlock;
uint8_t execTail[128]; // count, up to 126 characters, CR
uint32_t execSavedEsp;
bool execMemoryShort; // a child kept memory behind the near segment

// INT 21h 4Ah on the program's own block (ES is the PSP, as DS): to the near
// segment alone or back to the whole program with the far buffer. True when
// DOS resized it.
bool ResizeOwnBlock(bool whole) {
    bool cf;
    asm volatile("movw $DosNearParas, %%bx\n\t"
                 "testb %[whole], %[whole]\n\t"
                 "jz 1f\n\t"
                 "movw $DosMemParas, %%bx\n"
                 "1:\tmovb $0x4A, %%ah\n\t"
                 "int $0x21"
                 : "=@ccc"(cf)
                 : [whole] "q"(whole)
                 : "eax", "ebx", "memory");
    return !cf;
}
} // namespace

int16_t Int21Exec(const char* program, const PString& tail) {
    if (execMemoryShort) return DosExecMemoryKept;
    uint8_t n = tail.len > 126 ? 126 : tail.len;
    execTail[0] = n;
    for (uint8_t i = 0; i < n; ++i) execTail[i + 1] = static_cast<uint8_t>(tail.text[i]);
    execTail[n + 1] = '\r';
    uint16_t seg = DosOwnSegment();
    execBlock =
        ExecBlock{0, uint16_t(reinterpret_cast<uintptr_t>(execTail)), seg, 0x5C, seg, 0x6C, seg};
    // A child may leave any register changed, the stack's included: SS:ESP
    // are kept in the code segment, the segment registers are rebuilt.
    DropBreakKeys();
    DosGuard(false); // the child meets DOS as the user set it up
    // The far buffer is the child's while it runs: the program keeps only
    // its near segment.
    ResizeOwnBlock(false);
    uint16_t ax;
    uint32_t bx = reinterpret_cast<uintptr_t>(&execBlock);
    uint32_t dx = reinterpret_cast<uintptr_t>(program);
    bool cf;
    asm volatile(DOS16_LOAD_AX "pushl %%ebp\n\t"
                               "movl %%esp, %%cs:%[sp]\n\t"
                               "int $0x21\n\t"
                               "movw %%cs, %%bx\n\t"
                               "movw %%bx, %%ss\n\t"
                               "movl %%cs:%[sp], %%esp\n\t"
                               "movw %%bx, %%ds\n\t"
                               "movw %%bx, %%es\n\t"
                               "movw %[fs], %%bx\n\t"
                               "movw %%bx, %%fs\n\t"
                               "movw %[gs], %%bx\n\t"
                               "movw %%bx, %%gs\n\t"
                               "popl %%ebp"
                 : "=a"(ax), "=@ccc"(cf), "+b"(bx), "+d"(dx), [sp] "+m"(execSavedEsp)
                 : DOS16_AX(0x4B00), [fs] "m"(DosFarSegment), [gs] "m"(DosVideoSegment)
                 : "ecx", "esi", "edi", "memory");
    // Behind the near segment lies whatever the child left there: a
    // program that stayed resident keeps the block from growing back, and
    // FS then points at memory that is not the program's.
    execMemoryShort = !ResizeOwnBlock(true);
    DosGuard(true);
    if (execMemoryShort) return DosExecMemoryKept;
    return cf ? static_cast<int16_t>(-ax) : 0;
}

void Int21Exit(uint8_t code) {
    DropBreakKeys();
    DosGuard(false);
    asm volatile(DOS16_LOAD_AX "int $0x21" : : DOS16_AX(0x4C00 | code));
    __builtin_unreachable();
}
