// Inside the virtual machine's file services: the handles (files.cpp), for
// the reset and the log of the machine as a whole (process.cpp).
#pragma once

namespace host::dosfs {

void ResetHandles();
// The lines of writes still gathered on open handles.
void FlushWriteLog();

} // namespace host::dosfs
