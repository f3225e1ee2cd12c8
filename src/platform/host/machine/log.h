// Inside the virtual machine's file services: the lines of the log
// (SetLog) of what the parts above names and paths (names.h) do:
// directories, attributes, files, programs started.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

namespace host::dosfs {

bool Logging();
void LogLine(const std::string& line);

// What a DOS name stands for, taken before the operation changes it: the
// full DOS path and the host path (of the entry, or where it would be
// made). on is false, and nothing is looked up, while no log is kept.
struct LogTarget {
    bool on = false;
    std::string dos, host;
};
LogTarget LogTargetOf(const char* dosName);
// " failed: DOS error N (what)" for a negated DOS error, "" otherwise.
std::string LogResult(int32_t result);
// "WHAT DOSPATH MORE[ failed: ...] = HOSTPATH".
void LogOp(const LogTarget& t, const std::string& what, int32_t result,
           const std::string& more = "");
// Keeps the log in file from now on (nullptr: none); SetLog first gives
// the writes still gathered on open handles their lines.
void StartLog(std::FILE* file);
// While on (the writes gathered when a log ends are given their lines), a
// line that cannot be written does not throw LogWriteFailure.
void FlushingLog(bool on);

} // namespace host::dosfs
