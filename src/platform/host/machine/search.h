// Inside the virtual machine's file services: the searches (search.cpp),
// for the reset of the machine as a whole (process.cpp).
#pragma once

namespace host::dosfs {

void ResetSearches();

} // namespace host::dosfs
