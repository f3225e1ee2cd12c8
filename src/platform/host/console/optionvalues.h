// What the options' values must be: counts, drive assignments, the key
// file, the directories and programs they name; and the usage error that
// says what is wrong with one.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

namespace host {

// A usage error: the message, for "tw-150: MESSAGE" on standard error.
struct UsageError {
    std::string message;
};

// "C=REST": the drive letter and REST.
std::pair<char, std::string> DriveAssignment(const std::string& option, const std::string& v);

// A plain decimal count of at most digits digits; false for anything else
// (a sign, a blank, nothing).
bool PlainCount(const std::string& s, size_t digits, uint64_t* n);

// The text of a key file: a file or a pipe, read to its end.
std::string ReadFileText(const std::string& path);

// A directory that --drive maps must be one; the reason otherwise.
void CheckDriveDirectory(const std::string& option, const std::string& dir);

// The DOSBox that --dosbox names must be a program: a path to an executable
// file, or a name found as one on PATH.
void CheckDosbox(const std::string& program);

// A drive letter alone, upper-cased.
char DriveLetter(const char* option, const std::string& v);

// A host path where a DOS path belongs: the options that would say it.
void RefuseHostPath(const std::string& v);

} // namespace host
