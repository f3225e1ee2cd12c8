// The release archive TW-150.ZIP beside a valid release: the integrity test
// (F10 on the archive page) reads its signature, the tested length and the
// four lanes; Esc then cancels on the warning or the directory page.
#include <cstddef>
#include <cstdint>

#include "fuzz/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    twfuzz::FreshMachine();
    const auto& image = twfuzz::SampleImage();
    twfuzz::PutFile("TW-150.EXE", image.data(), image.size());
    twfuzz::PutFile("TW-150.ZIP", data, size);
    twfuzz::RunInstaller(" AGREE{Enter}{F10}{Esc}{Esc}");
    return 0;
}
