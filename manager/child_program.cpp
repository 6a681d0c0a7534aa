#include "manager/child_program.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

// The end of the child's standard error kept for its last line.
constexpr std::size_t kept_error_bytes = 4096;

// How long a child that was passed SIGTERM or SIGHUP may take to end
// before it is killed.
constexpr int ending_grace_ms = 2000;

// The signals that end the manager and are passed on to the child.
const int passed_on_signals[] = {SIGTERM, SIGHUP};

// The child being waited for, and the first ending signal that came
// meanwhile; written by the handler, read by the waiting loop.
volatile sig_atomic_t running_child = 0;
volatile sig_atomic_t ending_signal = 0;

void pass_on(int sig) {
    if (ending_signal == 0) ending_signal = sig;
    const pid_t child = running_child;
    if (child > 0) kill(child, sig);
}

// SIGINT and SIGQUIT ignored, and SIGTERM and SIGHUP passed on to the
// child, for as long as the object lives, as a shell does while it waits
// for a foreground command.
class signals_while_waiting {
public:
    signals_while_waiting() {
        ending_signal = 0;
        running_child = 0;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int_);
        sigaction(SIGQUIT, &ignore, &old_quit_);
        struct sigaction forward {};
        forward.sa_handler = pass_on;
        sigemptyset(&forward.sa_mask);
        for (int s : passed_on_signals) sigaddset(&forward.sa_mask, s);
        for (std::size_t i = 0; i < std::size(passed_on_signals); ++i) {
            sigaction(passed_on_signals[i], nullptr, &old_passed_[i]);
            // A signal the manager was started with ignored stays ignored.
            if (old_passed_[i].sa_handler != SIG_IGN) sigaction(passed_on_signals[i], &forward, nullptr);
        }
    }
    ~signals_while_waiting() {
        running_child = 0;
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
        for (std::size_t i = 0; i < std::size(passed_on_signals); ++i)
            sigaction(passed_on_signals[i], &old_passed_[i], nullptr);
    }
    signals_while_waiting(const signals_while_waiting&) = delete;
    signals_while_waiting& operator=(const signals_while_waiting&) = delete;

    // The signals the manager handles itself, which the child gets back at
    // their defaults; one the manager was started with ignored stays so.
    sigset_t child_defaults() const {
        sigset_t set;
        sigemptyset(&set);
        if (old_int_.sa_handler != SIG_IGN) sigaddset(&set, SIGINT);
        if (old_quit_.sa_handler != SIG_IGN) sigaddset(&set, SIGQUIT);
        for (std::size_t i = 0; i < std::size(passed_on_signals); ++i)
            if (old_passed_[i].sa_handler != SIG_IGN) sigaddset(&set, passed_on_signals[i]);
        // The manager ignores SIGXFSZ for its own writes (a file-size limit
        // is a failed write it reports); the printer gets it at its default.
        sigaddset(&set, SIGXFSZ);
        return set;
    }

private:
    struct sigaction old_int_ {};
    struct sigaction old_quit_ {};
    struct sigaction old_passed_[std::size(passed_on_signals)]{};
};

// The ending signals held back while the child is started, so that one
// arriving then is passed on once the child's number is known.
class ending_signals_held {
public:
    ending_signals_held() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : passed_on_signals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~ending_signals_held() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    ending_signals_held(const ending_signals_held&) = delete;
    ending_signals_held& operator=(const ending_signals_held&) = delete;

private:
    sigset_t old_;
};

// Keeps the last kept_error_bytes of what is read.
void keep_tail(std::string& tail, const char* data, std::size_t n) {
    tail.append(data, n);
    if (tail.size() > kept_error_bytes) tail.erase(0, tail.size() - kept_error_bytes);
}

void drain(int fd, std::string& tail) {
    char buffer[kept_error_bytes];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            keep_tail(tail, buffer, static_cast<std::size_t>(n));
        } else if (!(n < 0 && errno == EINTR)) {
            return;  // nothing more for now (EAGAIN), the end, or an error
        }
    }
}

