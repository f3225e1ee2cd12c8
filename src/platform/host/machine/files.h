// Inside the virtual machine's file services: the handles (files.cpp), for
// the reset and the log of the machine as a whole (process.cpp).
#pragma once
#include <cstdint>

namespace host::dosfs {

void ResetHandles();
// The host file descriptor behind a file handle open for reading, or -1.
int ReadableFd(int16_t handle);
// The lines of writes still gathered on open handles.
void FlushWriteLog();

} // namespace host::dosfs
