#include "manager/child_program.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace {

// SIGINT and SIGQUIT ignored for as long as the object lives, as a shell
// does while it waits for a foreground command.
class interrupts_ignored {
public:
    interrupts_ignored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int_);
        sigaction(SIGQUIT, &ignore, &old_quit_);
    }
    ~interrupts_ignored() {
        sigaction(SIGINT, &old_int_, nullptr);
        sigaction(SIGQUIT, &old_quit_, nullptr);
    }
    interrupts_ignored(const interrupts_ignored&) = delete;
    interrupts_ignored& operator=(const interrupts_ignored&) = delete;

    // The signals the manager handles itself, which the child gets back at
    // their defaults; one the manager was started with ignored stays so.
    sigset_t child_defaults() const {
        sigset_t set;
        sigemptyset(&set);
        if (old_int_.sa_handler != SIG_IGN) sigaddset(&set, SIGINT);
        if (old_quit_.sa_handler != SIG_IGN) sigaddset(&set, SIGQUIT);
        return set;
    }

private:
    struct sigaction old_int_ {};
    struct sigaction old_quit_ {};
};

}  // namespace

child_outcome run_child_program(const std::string& program, const std::string& argument) {
    if (program.empty()) return child_outcome::not_started;

    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(argument.c_str()), nullptr};

    interrupts_ignored while_waiting;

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

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return child_outcome::not_started;

    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done != pid) return child_outcome::failed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return child_outcome::succeeded;
    return child_outcome::failed;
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
