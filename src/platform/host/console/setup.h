// Laying out the machine as tw-150's options say: the output files checked,
// the drives mapped, the start directory and the running program.
#pragma once
#include <string>

#include "platform/host/console/options.h"

namespace host {

// Each output file the options name can be written; throws UsageError
// naming the first that cannot, and why.
void CheckOutputFiles(const Options& o);

// Resets the machine and lays it out as the options say (a release image
// named as an argument included); returns the DOS path of the running
// program. Throws UsageError.
std::string SetUpMachine(const Options& o);

} // namespace host
