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

// Removes the directory tree at path with system calls only, so that a
// signal handler may call it: one directory at a time, deepest first,
// holding two descriptors whatever the depth, and never through a link. It
// ends at any depth and gives up on what cannot be removed (at most a
// million rounds, each of which removes a directory).
void RemoveTree(const char* path);

} // namespace host
