// The sandbox DOSBox runs in (bubblewrap), whether it works here, and what
// a mapped drive must not hold for DOSBox to see what the machine sees.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/programs/dosconfig.h"

namespace host {

// The sandbox: a bubblewrap binary (a path, or a name looked up on PATH;
// "bwrap" by default, and again after ResetDosEngine), "" for none. Without
// one that works, DOSBox runs unconfined but in its secure mode, and a DOS
// child is refused while a mapped drive holds a symbolic link that leads
// out of it.
void SetDosSandbox(const std::string& program);
// Whether DOS children run in the sandbox (it is tried once, on the first
// child, and the answer kept until the sandbox is set again).
bool DosSandboxWorks();
// The bubblewrap binary that works, "" when none does.
std::string DosSandboxBinary();
// The note, once, that DOS children ran without the sandbox and why; ""
// when there is none to give (or it was taken already).
std::string TakeDosSandboxNotice();

// The host's top-level links and directories that lead to /usr's files
// (/bin, /sbin, /lib ...), as the sandbox shows them.
std::vector<RootEntry> HostRootEntries();

// What a mapped drive holds that DOSBox would not see as the machine does:
// two host names in one directory that are one DOS name, and, when DOSBox
// runs without the sandbox (links true), a symbolic link that leads out of
// the drive. "" when there is none, else the first.
std::string DriveProblem(char letter, const std::string& root, bool links);

} // namespace host
