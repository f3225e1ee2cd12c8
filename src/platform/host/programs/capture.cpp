// What a DOS child leaves on the run's own drive.
#include "platform/host/programs/capture.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace host {
namespace {

constexpr size_t ScreenRows = 25; // the caught output shown on the console: a screenful
constexpr size_t ScreenTailBytes = 25 * 82;

} // namespace

double MonotonicNow() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

StarterWord ReadStarterWord(const std::string& path) {
    StarterWord word;
    std::string rc;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[32] = {};
        rc.assign(buf, std::fread(buf, 1, sizeof buf - 1, f));
        std::fclose(f);
    }
    if (rc.compare(0, 3, "RC ") == 0) {
        word.kind = StarterWord::Ran;
        word.code = std::atoi(rc.c_str() + 3);
    } else if (rc.compare(0, 4, "ERR ") == 0) {
        word.kind = StarterWord::Failed;
        word.code = std::atoi(rc.c_str() + 4);
    }
    return word;
}

bool DeliverOutput(const std::string& path, const StdOut& out, double deadline) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return true;
    bool inTime = true;
    if (out.kind == StdOut::Console) {
        std::fseek(f, 0, SEEK_END);
        long size = std::ftell(f);
        long from = size > static_cast<long>(ScreenTailBytes)
                        ? size - static_cast<long>(ScreenTailBytes)
                        : 0;
        std::fseek(f, from, SEEK_SET);
        std::string text(static_cast<size_t>(size - from), '\0');
        text.resize(std::fread(text.data(), 1, text.size(), f));
        size_t keep = 0, rows = 0;
        for (size_t i = text.size(); i-- > 0;) {
            if (text[i] == '\n' && i + 1 < text.size() && ++rows == ScreenRows) {
                keep = i + 1;
                break;
            }
        }
        if (from > 0 && rows < ScreenRows) keep = text.find('\n') + 1; // start at a line
        WriteStdOut(out, text.substr(keep < text.size() ? keep : 0));
    } else {
        std::string part(1 << 16, '\0');
        size_t n;
        while ((n = std::fread(part.data(), 1, part.size(), f)) > 0) {
            WriteStdOut(out, part.substr(0, n));
            if (MonotonicNow() >= deadline) {
                inTime = false;
                break;
            }
        }
    }
    std::fclose(f);
    return inTime;
}

} // namespace host
