// Test helpers for running the printer program as a separate process:
// starting a program with a chosen environment and collecting its output and
// status, writing data files, a stand-in `lp` that records what it was
// given, and byte-for-byte checks of a report against render_report().
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/record.h"
#include "common/settings.h"
#include "printer/scrivo.h"
#include "tests/support/byte_compare.h"
#include "tests/support/data_files.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"

extern char** environ;

namespace spooler_env {

// What a finished child did.
struct run_result {
    bool started = false;    // the program could be started at all
    bool exited = false;     // it ended by itself (not by a signal)
    int exit_code = -1;      // its status when it exited
    int signal = 0;          // the signal that ended it, if any
    bool timed_out = false;  // it had to be killed
    std::string out;         // everything it wrote to standard output
    std::string err;         // everything it wrote to standard error
};

// The current environment with some variables replaced or added ("NAME=value")
// and some removed (by name).
inline std::vector<std::string> environment_with(const std::vector<std::string>& set,
                                                 const std::vector<std::string>& unset = {}) {
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = name_of(entry);
        bool drop = false;
        for (const auto& u : unset) drop = drop || u == name;
        for (const auto& s : set) drop = drop || name_of(s) == name;
        if (!drop) env.push_back(entry);
    }
    for (const auto& s : set) env.push_back(s);
    return env;
}

// Runs program (an absolute path) with args in the current directory and the
// given environment, feeding it input on standard input, and collects both
// output streams until it ends. A child still running after timeout_ms is
// killed and reported as timed out, so that a hang shows as a failure. With
// own_group the child leads a process group of its own, and everything left
// in that group (a browser's helper processes) is killed when it ends.
inline run_result run_process(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& env, const std::string& input = "",
                              int timeout_ms = 60000, bool own_group = false) {
    run_result r;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe2(in_pipe, O_CLOEXEC) != 0) return r;
    if (pipe2(out_pipe, O_CLOEXEC) != 0) return r;
    if (pipe2(err_pipe, O_CLOEXEC) != 0) return r;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

    // The child starts with default signal handling whatever the test
    // program has set up.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (own_group) {
        posix_spawnattr_setpgroup(&attr, 0);
        flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attr, flags);

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(in_pipe[1]);
        close(out_pipe[0]);
        close(err_pipe[0]);
        return r;
    }
    r.started = true;

    // Writing to a child that has stopped reading must not end this process.
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);

    int in_fd = in_pipe[1];
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        fcntl(in_fd, F_SETFL, O_NONBLOCK);
    }
    std::size_t written = 0;
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out_fd >= 0 || err_fd >= 0 || in_fd >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            kill(own_group ? -pid : pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int n = 0;
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        const int ready = poll(fds, static_cast<nfds_t>(n), static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_fd) {
                const ssize_t w = write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += static_cast<std::size_t>(w);
                if (w < 0 && errno != EAGAIN) written = input.size();
                if (written == input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            char buf[65536];
            const ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got > 0) {
                (fds[i].fd == out_fd ? r.out : r.err).append(buf, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    if (out_fd >= 0) close(out_fd);
    if (err_fd >= 0) close(err_fd);
    sigaction(SIGPIPE, &previous, nullptr);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (own_group) kill(-pid, SIGKILL);
    if (WIFEXITED(status)) {
        r.exited = true;
        r.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    return r;
}

// Writes a file and makes it executable (a script run through its #! line).
inline void write_executable(const std::string& path, const std::string& text) {
    write_file_bytes(path, text);
    chmod(path.c_str(), 0755);
}

// The local date as the report's header writes it, MM/DD/YY.
inline std::string local_date_text() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Each part is brought into its two digits first, so the text is always
    // eight characters.
    const unsigned month = static_cast<unsigned>(tm.tm_mon + 1) % 100u;
    const unsigned day = static_cast<unsigned>(tm.tm_mday) % 100u;
    const unsigned year = static_cast<unsigned>((tm.tm_year + 1900) % 100 + 100) % 100u;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%02u", month, day, year);
    return buf;
}

inline bool looks_like_date(const std::string& text) {
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (text[i] < '0' || text[i] > '9') return false;
    const int month = (text[0] - '0') * 10 + (text[1] - '0');
    const int day = (text[3] - '0') * 10 + (text[4] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A directory of its own holding a stand-in `lp`: a shell script that
// appends its standard input to "lp.stdin", and its arguments, one a line and
// each call closed by a line "--", to "lp.args". It also notes the values of
// LPDEST and PRINTER it was started with in "lp.env". With a non-zero
// exit_status it ends with that status after printing an error line; with
// read_input false it does not read its input at all.
struct stand_in_lp {
    std::string dir;  // holds bin/lp and the record files
    std::string bin;  // the directory to put on PATH

    explicit stand_in_lp(const std::string& base, int exit_status = 0, bool read_input = true)
        : dir(base + "/spool"), bin(base + "/spool/bin") {
        std::filesystem::create_directories(bin);
        std::string script =
            "#!/bin/sh\n"
            "PATH=/usr/bin:/bin\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
            dir +
            "/lp.args'; done\n"
            "printf -- '--\\n' >> '" +
            dir +
            "/lp.args'\n"
            "printf 'LPDEST=%s PRINTER=%s\\n' \"${LPDEST-unset}\" \"${PRINTER-unset}\" >> '" +
            dir + "/lp.env'\n";
        script += read_input ? "cat >> '" + dir + "/lp.stdin'\n" : "";
        if (exit_status != 0)
            script += "echo 'stand-in lp: job refused' >&2\nexit " + std::to_string(exit_status) + "\n";
        write_executable(bin + "/lp", script);
    }

    bool called() const { return file_exists(dir + "/lp.args"); }
    std::string args() const { return read_file_bytes(dir + "/lp.args"); }
    std::string input() const { return read_file_bytes(dir + "/lp.stdin"); }
    std::string env() const { return read_file_bytes(dir + "/lp.env"); }
};

// Checks a stream against the report for the same settings, records and
// selection. The 2- and 3-column printer layouts put today's date into the
// header of page 1: the eight bytes at its place in the stream must be a
// MM/DD/YY date equal to date_before or date_after (the local date read
// before and after the run, so that a run over midnight passes), and the
// whole stream must then be the report made for that date. A layout without
// a date must match as it is.
inline ::testing::AssertionResult is_report(const std::string& stream, const printer_settings& s,
                                            const std::vector<employee_record>& records, const std::string& selection,
                                            const std::string& date_before, const std::string& date_after) {
    const std::string with_placeholder = render_report(s, records, selection, "QQ/QQ/QQ");
    const std::size_t at = with_placeholder.find("QQ/QQ/QQ");
    if (at == std::string::npos) return same_bytes(stream, with_placeholder);
    if (stream.size() != with_placeholder.size())
        return same_bytes(stream, with_placeholder) << "\n  (the lengths differ)";
    const std::string date = stream.substr(at, 8);
    if (!looks_like_date(date))
        return ::testing::AssertionFailure() << "no MM/DD/YY date in the header: '" << date << "'";
    if (date != date_before && date != date_after)
        return ::testing::AssertionFailure()
               << "the header's date " << date << " is not the local date " << date_before;
    return same_bytes(stream, render_report(s, records, selection, date));
}

}  // namespace spooler_env
