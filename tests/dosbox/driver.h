// Runs a DOS command in DOSBox 0.74 under a private Xvfb server and types a
// key script into it through the X server, one key each time the program
// waits for one. READY.COM, resident in DOSBox, says when that is: it
// writes a record of the screen and the BIOS data area on every wait.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A host directory mounted as a DOS drive, its room limited with
// mount -freesize (in MB) when freeMegabytes is above 0.
struct DosboxMount {
    char letter;
    std::string directory;
    int freeMegabytes = 0;
};

struct DosboxOptions {
    std::vector<DosboxMount> drives; // C: and any others but D:, the driver's own
    std::string startDirectory;      // "C:\DL": the current directory for the command
    std::string command;             // the command line, e.g. "TW-150.EXE" or "TW-150.EXE x"
    std::string keys;                // a key script in tw-150's notation
    bool mono = false;               // a Hercules card (monochrome, mode 7) instead of an SVGA one
    // Files put into D:\BIN, which is on the PATH: DOS name, host file.
    std::vector<std::pair<std::string, std::string>> bin;
    int timeoutSeconds = 120;
    int cycles = 30000;  // DOSBox's fixed cycle count: instructions per emulated millisecond
    bool timing = false; // a K record after every key a program got (see DosboxEvent)
};

// A record of READY.COM, for timing: its kind (W, P a wait; K a key got, in
// timing runs; F the final snapshot), the emulated time by the BIOS timer
// ticks in it, and when the driver saw it.
struct DosboxEvent {
    char kind;
    double dosSeconds;  // BIOS ticks (0040:006C) / 18.2065: time inside the machine
    double hostSeconds; // when DOSBox wrote the record, by the host clock
};

struct DosboxResult {
    bool finished = false;      // the command ended and its final snapshot was taken
    std::string error;          // what went wrong when it did not
    int exitCode = -1;          // ERRORLEVEL after the command
    bool keysExhausted = false; // the command waited for a key after the script ran out
    std::string cells;          // the 4,000 bytes of the text screen at its end
    int cursorRow = -1, cursorCol = -1;
    bool cursorHidden = false;
    std::vector<uint16_t> ring;           // the keys left in the BIOS keyboard ring
    std::string calls;                    // D:\CALLS.TXT, written by the CALLREC stand-ins
    std::string keysRead;                 // D:\KEYS.BIN, written by KEYECHO
    std::string freeSpace;                // D:\FREE.BIN, written by DOSFREE
    std::vector<std::string> waitScreens; // the screen each time the command waited
    size_t keysLeft = 0;                  // keys of the script never typed
    int waits = 0;                        // how many times the command waited for a key
    double seconds = 0;                   // the whole run, DOSBox and Xvfb included
    std::vector<DosboxEvent> events;      // every record, in order
};

// Empty when dosbox, Xvfb and xdotool can all be found; else what is missing.
std::string DosboxMissingTools();

// Runs options.command in DOSBox from options.startDirectory: a cleared
// screen first, the command, its ERRORLEVEL, the final snapshot; then the
// interpreter's prompt, where the keys the command queued are typed in and
// run, and "exit" ends DOSBox.
DosboxResult RunInDosbox(const DosboxOptions& options);

// The xdotool key name of a BIOS key word (US layout), or "" when there is
// none.
std::string XdotoolKey(uint16_t word);
