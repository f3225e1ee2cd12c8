// dosbox_bench: times steps of DOS programs in DOSBox 0.74 for
// scripts/bench.sh, driven as the DOSBox tests drive it (Xvfb, xdotool,
// READY.COM), READY.COM in its timing mode. A benchmark, never a test.
//
//   dosbox_bench [--cycles N] [--runs N] STEP DRIVE
//
// DRIVE is a host directory that becomes C: (a fresh copy for every run);
// the program runs from C:\DL. STEP is one of
//   integrity   TW-150.EXE, F10 on the release-archive page: the integrity
//               test of C:\DL\TW-150.ZIP, to the next page's wait
//   extraction  TW-150.EXE, a fresh installation into C:\TW: from the F10
//               on the directory page to the program's end
//   startup     TW-150.EXE from its start to its first key wait
//   agreement   TW-150.EXE from its start, a key pressed at the first wait,
//               to the next wait (the agreement page)
//   read:NAME   PIECES.COM reading C:\DL\NAME through INT 21h in 16 KB
//               pieces: the floor of the integrity test and the verification
//   readwrite:NAME  the same, each piece also written to a new file: the
//               floor of the extraction
//   copy:NAME   DOSBox's own COPY of C:\DL\NAME (which does not go through
//               INT 21h: no floor)
// and it prints the median over the runs of the time inside the machine
// (its BIOS timer: emulated seconds at the fixed cycle count) and of the
// time the driver saw pass on the host, in seconds, and the mean of the
// machine's times (which the timer's 55 ms steps blur less over many runs):
//   STEP dos S host S runs N dosmean S
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dosbox/driver.h"

namespace fs = std::filesystem;

