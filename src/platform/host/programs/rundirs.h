// The host directories that a run makes for itself in the temporary
// directory, named PREFIX-PID-XXXXXX after the process that made them, and
// the ones that dead runs left behind.
#pragma once
#include <string>
#include <vector>

namespace host {

// TMPDIR, or /tmp when it is not set or empty.
std::string TemporaryDirectory();

// The directories PREFIX-PID-XXXXXX in tmp of this user whose process is
// gone, and those of earlier builds (PREFIX-XXXXXX) once they are a day old.
std::vector<std::string> StaleRunDirectories(const std::string& tmp, const std::string& prefix);

} // namespace host
