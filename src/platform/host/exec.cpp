// Starting programs on the virtual machine.
#include "platform/dos.h"
#include "platform/host/machine.h"

int16_t Int21Exec(const char*, const PString&) { return -DosErrFileNotFound; }
void host::ResetExec() {}
