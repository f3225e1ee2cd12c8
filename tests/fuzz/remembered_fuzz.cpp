// TARNWICK.INS beside a valid release: the remembered release and install
// directories loaded at start-up, then taken as they are (F10) on the
// directory page, so that the installation goes where they say.
#include <cstddef>
#include <cstdint>

#include "fuzz/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    twfuzz::FreshMachine();
    const auto& image = twfuzz::SampleImage();
    twfuzz::PutFile("TW-150.EXE", image.data(), image.size());
    twfuzz::PutFile("TARNWICK.INS", data, size);
    twfuzz::RunInstaller(twfuzz::FreshKeys);
    return 0;
}
