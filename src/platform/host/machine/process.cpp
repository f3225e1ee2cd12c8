// The process of the virtual machine: command tail, environment, program
// path, exit and the header buffer.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/entry.h"
#include "platform/host/machine/attrs.h"
#include "platform/host/machine/consolecopy.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/drives.h"
#include "platform/host/machine/files.h"
#include "platform/host/machine/log.h"
#include "platform/host/machine/machine.h"
#include "platform/host/machine/names.h"
#include "platform/host/machine/search.h"
#include "platform/kit.h"

namespace host {
namespace {

// Holds what a DOS program can ask about itself in one global record, next to a bounds-checked
// byte buffer. The host fills the record through SetCommandTail, SetProgramPath and SetEnv, and
// the program reads it back as length-prefixed strings. ResetProcess replaces the whole record, so
// those setters belong after it. One note travels the other way: NoRecordInImage leaves a flag
// that stays until TakeNoRecordNote collects it.
struct Process {
    std::string tail;
    std::string programPath;
    std::vector<std::pair<std::string, std::string>> env; // in the order set
    bool noRecord = false;                                // NoRecordInImage was called
};
Process process;
uint8_t farBuffer[FarBufferSize];

// The length must fit one byte, so a 300-character string arrives as its first 255; no terminating
// zero is written.
void ToPString(const std::string& s, PString& out) {
    out.len = static_cast<uint8_t>(s.size() > 255 ? 255 : s.size());
    s.copy(out.text, out.len);
}

} // namespace

// The machine's drives and files as a whole: each part forgets what it
// keeps, from the handles and searches down to the drive table.
void ResetDrives() {
    DosReleaseDirectory();
    dosfs::ResetHandles();
    dosfs::ResetSearches();
    dosfs::ResetAttrs();
    dosfs::ForgetListings();
    dosfs::ResetDriveTable();
}

// Writes still gathered on open handles get their line in the log that
// ends.
void SetLog(std::FILE* file) {
    dosfs::FlushingLog(true);
    dosfs::FlushWriteLog();
    dosfs::FlushingLog(false);
    dosfs::StartLog(file);
}

void ResetProcess() {
    process = Process{};
    dosfs::ResetConsoleCopy();
    // Has to follow the fresh Process above, which empties the environment. The names are in upper
    // case because look-ups compare against upper case keys.
    process.env = {{"COMSPEC", "Z:\\COMMAND.COM"}, {"PATH", "Z:\\"}};
    for (uint8_t& b : farBuffer) b = 0;
}

void SetCommandTail(const std::string& tail) {
    process.tail = tail.substr(0, 126);
}

// Reading clears the note, so a second call returns false until NoRecordInImage runs again.
bool TakeNoRecordNote() {
    bool said = process.noRecord;
    process.noRecord = false;
    return said;
}

void SetProgramPath(const std::string& dosPath) {
    process.programPath = dosPath;
}

void SetEnv(const std::string& name, const std::string& value) {
    std::string key = UpperAscii(name);
    for (auto& [n, v] : process.env)
        if (n == key) {
            // A variable set again keeps its place in the order, and an empty value stays as an
            // entry instead of removing it.
            v = value;
            return;
        }
    process.env.emplace_back(key, value);
}

// An unset variable and an empty one both return ""; only present tells them apart, and it may be
// null.
std::string GetEnv(const std::string& name, bool* present) {
    std::string key = UpperAscii(name);
    for (const auto& [n, v] : process.env)
        if (n == key) {
            if (present) *present = true;
            return v;
        }
    if (present) *present = false;
    return "";
}

std::vector<std::string> EnvironmentStrings() {
    std::vector<std::string> out;
    for (const auto& [n, v] : process.env) out.push_back(n + "=" + v);
    return out;
}

void ResetDevices(bool mono) {
    ResetDrives();
    ResetBios(mono);
    ResetProcess();
}

} // namespace host

using host::process;

void DosCommandTail(PString& out) {
    host::ToPString(process.tail, out);
}

// The name is compared as given, so it must be in upper case. An empty variable returns true with
// length 0.
bool DosGetEnv(const char* name, PString& out) {
    for (const auto& [n, v] : process.env)
        if (n == name) {
            host::ToPString(v, out);
            return true;
        }
    out.len = 0;
    return false;
}

void NoRecordInImage() {
    process.noRecord = true;
}

bool DosProgramPath(PString& out) {
    host::ToPString(process.programPath, out);
    return out.len != 0;
}

void Int21Exit(uint8_t code) {
    host::NoteBusy();
    DropBreakKeys(); // as the DOS build does before DOS's own break handling is back
    // Control never returns to the caller: the exception unwinds the stack up to whoever catches
    // MachineExit.
    throw host::MachineExit{code};
}

uint8_t FarBufferGet(uint16_t index) {
    return index < FarBufferSize ? host::farBuffer[index] : 0;
}

uint32_t FarBufferGetLong(uint16_t index) {
    uint32_t v = 0;
    // Runs from the highest byte down, so the lowest index ends up least significant: bytes 78h
    // 56h 34h 12h give 12345678h.
    for (uint8_t n = 4; n-- > 0;) v = v << 8 | FarBufferGet(static_cast<uint16_t>(index + n));
    return v;
}

void FarBufferCopy(uint16_t index, void* out, uint16_t count) {
    uint8_t* o = static_cast<uint8_t*>(out);
    // Going through FarBufferGet fills whatever lies past the buffer's end with zeros, so out
    // always receives count bytes.
    for (uint16_t n = 0; n < count; ++n) o[n] = FarBufferGet(static_cast<uint16_t>(index + n));
}

void FarBufferSet(uint16_t index, uint8_t value) {
    if (index < FarBufferSize) host::farBuffer[index] = value;
}

int32_t FarBufferRead(int16_t handle, uint16_t index, uint16_t count) {
    // The sum is computed as int and cannot wrap at 64K. A range that does not fit is refused
    // whole, before anything is read.
    if (index + count > FarBufferSize) return -DosErrInvalidAccess;
    return Int21Read(handle, host::farBuffer + index, count);
}