namespace {

struct Span {
    double dos = 0, host = 0;
    std::string error;
};

// Runs command from C:\DL on a fresh copy of drive, typing keys (READY.COM
// timing), and returns the span from the moment a program got key number
// fromKey (0-based) to the next wait or the final snapshot after key number
// toKey (fromKey unless given).
Span TimeAfterKey(const fs::path& drive, const std::string& command, const std::string& keys,
                  size_t fromKey, int cycles, size_t toKey = SIZE_MAX) {
    if (toKey == SIZE_MAX) toKey = fromKey;
    Span span;
    char tmpl[] = "/tmp/tw-dosbox-bench.XXXXXX";
    if (!mkdtemp(tmpl)) {
        span.error = "no temporary directory";
        return span;
    }
    fs::path c = fs::path(tmpl) / "c";
    fs::copy(drive, c, fs::copy_options::recursive);
    DosboxOptions o;
    o.drives = {{'C', c.string()}};
    o.startDirectory = "C:\\DL";
    o.command = command;
    o.keys = keys;
    o.cycles = cycles;
    o.timing = true;
    o.timeoutSeconds = 600;
    o.bin = {{"KEYECHO.COM", std::string(TW_DOSBOX_TOOLS) + "/KEYECHO.COM"},
             {"CALLREC.COM", std::string(TW_DOSBOX_TOOLS) + "/CALLREC.COM"},
             {"PIECES.COM", std::string(TW_DOSBOX_TOOLS) + "/PIECES.COM"}};
    DosboxResult r = RunInDosbox(o);
    fs::remove_all(tmpl);
    if (!r.finished) {
        span.error = "the run did not finish: " + r.error;
        return span;
    }
    size_t keysSeen = 0, from = SIZE_MAX;
    for (size_t i = 0; i < r.events.size(); ++i) {
        if (r.events[i].kind != 'K') continue;
        if (keysSeen == fromKey) from = i;
        if (keysSeen++ != toKey || from == SIZE_MAX) continue;
        for (size_t j = i + 1; j < r.events.size(); ++j)
            if (r.events[j].kind != 'K') {
                span.dos = r.events[j].dosSeconds - r.events[from].dosSeconds;
                span.host = r.events[j].hostSeconds - r.events[from].hostSeconds;
                return span;
            }
    }
    span.error = "no key " + std::to_string(fromKey) + " and wait after it";
    return span;
}

// The DOS program on the image in drive's DL, from its start to its first
// key wait: KEYECHO.COM waits for a key first, and the span runs from its
// key to the program's first wait. Run it on an image with a feature and
// on one without, and the difference is the feature's time at start-up.
Span StartToFirstWait(const fs::path& drive, int cycles) {
    return TimeAfterKey(drive, "D:\\BIN\\KEYECHO.COM\r\nTW-150.EXE", "{Esc} {Esc}", 0, cycles);
}

Span Step(const std::string& step, const fs::path& drive, int cycles) {
    if (step == "integrity")
        return TimeAfterKey(drive, "TW-150.EXE", " AGREE{Enter}{F10}{Esc}", 7, cycles);
    if (step == "extraction")
        return TimeAfterKey(drive, "TW-150.EXE", " AGREE{Enter}{Esc}C:\\TW{F10}", 13, cycles);
    if (step == "startup") return StartToFirstWait(drive, cycles);
    // As startup, with a key pressed on the title page as soon as it waits:
    // to the agreement page's wait.
    if (step == "agreement")
        return TimeAfterKey(drive, "D:\\BIN\\KEYECHO.COM\r\nTW-150.EXE", "{Esc} {Esc}", 0, cycles,
                            1);
    // PIECES.COM reads (and writes) the file through INT 21h in 16 KB pieces.
    if (step.compare(0, 5, "read:") == 0 || step.compare(0, 10, "readwrite:") == 0) {
        bool write = step[4] != ':';
        std::string name = step.substr(write ? 10 : 5);
        return TimeAfterKey(drive,
                            "D:\\BIN\\KEYECHO.COM\r\nD:\\BIN\\PIECES.COM " + name +
                                (write ? " C:\\PIECES.TMP" : "") + "\r\nD:\\BIN\\KEYECHO.COM",
                            "{Esc}{Esc}", 0, cycles);
    }
    if (step.compare(0, 5, "copy:") == 0)
        return TimeAfterKey(drive,
                            "D:\\BIN\\KEYECHO.COM\r\ncopy " + step.substr(5) +
                                " C:\\COPY.TMP >NUL\r\nD:\\BIN\\KEYECHO.COM",
                            "{Esc}{Esc}", 0, cycles);
    Span s;
    s.error = "unknown step " + step;
    return s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int cycles = 20000, runs = 3;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--cycles" && i + 1 < argc)
            cycles = std::atoi(argv[++i]);
        else if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            args.push_back(a);
    }
    if (args.size() != 2 || runs < 1) {
        std::fprintf(stderr, "usage: dosbox_bench [--cycles N] [--runs N] STEP DRIVE\n");
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(args[1], ec)) {
        std::fprintf(stderr, "dosbox_bench: no directory %s\n", args[1].c_str());
        return 2;
    }
    std::string missing = DosboxMissingTools();
    if (!missing.empty()) {
        std::fprintf(stderr, "dosbox_bench: not installed: %s\n", missing.c_str());
        return 1;
    }
    std::vector<double> dos, host;
    for (int n = 0; n < runs; ++n) {
        Span s;
        try {
            s = Step(args[0], args[1], cycles);
        } catch (const std::exception& e) {
            s.error = e.what();
        }
        if (!s.error.empty()) {
            std::fprintf(stderr, "dosbox_bench: %s: %s\n", args[0].c_str(), s.error.c_str());
            return 1;
        }
        dos.push_back(s.dos);
        host.push_back(s.host);
    }
    double sum = 0;
    for (double d : dos) sum += d;
    std::printf("%s dos %.3f host %.3f runs %d dosmean %.4f\n", args[0].c_str(), Median(dos),
                Median(host), runs, sum / runs);
    return 0;
}
