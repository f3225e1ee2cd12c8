// The log of what the machine did on the mapped drives (tw-150 --log): one
// line per file operation through the DOS services and per program started,
// each with the DOS path and the host path behind it.
#include "platform/host/machine/log.h"

#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/machine/names.h"

namespace host::dosfs {
namespace {

std::FILE* logFile = nullptr;
bool logFailed = false;
bool logFlushing = false; // the log ends: a failed line does not throw
std::string logReason;

const char* ErrorName(int e) {
    switch (e) {
    case DosErrFileNotFound: return "file not found";
    case DosErrPathNotFound: return "path not found";
    case DosErrTooManyOpen: return "too many open files";
    case DosErrAccessDenied: return "access denied";
    case DosErrInvalidHandle: return "invalid handle";
    case 11: return "invalid format";
    case DosErrInvalidAccess: return "invalid access";
    case DosErrInvalidDrive: return "invalid drive";
    case DosErrNotSameDevice: return "not the same device";
    default: return "error";
    }
}

} // namespace

bool Logging() {
    return logFile != nullptr;
}

void LogLine(const std::string& line) {
    if (!logFile || logFailed) return;
    // A closed pipe fails the write with EPIPE, not with SIGPIPE, which
    // would end the run without a word.
    sigset_t pipe, was;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &was);
    errno = 0;
    bool ok = std::fputs((line + "\n").c_str(), logFile) >= 0 && std::fflush(logFile) == 0;
    int error = errno;
    if (!ok && error == EPIPE) {
        timespec now = {0, 0};
        sigtimedwait(&pipe, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    if (ok) return;
    logFailed = true;
    logReason = error ? std::strerror(error) : "a write failed";
    if (!logFlushing) throw LogWriteFailure{};
}

LogTarget LogTargetOf(const char* dosName) {
    LogTarget t;
    if (!logFile) return t;
    t.on = true;
    Resolved r;
    if (Resolve(dosName, r) != 0) {
        // A path that does not resolve is logged as the caller spelt it, with host left empty.
        t.dos = dosName;
        return t;
    }
    // Drives count from 0 = A, so 2 gives "C:\"; the root has no parts and ends there.
    t.dos.assign(1, static_cast<char>('A' + r.drive));
    t.dos += ":\\";
    for (size_t i = 0; i < r.parts.size(); ++i) {
        if (i) t.dos += '\\';
        t.dos += DosNameText(r.parts[i]);
    }
    if (r.exists)
        t.host = r.entry.path;
    else if (!r.wild && !r.IsRoot())
        t.host = r.hostDir + "/" + DosNameText(r.parts.back());
    return t;
}

std::string LogResult(int32_t result) {
    if (result >= 0) return "";
    // A result of -11 becomes " failed: DOS error 11 (invalid format)".
    int e = static_cast<int>(-result);
    return " failed: DOS error " + std::to_string(e) + " (" + ErrorName(e) + ")";
}

void LogOp(const LogTarget& t, const std::string& what, int32_t result, const std::string& more) {
    if (!t.on) return;
    LogLine(what + " " + t.dos + more + LogResult(result) + " = " +
            (t.host.empty() ? std::string("(no host path)") : t.host));
}

void FlushingLog(bool on) {
    logFlushing = on;
}

void StartLog(std::FILE* file) {
    logFile = file;
    // A failure of the log that ends stays told.
    if (file) {
        logFailed = false;
        logReason.clear();
    }
}

} // namespace host::dosfs

namespace host {

bool LogWriteFailed() {
    return dosfs::logFailed;
}

std::string LogWriteReason() {
    return dosfs::logReason;
}

void LogChild(const std::string& dosPath, const std::string& tail, bool started, int exitCode) {
    if (!dosfs::Logging()) return;
    dosfs::LogTarget t = dosfs::LogTargetOf(dosPath.c_str());
    dosfs::LogOp(t, "run", 0,
                 " tail \"" + tail + "\" " +
                     (started ? "exit " + std::to_string(exitCode) : std::string("not started")));
}

void LogLeftOut(const std::string& what, const std::string& dosPath, const std::string& why) {
    if (!dosfs::Logging()) return;
    dosfs::LogOp(dosfs::LogTargetOf(dosPath.c_str()), what, 0, " (" + why + ")");
}

} // namespace host
