// The process of the virtual machine: command tail, environment, program
// path, exit, and the header buffer.
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/machine.h"

namespace {
uint8_t farBuffer[FarBufferSize];
}

void DosCommandTail(PString& out) { out.len = 0; }
bool DosGetEnv(const char*, PString& out) {
    out.len = 0;
    return false;
}
bool DosProgramPath(PString& out) {
    out.len = 0;
    return false;
}
void Int21Exit(uint8_t code) { throw host::MachineExit{code}; }
uint8_t FarBufferGet(uint16_t index) { return index < FarBufferSize ? farBuffer[index] : 0; }
void FarBufferSet(uint16_t index, uint8_t value) {
    if (index < FarBufferSize) farBuffer[index] = value;
}
int32_t FarBufferRead(int16_t handle, uint16_t index, uint16_t count) {
    if (index + count > FarBufferSize) return -DosErrInvalidAccess;
    return Int21Read(handle, farBuffer + index, count);
}
void ConsoleTap(uint8_t) {}
