// The release image as the program's own file: the start-up's checks of the
// header and the payload, then the pages and the extraction of every entry
// that the keys of a fresh installation reach. The installer must refuse
// exactly the images that mkrelease --list calls invalid.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/machine.h"
#include "mkrelease/image.h"
#include "platform/host/machine/machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    twfuzz::FreshMachine();
    twfuzz::PutFile("TW-150.EXE", data, size);
    int code = twfuzz::RunInstaller(twfuzz::FreshKeys);
    // Both refusals of the image leave their message in the top-left corner.
    const uint8_t* cells = host::VideoMemory();
    std::string corner;
    for (int n = 0; n < 12; ++n) corner += static_cast<char>(cells[2 * n]);
    bool refused = code == 200 && corner == "Release file";
    std::string why = relimage::Validate(relimage::Bytes(data, data + size));
    if (refused == why.empty()) {
        std::fprintf(stderr, "tw-fuzz: the installer %s the image, mkrelease --list says %s\n",
                     refused ? "refused" : "did not refuse", why.empty() ? "valid" : why.c_str());
        std::abort();
    }
    return 0;
}