std::string last_line(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    const std::size_t start = text.find_last_of("\r\n", end == 0 ? 0 : end - 1);
    if (end == 0) return {};
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

// Waits for the child, reading its standard error meanwhile; a child
// passed an ending signal that outlives the grace time is killed.
int wait_reading_errors(pid_t pid, int error_fd, std::string& tail) {
    // The system call itself: glibc 2.36's <sys/pidfd.h> declares its
    // wrapper without C linkage.
    const int child_fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    // Without a descriptor for the child (a kernel before 5.3) nothing is
    // read while it runs: its standard error is closed rather than left to
    // fill up and stop it.
    if (child_fd < 0 && error_fd >= 0) {
        close(error_fd);
        error_fd = -1;
    }
    bool grace_started = false;
    bool reading = error_fd >= 0;
    while (child_fd >= 0) {
        pollfd fds[2] = {{child_fd, POLLIN, 0}, {error_fd, POLLIN, 0}};
        const int timeout = ending_signal != 0 ? ending_grace_ms : -1;
        if (ending_signal != 0) grace_started = true;
        const int n = poll(fds, reading ? 2 : 1, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 && grace_started) {
            kill(pid, SIGKILL);
            grace_started = false;
            continue;
        }
        if (n < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) break;
        if (reading && fds[1].revents) {
            char buffer[kept_error_bytes];
            const ssize_t got = read(error_fd, buffer, sizeof buffer);
            if (got > 0) {
                keep_tail(tail, buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                reading = false;  // every writer closed it
            }
        }
    }
    if (child_fd >= 0) close(child_fd);
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (error_fd >= 0) {
        drain(error_fd, tail);
        close(error_fd);
    }
    return done == pid ? status : -1;
}

// Runs the child with the manager's signal handling for the wait; ending
// is the ending signal that came meanwhile, or 0.
failure run_and_wait(const std::string& program, const std::string& argument, int& ending) {
    if (program.empty()) return failure_of(failed::start, program, ENOENT);

    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};

    signals_while_waiting while_waiting;

    // The child's standard error goes into a pipe read while it runs; the
    // manager's end does not block, so that what is left is read at once.
    int error_pipe[2] = {-1, -1};
    if (pipe2(error_pipe, O_CLOEXEC) == 0) fcntl(error_pipe[0], F_SETFL, O_NONBLOCK);

    // The child starts with the usual signal handling and nothing blocked.
    // (Handlers the manager installed are reset by the exec itself.)
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    const sigset_t defaults = while_waiting.child_defaults();
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (error_pipe[1] >= 0) posix_spawn_file_actions_adddup2(&actions, error_pipe[1], STDERR_FILENO);

    pid_t pid = -1;
    int rc;
    {
        ending_signals_held held;
        rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
        if (rc == 0) {
            running_child = pid;
            if (ending_signal != 0) kill(pid, ending_signal);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error_pipe[1] >= 0) close(error_pipe[1]);
    if (rc != 0) {
        if (error_pipe[0] >= 0) close(error_pipe[0]);
        return failure_of(failed::start, program, rc);
    }

    std::string tail;
    const int status = wait_reading_errors(pid, error_pipe[0], tail);
    ending = ending_signal;
    if (status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    return {failed::run, program, 0, last_line(tail)};
}

}  // namespace

failure run_child_program(const std::string& program, const std::string& argument) {
    int ending = 0;
    const failure result = run_and_wait(program, argument, ending);
    // Ended by a signal meant for the manager: now that the child is gone
    // and the manager's own handling is back, the manager takes it as it
    // would have without a child (its handlers restore the terminal and end
    // it).
    if (ending != 0) raise(ending);
    return result;
}

std::string program_beside_self(const std::string& name) {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string self(path, static_cast<std::size_t>(n));
    const std::size_t slash = self.rfind('/');
    if (slash == std::string::npos) return {};
    return self.substr(0, slash + 1) + name;
}
