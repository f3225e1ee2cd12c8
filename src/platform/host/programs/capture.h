// What a DOS child in DOSBox leaves on the run's own drive: its standard
// output, caught in a file, and the starter's word on how it ended.
#pragma once
#include <string>

#include "platform/host/programs/programio.h"

namespace host {

// How the starter said the child ended: Ran with its exit code (RC n),
// Failed with the DOS error of the EXEC (ERR n), None when it said nothing.
struct StarterWord {
    enum Kind { None, Ran, Failed } kind = None;
    int code = 0;
};
StarterWord ReadStarterWord(const std::string& path);

// Delivers the caught output in the file at path: on the console only the
// last screenful (what a screen can still show of it), into a file all of
// it, in parts, until the deadline (a CLOCK_MONOTONIC time in seconds).
// False when the deadline came first.
bool DeliverOutput(const std::string& path, const StdOut& out, double deadline);

// The monotonic clock in seconds.
double MonotonicNow();

} // namespace host
