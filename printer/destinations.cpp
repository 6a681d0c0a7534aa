#include "printer/destinations.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "common/file_io.h"

extern char** environ;

namespace {

constexpr const char* spooler = "lp";
// A new disk file's mode before the umask, as for any file the user makes:
// the report holds only what the directory shows. A file that was there
// keeps its own mode and group.
constexpr mode_t report_file_mode = 0666;

// The spooler's failure: the console's line and the reason.
bool fail(report_destination& d, const std::string& line, const std::string& reason) {
    d.failure = {line, spooler, reason};
    return false;
}
bool cannot_start(report_destination& d, int error) {
    return fail(d, "Can not start the print spooler (lp): " + reason_text(error), reason_text(error));
}
bool cannot_send(report_destination& d, int error) {
    return fail(d, "Can not send the report to the print spooler (lp): " + reason_text(error), reason_text(error));
}
constexpr const char* not_accepted = "The print spooler did not accept the job (lp ";

void close_spooler_errors(report_destination& d) {
    if (d.spooler_errors >= 0) close(d.spooler_errors);
    d.spooler_errors = -1;
}

// Reads the spooler's error output into spooler_words, once the spooler has
// ended; returns its last line.
std::string take_spooler_words(report_destination& d) {
    std::string words;
    if (d.spooler_errors >= 0) {
        char buf[4096];
        ssize_t n;
        off_t at = 0;
        while ((n = pread(d.spooler_errors, buf, sizeof buf, at)) > 0) {
            words.append(buf, static_cast<std::size_t>(n));
            at += n;
        }
        close_spooler_errors(d);
    }
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ')) words.pop_back();
    if (words.empty()) return {};
    const std::size_t last_line = words.rfind('\n') == std::string::npos ? 0 : words.rfind('\n') + 1;
    d.spooler_words = words + "\n";
    return words.substr(last_line);
}

// The reason for a refused job: the spooler's last line without the "lp: "
// it begins with, taken off the words passed on; how it ended when it said
// nothing.
std::string refusal_reason(report_destination& d, const std::string& last_line, const std::string& how) {
    if (last_line.empty()) return how;
    d.spooler_words.resize(d.spooler_words.size() - last_line.size() - 1);
    const std::string own_prefix = std::string(spooler) + ": ";
    return last_line.rfind(own_prefix, 0) == 0 ? last_line.substr(own_prefix.size()) : last_line;
}

void ignore_sigpipe(report_destination& d) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &d.previous_sigpipe);
}

void restore_sigpipe(report_destination& d) { sigaction(SIGPIPE, &d.previous_sigpipe, nullptr); }

}  // namespace

bool open_disk_file(report_destination& d) {
    d.disk = true;
    const auto cannot_create = [&d](const std::string& reason) {
        d.failure = {std::string("Can not create ") + disk_file_name + ": " + reason, disk_file_name, reason};
        return false;
    };
    // The replacement refuses a directory, FIFO, device or socket in the
    // file's place (EISDIR, EINVAL): writing the report into a FIFO could
    // wait for ever. A link in its place is replaced itself.
    replacement_options options;
    options.links = link_rule::replace_link;
    options.new_file_mode = report_file_mode;
    options.shared_with_group = false;
    // The report can be made again at any time, so it is not flushed to the
    // disk before the rename. A failed or killed run still leaves the
    // previous report whole: the new one takes its name only by the rename,
    // once it is written to its end and closed. Only a power cut just after
    // a rename could cost the new report's end.
    options.durable = false;
    if (d.disk_file.begin(disk_file_name, options)) return true;
    const int error = d.disk_file.last_failure().error;
    return cannot_create(error == EINVAL ? not_a_regular_file : reason_text(error));
}

bool start_spooler(report_destination& d) {
    d.disk = false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return cannot_start(d, errno);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // -s and a standard output that goes nowhere: the spooler puts nothing
    // on the console. Its error output is kept, so that its reason for
    // refusing a job can be given; a file in memory cannot fill up and stop
    // the spooler as a pipe could.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    d.spooler_errors = memfd_create("lp-errors", MFD_CLOEXEC);
    if (d.spooler_errors >= 0) posix_spawn_file_actions_adddup2(&actions, d.spooler_errors, 2);

    // The spooler itself starts with SIGPIPE at its default.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

    // A SIGCHLD ignored by whoever started this program would make the
    // spooler's status unobtainable.
    struct sigaction child {};
    sigaction(SIGCHLD, nullptr, &child);
    if (child.sa_handler == SIG_IGN) {
        child.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &child, nullptr);
    }

    char lp[] = "lp", quiet[] = "-s", option[] = "-o", raw[] = "raw";
    char* argv[] = {lp, quiet, option, raw, nullptr};
    pid_t pid = -1;
    std::fflush(nullptr);  // what the console holds comes before the spooler's words
    ignore_sigpipe(d);
    const int rc = posix_spawnp(&pid, "lp", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        close_spooler_errors(d);
        restore_sigpipe(d);
        return cannot_start(d, rc);
    }
    d.fd = fds[1];
    d.spooler_pid = pid;
    return true;
}

void send_piece(report_destination& d, std::string_view piece) {
    if (d.write_error != 0) return;
    if (d.disk) {
        if (!d.disk_file.write(piece.data(), piece.size())) d.write_error = d.disk_file.last_failure().error;
        return;
    }
    if (d.fd >= 0 && !write_all(d.fd, piece.data(), piece.size())) d.write_error = errno;
}

namespace {

bool finish_disk_file(report_destination& d) {
    if (!d.disk_file.active()) return false;
    int error = d.write_error;
    if (error != 0)
        d.disk_file.abandon();
    else if (!d.disk_file.commit())
        error = d.disk_file.last_failure().error;
    if (error == 0) return true;
    const std::string reason = reason_text(error);
    d.failure = {std::string("Can not write ") + disk_file_name + ": " + reason, disk_file_name, reason};
    return false;
}

}  // namespace

bool finish_report(report_destination& d) {
    if (d.disk) return finish_disk_file(d);

    if (d.fd < 0) return false;
    close(d.fd);
    d.fd = -1;
    restore_sigpipe(d);

    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(static_cast<pid_t>(d.spooler_pid), &status, 0);
    } while (waited < 0 && errno == EINTR);
    d.spooler_pid = -1;
    const std::string last_line = take_spooler_words(d);
    if (waited < 0) {
        return cannot_send(d, errno);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        const std::string how = "exit status " + std::to_string(WEXITSTATUS(status));
        return fail(d, std::string(not_accepted) + how + ").", refusal_reason(d, last_line, how));
    }
    if (WIFSIGNALED(status)) {
        const std::string how = "ended by signal " + std::to_string(WTERMSIG(status));
        return fail(d, std::string(not_accepted) + how + ").", refusal_reason(d, last_line, how));
    }
    if (d.write_error != 0) return cannot_send(d, d.write_error);
    return true;
}
