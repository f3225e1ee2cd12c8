// What the harnesses share: a fresh virtual DOS machine for each input, with
// drive C: in a host directory of the process's own (in memory where
// /dev/shm is), and the installer run on it as tw-150 runs it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace twfuzz {

// A fresh colour machine: C: is the emptied drive directory, C:\ the current
// directory and C:\TW-150.EXE the program's own file; no DOS engine, so a
// DOS program is a bad command.
void FreshMachine();
// The host directory behind C:.
const std::string& DriveDir();
// Writes a host file below C:\ ("DL/TW.EXE"), making the directories on the
// way.
void PutFile(const std::string& rel, const void* data, size_t size);
void PutFile(const std::string& rel, const std::string& bytes);

// A valid release image of 19 small files, built once with mkrelease's own
// image code.
const std::vector<uint8_t>& SampleImage();

// Runs the installer headless with a key script, as tw-150 --keys does: the
// exit code, or -1 when the keys were used up while it waited for a key.
int RunInstaller(const std::string& keys);

// The keys of a fresh installation into the start directory: any key on the
// title page, the agreement, Esc past the archive test, F10 on the
// directory page.
constexpr const char* FreshKeys = " AGREE{Enter}{Esc}{F10}";

} // namespace twfuzz
