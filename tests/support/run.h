// Runs the built tw-150 in a subprocess, as a user would, and reads back
// what it left: exit code, standard output and error, the final screen.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The final screen of a run, from tw-150's --screen and --cells dumps.
struct TwScreen {
    bool valid = false;            // both dumps were written and read
    std::vector<std::string> rows; // 25 rows of 80 characters, UTF-8
    int cursorRow = -1, cursorCol = -1;
    bool cursorHidden = false;
    std::string keys;  // the keys waiting in the ring, in script notation
    std::string cells; // the 4,000 bytes of the video buffer

    // One cell from the video buffer: its code page 437 character and its
    // attribute.
    uint8_t Char(int row, int col) const;
    uint8_t Attr(int row, int col) const;
    // n characters from (row, col) on, code page 437 bytes as the installer
    // wrote them (a run past column 79 goes on in the next row).
    std::string Text(int row, int col, int n) const;
};

struct TwRun {
    int exitCode = -1; // the process's exit code; 128 + signal when killed
    bool timedOut = false;
    std::string out, err;
    std::string console; // the program's console output, from --console
    TwScreen screen;
};

struct TwRunOptions {
    std::string cwd;              // host working directory ("" = the test's own)
    int timeoutSeconds = 60;      // then the run is killed and timedOut set
    std::vector<std::string> env; // "NAME=VALUE": host environment variables set for the run
};

// Runs TW_BUILD_DIR/tw-150 with --screen, --cells and --console into files
// of its own, then args (which should not hold those three). Standard input is /dev/null.
TwRun RunTw150(const std::vector<std::string>& args, const TwRunOptions& options = {});

// A headless run ends its standard error with one summary line: that line
// (without its line end), and what stands before it.
std::string SummaryLine(const TwRun& run);
std::string BeforeSummary(const TwRun& run);

// Parses the text of a --screen dump. False with a reason in *error when it
// is not 25 lines of 80 characters, a cursor line and a keys line.
bool ParseScreenDump(const std::string& text, TwScreen* screen, std::string* error);
