// tw-150 in a real terminal: a detached tmux session "tw" on a server of
// the test's own, driven and read as a user at the terminal would.
#pragma once
#include <string>

namespace twtest {

class TmuxServer {
  public:
    // Whether tmux can be run at all.
    static bool Available();
    // The server's socket is named after prefix and this process.
    explicit TmuxServer(const std::string& prefix);
    ~TmuxServer() { Kill(); }

    // Runs a tmux command on this server; its exit code.
    int operator()(const std::string& args) const;
    // Starts the session "tw" of 80 x 25 (or the size given) running a
    // shell command line.
    int Start(const std::string& command, int width = 80, int height = 25) const;
    // The text of the session's pane ("" when it cannot be captured); with
    // colours, with the escape sequences of its colours and attributes; with
    // history, the lines scrolled off its top too.
    std::string Pane(bool colours = false, bool history = false) const;
    // A tmux format of the session's pane ("#{alternate_on}"), expanded.
    std::string Format(const std::string& format) const;
    // Polls the pane for up to twenty seconds; whether the text appeared.
    bool WaitFor(const std::string& text) const;
    // Ends the server and its sessions.
    void Kill() const;

  private:
    int Run(const std::string& args, std::string* output) const;
    std::string socket;
};

// The first line of a file that a command line writes when it is done,
// waited for up to twenty seconds ("" when it never came).
std::string FirstLineWhenWritten(const std::string& path);

} // namespace twtest
