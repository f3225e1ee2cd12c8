// What tw-150 says about a run once it is over: the stop message, the host
// file behind a release that could not be opened, how to run Tarnwick on
// Linux, and the parts of the summary line.
#pragma once
#include <string>

namespace host {

// When the program stopped at start-up over its own file, which host file
// that was and the options that name another; "" otherwise.
std::string ProgramFileHint(const std::string& program, const std::string& hostPath);

// The message the installer stopped with, from its console output.
std::string StopMessage(const std::string& console);

// After an installation in the terminal: the DOSBox command that runs
// Tarnwick from the installation directory; "" without one.
std::string RunOnLinuxNote(const std::string& dosbox);

// "C:\TW = /tmp/drive/TW": a DOS directory and its host directory.
std::string BothPaths(const std::string& dos);

// The files the run wrote through the DOS services that are there at the
// end, counted by host directory, most first ("20 in /d/TW, 1 in /d/DL");
// "none" without any.
std::string FilesWrittenText();

} // namespace host
