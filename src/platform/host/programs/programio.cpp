// A program's standard output and its arguments.
#include "platform/host/programs/programio.h"

#include "platform/dos.h"
#include "platform/kit.h"

namespace host {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

void WriteStdOut(const StdOut& out, const std::string& bytes) {
    if (out.kind == StdOut::Null) return;
    if (out.kind == StdOut::Console) {
        for (char c : bytes) ConsoleChar(static_cast<uint8_t>(c));
        return;
    }
    for (size_t done = 0; done < bytes.size();) {
        // Int21Write takes a 16-bit count, so the bytes go in pieces of at most 0x8000: 70000
        // bytes are written as 32768, 32768 and 4464.
        uint16_t part =
            static_cast<uint16_t>(bytes.size() - done > 0x8000 ? 0x8000 : bytes.size() - done);
        int32_t n = Int21Write(out.handle, bytes.data() + done, part);
        if (n <= 0) return; // the disk is full
        // A short write moves on by what was taken and the rest is offered again. The caller is
        // not told when the loop gives up early.
        done += static_cast<size_t>(n);
    }
}

std::vector<std::string> SplitArgs(const std::string& text) {
    std::vector<std::string> args;
    size_t i = 0;
    for (;;) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        // Blanks at the end of the text stop here, so they add no empty argument; an empty text
        // gives an empty list.
        if (i >= text.size()) return args;
        size_t start = i;
        while (i < text.size() && !IsBlank(text[i])) ++i;
        args.push_back(text.substr(start, i - start));
    }
}

} // namespace host
