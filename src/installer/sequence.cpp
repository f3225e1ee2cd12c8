#include "installer/sequence.h"

#include "platform/dos.h"

void InstallSequence() { Int21Exit(0); }
