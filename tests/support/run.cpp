#include "support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string ReadAll(const std::string& path, bool* ok) {
    std::ifstream in(path, std::ios::binary);
    *ok = static_cast<bool>(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
    return n;
}

} // namespace

uint8_t TwScreen::Char(int row, int col) const {
    size_t o = static_cast<size_t>(row * 160 + col * 2);
    return o < cells.size() ? static_cast<uint8_t>(cells[o]) : 0;
}

uint8_t TwScreen::Attr(int row, int col) const {
    size_t o = static_cast<size_t>(row * 160 + col * 2 + 1);
    return o < cells.size() ? static_cast<uint8_t>(cells[o]) : 0;
}

std::string TwScreen::Text(int row, int col, int n) const {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(Char(row, col + i));
    return s;
}

bool ParseScreenDump(const std::string& text, TwScreen* screen, std::string* error) {
    std::istringstream in(text);
    std::string line;
    screen->rows.clear();
    for (int r = 0; r < 25; ++r) {
        if (!std::getline(in, line)) {
            *error = "screen dump ends after " + std::to_string(r) + " rows";
            return false;
        }
        if (CodePoints(line) != 80) {
            *error = "row " + std::to_string(r) + " has " + std::to_string(CodePoints(line)) +
                     " characters";
            return false;
        }
        screen->rows.push_back(line);
    }
    std::string shape;
    if (!std::getline(in, line) ||
        !(std::istringstream(line) >> shape >> screen->cursorRow >> screen->cursorCol >> shape) ||
        line.rfind("cursor ", 0) != 0 || (shape != "normal" && shape != "hidden")) {
        *error = "no cursor line in screen dump";
        return false;
    }
    screen->cursorHidden = shape == "hidden";
    if (!std::getline(in, line) || line.rfind("keys:", 0) != 0) {
        *error = "no keys line in screen dump";
        return false;
    }
    screen->keys = line.size() > 6 ? line.substr(6) : "";
    return true;
}

TwRun RunTw150(const std::vector<std::string>& args, const TwRunOptions& options) {
    TwRun run;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tw-run-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        run.err = "cannot make a temporary directory";
        return run;
    }
    std::string screenFile = tmpl + "/screen.txt", cellsFile = tmpl + "/cells.bin",
                consoleFile = tmpl + "/console.txt";

    std::vector<std::string> full = {TW_BUILD_DIR "/tw-150",
                                     "--screen",
                                     screenFile,
                                     "--cells",
                                     cellsFile,
                                     "--console",
                                     consoleFile};
    full.insert(full.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) {
        run.err = "cannot make pipes";
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        for (const std::string& e : options.env) putenv(const_cast<char*>(e.c_str()));
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    int fds[2] = {out[0], err[0]};
    std::string* sinks[2] = {&run.out, &run.err};
    char buf[4096];
    while (fds[0] >= 0 || fds[1] >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(p, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k] < 0 || !(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(fds[k], buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[k]);
                fds[k] = -1;
            } else {
                sinks[k]->append(buf, static_cast<size_t>(n));
            }
        }
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

    bool haveScreen = false, haveCells = false;
    std::string text = ReadAll(screenFile, &haveScreen);
    run.screen.cells = ReadAll(cellsFile, &haveCells);
    bool haveConsole = false;
    run.console = ReadAll(consoleFile, &haveConsole);
    std::string error;
    run.screen.valid = haveScreen && haveCells && run.screen.cells.size() == 4000 &&
                       ParseScreenDump(text, &run.screen, &error);
    if (haveScreen && !error.empty()) run.err += "[run.cpp: " + error + "]\n";
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);
    return run;
}

namespace {

// Where the last line of a text begins (its end cut off first).
size_t LastLineStart(const std::string& text) {
    size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
    size_t nl = end ? text.rfind('\n', end - 1) : std::string::npos;
    return nl == std::string::npos ? 0 : nl + 1;
}

} // namespace

std::string SummaryLine(const TwRun& run) {
    std::string line = run.err.substr(LastLineStart(run.err));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

std::string BeforeSummary(const TwRun& run) {
    return run.err.substr(0, LastLineStart(run.err));
}
