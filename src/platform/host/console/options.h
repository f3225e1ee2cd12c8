// The runner's options: one table holds each option with its name, its
// argument, its help line and what it sets; --help is made from it, and the
// manual page's option list is checked against it.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/console/optionvalues.h"
#include "platform/host/console/unattended.h"

namespace host {

struct Options {
    enum class Action { Run, Help, Version, ListBackup };
    Action action = Action::Run;
    std::vector<std::pair<char, std::string>> drives;
    std::string start = "C:\\";
    bool startGiven = false;
    bool programGiven = false;
    std::string program;
    std::vector<std::pair<std::string, std::string>> env;
    bool mono = false;
    std::vector<std::pair<char, uint64_t>> free;
    std::vector<std::pair<char, uint32_t>> cluster;
    std::vector<char> readOnly, noDisk;
    std::vector<std::pair<char, uint32_t>> rootEntries;
    uint32_t memory = 0; // 0: the machine's default
    bool dosboxGiven = false;
    std::string dosbox;
    int dosTimeLimit = 0; // 0: the machine's default
    bool testHostPrograms = false;
    bool headless = false;
    bool keysGiven = false;
    bool unattended = false; // --agree, --install-dir, --no-test or --install-anyway
    Answers answers;
    std::string keys, ahead;
    std::string screenFile, cellsFile, attrsFile, pictureFile, pictureWhen, consoleFile;
    std::string logFile;
    std::string tail;
    // A release image named as a plain argument: the running program, its
    // directory the start directory (and drive C: without --drive).
    std::string image;
    std::string backup; // --list-backup: a directory or an archive
    bool demo = false;  // --demo: the demo release, copied into demoDir
    std::string demoDir;
};

// The options of the command line. Throws UsageError.
Options ParseOptions(int argc, char** argv);

// The text of --help, made from the table.
std::string UsageText();

} // namespace host
