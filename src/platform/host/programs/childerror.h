// The machine error that a child program ends a run with.
#pragma once
#include <stdexcept>

namespace host {

// Ends the run as a machine error (exit code 2): a DOS child that cannot be
// started faithfully (an environment string or a host path that DOS or
// DOSBox cannot hold, two host names for one DOS name, a link out of a
// drive without the sandbox), or a program that wrote past a drive's room
// or filled a place of the run's own.
struct DosChildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace host
