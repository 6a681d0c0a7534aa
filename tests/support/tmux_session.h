// Runs a program in a private tmux server at a fixed size, types keys and
// reads the screen back, for the real-terminal tests.
#pragma once

#include <string>

class tmux_session {
public:
    // Starts `command` (a shell command line) in `dir`, in a detached
    // session of width x height with the status line off, escape-time 0 and
    // LANG and LC_ALL set to C.UTF-8. The command's exit status is written
    // to a file, so that exit_status() never depends on tmux.
    tmux_session(const std::string& command, const std::string& dir, const std::string& term = "tmux-256color",
                 int width = 80, int height = 25);
    ~tmux_session();  // kills the private server
    tmux_session(const tmux_session&) = delete;
    tmux_session& operator=(const tmux_session&) = delete;

    bool started() const { return started_; }

    // Key names as tmux send-keys takes them: "Enter", "Escape", "F1",
    // "Up", "Down", "Tab", "BTab", "C-c".
    void send_keys(const std::string& key_names);
    // Literal text (send-keys -l).
    void send_text(const std::string& text);
    // Raw bytes given as hex pairs separated by blanks (send-keys -H).
    void send_hex(const std::string& hex);
    // Text pasted as a terminal pastes it (paste-buffer -p): between the
    // paste markers where the program asked for them, else as it is.
    void paste(const std::string& text);
    // A left click at a 0-based screen cell, press and release, in the
    // form the terminal type expects.
    void click(int row, int col);
    // Resizes the window.
    void resize(int width, int height);

    // The screen as plain text (capture-pane -p -N) and with colour codes
    // (capture-pane -p -e -N).
    std::string screen_text();
    std::string screen_ansi();
    // One screen row (0-based) of screen_text().
    std::string screen_line(int row);

    // Whether the program has rung the terminal's bell since it started
    // (tmux's bell flag of the window).
    bool bell_rung();
    // Polls until the bell has rung, up to the timeout.
    bool wait_for_bell(int timeout_ms = 10000);

    // Polls the screen until it holds the text, up to the timeout.
    bool wait_for_text(const std::string& text, int timeout_ms = 10000);
    // Polls until the screen no longer holds the text.
    bool wait_for_no_text(const std::string& text, int timeout_ms = 10000);
    // Polls until the command has ended.
    bool wait_for_exit(int timeout_ms = 10000);
    // The command's exit status, -1 while it runs.
    int exit_status();

private:
    std::string tmux(const std::string& args);
    std::string socket_;
    std::string dir_;
    std::string status_file_;
    std::string conf_file_;
    std::string term_;
    bool started_ = false;
};
