// The release image as the program's own file: the start-up's checks of the
// header and the payload, then the pages and the extraction of every entry
// that the keys of a fresh installation reach.
#include <cstddef>
#include <cstdint>

#include "fuzz/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    twfuzz::FreshMachine();
    twfuzz::PutFile("TW-150.EXE", data, size);
    twfuzz::RunInstaller(twfuzz::FreshKeys);
    return 0;
}
