// The machine's command interpreter: one command line with its
// redirections, the search for the command, batch files, ECHO, REM and IF.
#include "platform/host/programs/shell.h"

#include "platform/dos.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/exec.h"
#include "platform/kit.h"

namespace host {
namespace {

// Nested interpreters and batch files stop here.
constexpr int MaxDepth = 16;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Characters that end the command word.
bool EndsCommand(char c) {
    return IsBlank(c) || c == '/' || c == ',' || c == ';' || c == '=' || c == '+';
}

// The base name of a path's last component, upper case: "C:\X\NUL.TXT" -> NUL.
std::string DeviceName(const std::string& path) {
    size_t start = path.find_last_of("\\:/");
    std::string base = path.substr(start == std::string::npos ? 0 : start + 1);
    return UpperAscii(base.substr(0, base.find('.')));
}

bool IsNullDevice(const std::string& path) {
    static const char* const devices[] = {"NUL",  "PRN",  "AUX",  "LPT1", "LPT2",
                                          "LPT3", "COM1", "COM2", "COM3", "COM4"};
    std::string name = DeviceName(path);
    for (const char* d : devices)
        if (name == d) return true;
    return false;
}

bool IsFile(const std::string& dosPath) {
    int16_t attr = Int21GetAttr(dosPath.c_str());
    return attr >= 0 && !(attr & (DosAttrDirectory | DosAttrVolume));
}

// The whole of a DOS file, read through the machine; false when it cannot
// be opened.
bool ReadDosFile(const std::string& dosPath, std::string* bytes) {
    int16_t h = Int21Open(dosPath.c_str(), DosOpenReadOnly | DosShareDenyNone);
    if (h < 0) return false;
    char buf[4096];
    for (;;) {
        int32_t n = Int21Read(h, buf, sizeof buf);
        if (n <= 0) break;
        bytes->append(buf, static_cast<size_t>(n));
    }
    Int21Close(h);
    return true;
}

// Opens the target of >FILE or >>FILE; a negative DOS error when it cannot.
int16_t OpenOutput(const std::string& dosPath, bool append) {
    if (append) {
        int16_t h = Int21Open(dosPath.c_str(), DosOpenWriteOnly);
        if (h >= 0) {
            Int21Seek(h, 0, 2);
            return h;
        }
    }
    return Int21Create(dosPath.c_str(), 0);
}

bool RunLine(const std::string& line, const ProgramIo& io, int depth);

void Echo(const std::string& args, const ProgramIo& io) {
    std::string text = args;
    if (!text.empty() && IsBlank(text[0])) text.erase(0, 1);
    if (text.empty()) text = "ECHO is on";
    WriteStdOut(io.out, text + "\r\n");
}

// IF [NOT] ERRORLEVEL n COMMAND and IF [NOT] EXIST FILE COMMAND: whether
// the condition holds, and in *command the command line behind it. False
// with an empty command for a condition the interpreter does not know.
bool IfCondition(const std::string& args, std::string* command) {
    std::vector<std::string> words = SplitArgs(args);
    size_t at = 0;
    bool negate = words.size() > at && UpperAscii(words[at]) == "NOT";
    if (negate) ++at;
    if (words.size() < at + 3) return false;
    std::string kind = UpperAscii(words[at]), operand = words[at + 1];
    bool holds;
    if (kind == "ERRORLEVEL") {
        int level = 0;
        for (char c : operand) {
            if (c < '0' || c > '9') return false;
            level = level * 10 + (c - '0');
            if (level > 255) return false;
        }
        holds = LastExitCode() >= level;
    } else if (kind == "EXIST") {
        holds = IsFile(operand);
    } else {
        return false;
    }
    // The command begins behind the operand, as typed.
    size_t pos = 0;
    for (size_t w = 0; w <= at + 1; ++w) {
        pos = args.find(words[w], pos) + words[w].size();
    }
    *command = args.substr(pos);
    return holds != negate;
}

// Replaces %0-%9 by the batch file's parameters and %% by %.
std::string Substitute(const std::string& line, const std::vector<std::string>& params) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '%' && i + 1 < line.size()) {
            char n = line[i + 1];
            if (n == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (n >= '0' && n <= '9') {
                size_t k = static_cast<size_t>(n - '0');
                if (k < params.size()) out += params[k];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// A batch file: each line a command line, with its parameters put in.
// Lines are not echoed; labels, ECHO OFF/ON and REM do nothing. Starting
// another batch file hands control over to it, as DOS does without CALL.
void RunBatch(const std::string& dosPath, const CommandLine& cl, const ProgramIo& io, int depth) {
    std::string text;
    if (!ReadDosFile(dosPath, &text)) return;
    size_t eof = text.find('\x1A');
    if (eof != std::string::npos) text.resize(eof);
    std::vector<std::string> params = SplitArgs(cl.args);
    params.insert(params.begin(), cl.command);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = Substitute(text.substr(pos, end - pos), params);
        pos = text.find_first_not_of("\r\n", end);
        if (pos == std::string::npos) pos = text.size();
        size_t first = line.find_first_not_of(" \t@");
        if (first == std::string::npos || line[first] == ':') continue;
        line.erase(0, first);
        std::string word = UpperAscii(line);
        if (word == "ECHO OFF" || word == "ECHO ON") continue;
        if (RunLine(line, io, depth)) return;
    }
}

// Runs one command line; true when it handed control to a batch file.
bool RunLine(const std::string& line, const ProgramIo& defaultIo, int depth) {
    if (depth > MaxDepth) return false;
    CommandLine cl = ParseCommandLine(line);
    ProgramIo io = defaultIo;
    int16_t opened = -1;
    if (!cl.in.empty()) {
        io.hasInput = true;
        io.input.clear();
        if (!IsNullDevice(cl.in) && DeviceName(cl.in) != "CON" && !ReadDosFile(cl.in, &io.input)) {
            ConsoleLine("File not found");
            return false;
        }
    }
    if (!cl.out.empty()) {
        if (IsNullDevice(cl.out)) {
            io.out = StdOut{StdOut::Null, -1};
        } else if (DeviceName(cl.out) == "CON") {
            io.out = StdOut{StdOut::Console, -1};
        } else {
            opened = OpenOutput(cl.out, cl.append);
            if (opened < 0) {
                ConsoleLine("File creation error");
                return false;
            }
            io.out = StdOut{StdOut::File, opened};
        }
    }
    bool handedOver = false;
    std::string word = UpperAscii(cl.command);
    if (word.empty() || word == "REM") {
        // nothing to run
    } else if (word == "ECHO") {
        Echo(cl.args, io);
    } else if (word == "IF") {
        std::string command;
        if (IfCondition(cl.args, &command)) {
            handedOver = RunLine(command, io, depth);
        } else if (command.empty() && !SplitArgs(cl.args).empty()) {
            ConsoleLine("Syntax error");
        }
    } else {
        std::string path = FindCommand(cl.command);
        if (path.empty()) {
            ConsoleLine("Bad command or file name");
        } else if (UpperAscii(path.substr(path.size() - 4)) == ".BAT") {
            RunBatch(path, cl, io, depth + 1);
            handedOver = true;
        } else {
            RunResult r = RunProgramFile(path, cl.args, io, depth + 1);
            LogChild(path, cl.args, r == RunResult::Ran, LastExitCode());
            if (r == RunResult::Failed && LastExecError() == 8)
                ConsoleLine("Program too big to fit in memory");
            else if (r != RunResult::Ran)
                ConsoleLine("Bad command or file name");
        }
    }
    if (opened >= 0) Int21Close(opened);
    return handedOver;
}

} // namespace

CommandLine ParseCommandLine(const std::string& line) {
    CommandLine cl;
    std::string rest;
    for (size_t i = 0; i < line.size();) {
        char c = line[i];
        if (c != '>' && c != '<') {
            rest += c;
            ++i;
            continue;
        }
        bool append = c == '>' && i + 1 < line.size() && line[i + 1] == '>';
        i += append ? 2 : 1;
        while (i < line.size() && IsBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !IsBlank(line[i]) && line[i] != '>' && line[i] != '<') ++i;
        if (c == '>') {
            cl.out = line.substr(start, i - start);
            cl.append = append;
        } else {
            cl.in = line.substr(start, i - start);
        }
    }
    size_t start = rest.find_first_not_of(" \t");
    if (start == std::string::npos) return cl;
    size_t end = start;
    while (end < rest.size() && !EndsCommand(rest[end])) ++end;
    cl.command = rest.substr(start, end - start);
    cl.args = rest.substr(end);
    return cl;
}

std::string FindCommand(const std::string& command) {
    size_t cut = command.find_last_of("\\:");
    bool hasPath = cut != std::string::npos;
    std::string base = command.substr(hasPath ? cut + 1 : 0);
    if (base.empty()) return "";
    static const char* const kinds[] = {".COM", ".EXE", ".BAT"};
    std::vector<std::string> names;
    size_t dot = base.find('.');
    if (dot != std::string::npos) {
        std::string ext = UpperAscii(base.substr(dot));
        for (const char* k : kinds)
            if (ext == k) names.push_back(command);
        if (names.empty()) return "";
    } else {
        for (const char* k : kinds) names.push_back(command + k);
    }
    std::vector<std::string> dirs{""};
    if (!hasPath) {
        PString path;
        if (DosGetEnv("PATH", path)) {
            std::string list(path.text, path.len);
            for (size_t pos = 0; pos <= list.size();) {
                size_t semi = list.find(';', pos);
                if (semi == std::string::npos) semi = list.size();
                std::string dir = list.substr(pos, semi - pos);
                pos = semi + 1;
                if (dir.empty()) continue;
                char last = dir.back();
                dirs.push_back(last == '\\' || last == ':' ? dir : dir + "\\");
            }
        }
    }
    for (const std::string& dir : dirs)
        for (const std::string& name : names)
            if (IsFile(dir + name)) return dir + name;
    return "";
}

void RunInterpreter(const std::string& tail, const ProgramIo& io, int depth) {
    // Switches come first; /c takes the rest of the tail as its command line.
    size_t i = 0;
    for (;;) {
        while (i < tail.size() && IsBlank(tail[i])) ++i;
        if (i + 1 >= tail.size() || tail[i] != '/') return;
        if (UpperAscii(tail[i + 1]) == 'C') break;
        while (i < tail.size() && !IsBlank(tail[i])) ++i;
    }
    RunLine(tail.substr(i + 2), io, depth);
}

} // namespace host
