// DOS paths and wildcards through the machine's file services. The input is
// lines, each an operation letter and a path (a rename takes the next line as
// its target), on drives C: and D: that hold a small tree with the entries the
// machine hides: a symbolic link out of the drive, a dangling one, a FIFO and
// host names that are no 8.3 names.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/machine.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"

namespace {

void Landscape() {
    twfuzz::FreshMachine();
    const std::string& c = twfuzz::DriveDir();
    twfuzz::PutFile("FILE.TXT", "file\r\n");
    twfuzz::PutFile("lower.txt", "lower\r\n");
    twfuzz::PutFile("Long File Name.text", "long\r\n");
    twfuzz::PutFile("DIR/SUB/X.DAT", "x");
    twfuzz::PutFile("DIR/RO.TXT", "read-only");
    chmod((c + "/DIR/RO.TXT").c_str(), 0444);
    twfuzz::PutFile("D/ON-D.TXT", "d");
    if (symlink("/", (c + "/OUT").c_str()) != 0 || symlink("GONE", (c + "/DANGLING").c_str()) ||
        symlink("DIR", (c + "/INLINK").c_str()) || mkfifo((c + "/PIPE").c_str(), 0666) != 0)
        std::abort();
    std::string error;
    if (!host::MapDrive('D', c + "/D", &error)) std::abort();
}

void Operate(char op, const std::string& path, const std::string& next) {
    const char* p = path.c_str();
    char buffer[512] = "";
    DosFindRecord rec;
    switch (op) {
    case 'o': {
        int16_t h = Int21Open(p, static_cast<uint8_t>(next.empty() ? 0 : next[0]));
        if (h >= 0) {
            Int21Read(h, buffer, sizeof buffer);
            Int21Seek(h, -3, 2);
            Int21Write(h, "ab", 2);
            Int21Close(h);
        }
        break;
    }
    case 'c': {
        int16_t h = Int21Create(p, next.empty() ? 0 : static_cast<uint8_t>(next[0]));
        if (h >= 0) {
            Int21Write(h, p, static_cast<uint16_t>(path.size()));
            Int21Close(h);
        }
        break;
    }
    case 'd': Int21Delete(p); break;
    case 'r': Int21Rename(p, next.c_str()); break;
    case 'm': Int21MakeDir(p); break;
    case 'h': Int21ChangeDir(p); break;
    case 'a': Int21GetAttr(p); break;
    case 's': Int21SetAttr(p, next.empty() ? 0 : static_cast<uint8_t>(next[0])); break;
    case 'f':
        for (int16_t r =
                 Int21FindFirst(p, next.empty() ? 0x37 : static_cast<uint8_t>(next[0]), &rec);
             r >= 0; r = Int21FindNext(&rec)) {
        }
        break;
    case 'v': Int21SelectDrive(path.empty() ? 0 : static_cast<uint8_t>(path[0])); break;
    case 'p': Int21CurrentDir(path.empty() ? 0 : static_cast<uint8_t>(path[0]), buffer); break;
    default: host::HostPathOf(path); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Landscape();
    std::vector<std::string> lines;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t pos = 0; pos <= text.size() && lines.size() < 64;) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        Operate(lines[i][0], lines[i].substr(1), i + 1 < lines.size() ? lines[i + 1] : "");
    }
    host::CurrentDosDirectory();
    host::CurrentHostDirectory();
    return 0;
}
