#include "printer/destinations.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

#include "printer/console.h"

extern char** environ;

namespace {

std::string reason(int error) { return std::strerror(error); }

// Writes all of the bytes, going on after short writes and interruptions.
// 0 when they all went, else the error that stopped them.
int write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

void ignore_sigpipe(report_destination& d) {
    struct sigaction ignore{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &d.previous_sigpipe);
}

void restore_sigpipe(report_destination& d) { sigaction(SIGPIPE, &d.previous_sigpipe, nullptr); }

}  // namespace

bool open_disk_file(report_destination& d, std::FILE* console) {
    d.disk = true;
    // As fopen "wb" does it: created or emptied.
    d.fd = open(disk_file_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (d.fd >= 0) return true;
    console_message(console, std::string("Can not create ") + disk_file_name + ": " + reason(errno));
    return false;
}

bool start_spooler(report_destination& d, std::FILE* console) {
    d.disk = false;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        console_message(console, "Can not start the print spooler (lp): " + reason(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    // -s and a standard output that goes nowhere: the spooler puts nothing
    // on the console. Its error output is left as it is.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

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
    struct sigaction child{};
    sigaction(SIGCHLD, nullptr, &child);
    if (child.sa_handler == SIG_IGN) {
        child.sa_handler = SIG_DFL;
        sigaction(SIGCHLD, &child, nullptr);
    }

    char lp[] = "lp", quiet[] = "-s", option[] = "-o", raw[] = "raw";
    char* argv[] = {lp, quiet, option, raw, nullptr};
    pid_t pid = -1;
    std::fflush(console);
    ignore_sigpipe(d);
    const int rc = posix_spawnp(&pid, "lp", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        restore_sigpipe(d);
        console_message(console, "Can not start the print spooler (lp): " + reason(rc));
        return false;
    }
    d.fd = fds[1];
    d.spooler_pid = pid;
    return true;
}

void send_piece(report_destination& d, std::string_view piece) {
    if (d.fd < 0 || d.write_error != 0) return;
    d.write_error = write_all(d.fd, piece);
}

bool finish_report(report_destination& d, std::FILE* console) {
    if (d.disk) {
        if (d.fd < 0) return false;
        int error = d.write_error;
        if (close(d.fd) != 0 && error == 0) error = errno;
        d.fd = -1;
        if (error != 0) {
            console_message(console, std::string("Can not write ") + disk_file_name + ": " + reason(error));
            return false;
        }
        return true;
    }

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
    if (waited < 0) {
        console_message(console, "Can not send the report to the print spooler (lp): " + reason(errno));
        return false;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        console_message(console, "The print spooler did not accept the job (lp exit status " +
                                     std::to_string(WEXITSTATUS(status)) + ").");
        return false;
    }
    if (WIFSIGNALED(status)) {
        console_message(console, "The print spooler did not accept the job (lp ended by signal " +
                                     std::to_string(WTERMSIG(status)) + ").");
        return false;
    }
    if (d.write_error != 0) {
        console_message(console,
                        "Can not send the report to the print spooler (lp): " + reason(d.write_error));
        return false;
    }
    return true;
}
