// tw-150 key scripts (--keys, --keys-file, --ahead): the parser, and the
// notation of --screen dumps, which must read back as the very same words.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/console/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string script(reinterpret_cast<const char*>(data), size);
    std::vector<host::ScriptKey> keys;
    std::string error;
    // A script the parser refuses is an ordinary result for fuzzed input, so it ends the run
    // quietly; only an accepted script has words to write out and compare.
    if (!host::ParseKeyScript(script, &keys, &error)) return 0;
    std::vector<uint16_t> words;
    for (const host::ScriptKey& k : keys) words.push_back(k.word);
    std::string notation = host::KeysNotation(words);
    std::vector<host::ScriptKey> again;
    // The counts are compared here because the loop below indexes again and words by the positions
    // of keys.
    if (!host::ParseKeyScript(notation, &again, &error) || again.size() != keys.size()) {
        std::fprintf(stderr, "notation \"%s\" does not read back: %s\n", notation.c_str(),
                     error.c_str());
        std::abort();
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        // The notation is built from the words alone, so a key read back from it must not carry
        // the ahead mark, even if the first script set it.
        if (again[i].word != words[i] || again[i].ahead) {
            std::fprintf(stderr, "{#%04X} is written as \"%s\", which reads back as {#%04X}\n",
                         words[i], host::KeyNotation(words[i]).c_str(), again[i].word);
            std::abort();
        }
    }
    return 0;
}
