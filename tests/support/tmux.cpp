#include "support/tmux.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/files.h"

namespace twtest {

namespace {

// Twenty seconds in steps of 50 ms.
constexpr int Polls = 400;
void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace

bool TmuxServer::Available() {
    return Shell("command -v tmux") == 0;
}

TmuxServer::TmuxServer(const std::string& prefix)
    : socket(prefix + "-" + std::to_string(getpid())) {}

int TmuxServer::Run(const std::string& args, std::string* output) const {
    return Shell("tmux -L " + socket + " -f /dev/null " + args, output);
}

int TmuxServer::operator()(const std::string& args) const {
    return Run(args, nullptr);
}

// A server that is still going away after kill-server can refuse the new
// session once; it is tried again a few times.
int TmuxServer::Start(const std::string& command, int width, int height) const {
    int rc = 1;
    for (int attempt = 0; attempt < 5 && rc != 0; ++attempt) {
        if (attempt > 0) Pause();
        rc = (*this)("new-session -d -s tw -x " + std::to_string(width) + " -y " +
                     std::to_string(height) + " " + Quote(command));
    }
    return rc;
}

std::string TmuxServer::Pane(bool colours, bool history) const {
    std::string text;
    std::string args = std::string("capture-pane -p") + (colours ? " -e" : "") +
                       (history ? " -S -" : "") + " -t tw";
    return Run(args, &text) == 0 ? text : "";
}

std::string TmuxServer::Format(const std::string& format) const {
    std::string text;
    Run("display-message -p -t tw " + Quote(format), &text);
    return text.substr(0, text.find('\n'));
}

bool TmuxServer::WaitFor(const std::string& text) const {
    for (int i = 0; i < Polls; ++i, Pause())
        if (Pane().find(text) != std::string::npos) return true;
    return false;
}

// kill-server returns before the server has gone; a new session started
// at once can reach the dying server and fail. So wait until no server
// answers on the socket.
void TmuxServer::Kill() const {
    (*this)("kill-server");
    for (int i = 0; i < Polls && (*this)("list-sessions > /dev/null 2>&1") == 0; ++i) Pause();
}

std::string FirstLineWhenWritten(const std::string& path) {
    for (int i = 0; i < Polls && !std::filesystem::exists(path); ++i) Pause();
    std::string text = ReadFile(path);
    return text.substr(0, text.find('\n'));
}

} // namespace twtest
