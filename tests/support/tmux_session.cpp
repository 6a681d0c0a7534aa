/*
 * Drives a program inside a private tmux server by running tmux command lines through the shell.
 * The constructor puts the socket, configuration and status file into a scratch directory and
 * starts the session; the input and screen methods then go through tmux(), which reaches that
 * server by its socket. The wait methods poll the screen, the bell flag or the status file until a
 * condition holds or time runs out.
 */
#include "tests/support/tmux_session.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One argument for the shell, in single quotes.
std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // A single quote cannot be escaped inside single quotes, so the string is closed, an
            // escaped quote added and the string reopened: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += "'";
    return out;
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

std::string hex_of(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // unsigned char keeps bytes above 127 from turning into negative indexes. ESC is 27: 27 >> 4
    // is 1 and 27 & 15 is 11, which gives "1b".
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

const char* k_session = "rw";

}  // namespace

tmux_session::tmux_session(const std::string& command, const std::string& dir, const std::string& term, int width,
                           int height)
    : dir_(dir), term_(term) {
    std::string templ = (fs::temp_directory_path() / "rw-tmux-XXXXXX").string();
    // On failure socket_ stays empty, which tmux() and the destructor take to mean there is no
    // server, and started_ stays false.
    if (!mkdtemp(templ.data())) return;
    socket_ = templ + "/socket";
    conf_file_ = templ + "/tmux.conf";
    status_file_ = templ + "/status";
    {
        std::ofstream conf(conf_file_);
        conf << "set -g default-terminal " << shell_quote(term) << "\n"
             << "set -sg escape-time 0\n"
             << "set -g remain-on-exit on\n"
             << "set -g status off\n";
    }
    // The status goes to a scratch file first and is then renamed, so that
    // a reader never sees it half-written. The interrupt trap keeps the
    // shell alive when Ctrl-C ends the program, so that its status is
    // written then too.
    std::string inner = "trap : INT; cd " + shell_quote(dir) + " && env LANG=C.UTF-8 LC_ALL=C.UTF-8 " + command +
                        "; echo $? > " + shell_quote(status_file_ + ".new") + " && mv " +
                        shell_quote(status_file_ + ".new") + " " + shell_quote(status_file_);
    // The text is quoted here for sh -c and the result once more below, because two shells unwrap
    // it: the one std::system runs and the one tmux starts for the session's command.
    std::string shell_command = "sh -c " + shell_quote(inner);
    std::string args = "new-session -d -s " + std::string(k_session) + " -x " + std::to_string(width) + " -y " +
                       std::to_string(height) + " " + shell_quote(shell_command);
    std::string line =
        "tmux -u -S " + shell_quote(socket_) + " -f " + shell_quote(conf_file_) + " " + args + " >/dev/null 2>&1";
    int rc = std::system(line.c_str());
    // std::system returns a wait status that has to be decoded. Zero means tmux created the
    // session, not that the command succeeded.
    started_ = rc != -1 && WIFEXITED(rc) && WEXITSTATUS(rc) == 0;
}

tmux_session::~tmux_session() {
    if (socket_.empty()) return;
    std::string line = "tmux -S " + shell_quote(socket_) + " kill-server >/dev/null 2>&1";
    int rc = std::system(line.c_str());
    (void)rc;
    std::error_code ec;
    fs::remove_all(fs::path(socket_).parent_path(), ec);
}

std::string tmux_session::tmux(const std::string& args) {
    if (socket_.empty()) return {};
    std::string line =
        "tmux -u -S " + shell_quote(socket_) + " -f " + shell_quote(conf_file_) + " " + args + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

void tmux_session::send_keys(const std::string& key_names) {
    std::string args = std::string("send-keys -t ") + k_session;
    for (const auto& name : words(key_names)) args += " " + shell_quote(name);
    tmux(args);
}

void tmux_session::send_text(const std::string& text) {
    if (text.empty()) return;
    // -l turns off the lookup of key names, so "Enter" is typed as five letters, and -- lets the
    // text begin with a dash.
    tmux(std::string("send-keys -t ") + k_session + " -l -- " + shell_quote(text));
}

void tmux_session::paste(const std::string& text) {
    // The buffer has to be set first, since paste-buffer without a buffer name takes the most
    // recent one.
    tmux("set-buffer -- " + shell_quote(text));
    tmux(std::string("paste-buffer -p -t ") + k_session);
}

void tmux_session::send_hex(const std::string& hex) {
    std::string args = std::string("send-keys -t ") + k_session + " -H";
    for (const auto& pair : words(hex)) args += " " + shell_quote(pair);
    tmux(args);
}

void tmux_session::click(int row, int col) {
    // A prefix match, so "xterm-256color" comes here too. Row 4, column 9 gives "10;5", because
    // these reports count from 1 and put the column first.
    if (term_.rfind("xterm", 0) == 0) {
        // SGR mouse reports: ESC [ < button ; column ; row M, then m.
        std::string at = std::to_string(col + 1) + ";" + std::to_string(row + 1);
        send_hex(hex_of("\033[<0;" + at + "M"));
        send_hex(hex_of("\033[<0;" + at + "m"));
    } else {
        // X10 reports: ESC [ M, button + 32, column + 33, row + 33.
        std::string at;
        at += static_cast<char>(33 + col);
        at += static_cast<char>(33 + row);
        // The button byte is a space (32 + 0) for a left press and # (32 + 3) for the release.
        // Column 9, row 4 follow as the bytes 42 and 37.
        send_hex(hex_of(std::string("\033[M ") + at));
        send_hex(hex_of(std::string("\033[M#") + at));
    }
}

void tmux_session::resize(int width, int height) {
    tmux(std::string("resize-window -t ") + k_session + " -x " + std::to_string(width) + " -y " +
         std::to_string(height));
}

std::string tmux_session::screen_text() { return tmux(std::string("capture-pane -p -N -t ") + k_session); }

std::string tmux_session::screen_ansi() { return tmux(std::string("capture-pane -p -e -N -t ") + k_session); }

std::string tmux_session::screen_line(int row) {
    std::istringstream in(screen_text());
    std::string line;
    for (int i = 0; std::getline(in, line); ++i) {
        if (i == row) return line;
    }
    return {};
}

namespace {

template <typename Done>
bool poll_until(int timeout_ms, Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // The condition is tested before the clock, so a timeout of zero still gets one check and
        // the last sleep is followed by another.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace

bool tmux_session::wait_for_text(const std::string& text, int timeout_ms) {
    return poll_until(timeout_ms, [&] { return screen_text().find(text) != std::string::npos; });
}

bool tmux_session::wait_for_no_text(const std::string& text, int timeout_ms) {
    return poll_until(timeout_ms, [&] { return screen_text().find(text) == std::string::npos; });
}

bool tmux_session::bell_rung() {
    // The captured output keeps its newline, hence "1\n"; a failed call yields an empty string and
    // so false.
    return tmux(std::string("display-message -p -t ") + k_session + " '#{window_bell_flag}'") == "1\n";
}

bool tmux_session::wait_for_bell(int timeout_ms) {
    return poll_until(timeout_ms, [&] { return bell_rung(); });
}

bool tmux_session::wait_for_exit(int timeout_ms) {
    // A shell's $? lies between 0 and 255, so -1 can only mean that no status could be read yet.
    return poll_until(timeout_ms, [&] { return exit_status() != -1; });
}

int tmux_session::exit_status() {
    if (status_file_.empty()) return -1;
    std::ifstream in(status_file_);
    int status = -1;
    if (!(in >> status)) return -1;
    return status;
}
