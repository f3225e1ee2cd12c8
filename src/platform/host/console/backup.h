// The backup an upgrade leaves, OLD-CFG.ZIP: what it holds, listed with the
// ZIP library the machine's archiver writes it with.
#pragma once
#include <string>

namespace host {

// The listing of OLD-CFG.ZIP in the host directory dir (its name matched
// in any case), or of the ZIP file that path names: one line per entry
// with its size, date and time, and name, under a line that names the
// archive. False with a reason in *error when there is no such archive or
// it cannot be read.
bool ListBackup(const std::string& path, std::string* listing, std::string* error);

} // namespace host
