// What whole runs of tw-150 start from: a release of 19 small files made
// into an installer with the build's mkrelease, a release archive zipped
// with Debian's zip and signed with the build's signzip, programs that the
// machine runs on the host, and DOS attributes of host files.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace twrel {

// Pins the time zone of this process, and so of the programs it starts, to
// UTC: the machine shows DOS dates as host times in local time.
void PinTimeZone();

// The 19 release files in entry order: name and contents (small, each its
// own, one of them empty).
const std::vector<std::pair<std::string, std::string>>& ReleaseFiles();

// Writes the release files into releaseDir and builds the installer image
// with mkrelease. "" when it worked, otherwise what went wrong.
std::string BuildRelease(const std::string& releaseDir, const std::string& image);

// Zips a few small files into a new archive at path and signs it. "" when
// it worked, otherwise what went wrong.
std::string MakeSignedArchive(const std::string& path);

// Adds 1 to the byte at offset (from the end when negative).
void ChangeByte(const std::string& path, long offset);

// A file that the machine runs on the host: a shell script, executable.
// Programs started by the machine get only the DOS environment (PATH is a
// DOS path), so a script uses shell built-ins or absolute paths.
void WriteProgram(const std::string& path, const std::string& script);

// The DOS attribute bits kept in the host file's user.DOSATTRIB, -1 when it
// has none. SetDosAttrib writes them; false when the file system refuses.
int DosAttrib(const std::string& path);
bool SetDosAttrib(const std::string& path, uint8_t bits);

} // namespace twrel
