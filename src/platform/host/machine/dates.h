// Inside the virtual machine's file services: DOS dates and times of host
// times (dates.cpp). Uses no other part.
#pragma once
#include <time.h>

#include <cstdint>

namespace host::dosfs {

void DosStamp(time_t t, uint16_t* time, uint16_t* date);
time_t HostTime(uint16_t time, uint16_t date);

} // namespace host::dosfs
