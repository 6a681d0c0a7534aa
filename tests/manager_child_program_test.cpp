// The printer child and the signals that end the manager: SIGTERM or
// SIGHUP while the child runs ends the child too, and then the manager as
// the signal would have. Each case runs the waiting side in a forked
// process, since it ends by the signal.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "manager/child_program.h"
#include "tests/support/test_dir.h"

namespace {

// A stand-in printer that writes its process number and then waits until
// it is ended; `trap` lines let it ignore signals.
std::string write_waiting_child(const std::string& dir, const std::string& traps) {
    const std::string program = dir + "/waiting-printer";
    write_file_bytes(program, "#!/bin/sh\n" + traps + "\necho $$ > '" + dir + "/child.pid.tmp'\nmv '" + dir +
                                  "/child.pid.tmp' '" + dir + "/child.pid'\nwhile :; do sleep 1; done\n");
    chmod(program.c_str(), 0755);
    return program;
}

bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

void expect_signal_ends_both(int sig, const std::string& traps) {
    temp_work_dir dir;
    const std::string program = write_waiting_child(dir.path(), traps);
    const pid_t manager = fork();
    ASSERT_GE(manager, 0);
    if (manager == 0) {
        // The manager's side: its ending signals at their defaults.
        signal(SIGTERM, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        run_child_program(program, "ALL");
        _exit(0);  // only when the signal did not end it
    }
    const pid_t child = wait_for_pid_file(dir.path() + "/child.pid");
    ASSERT_GT(child, 0) << "the stand-in printer did not start";
    kill(manager, sig);
    int status = 0;
    ASSERT_EQ(waitpid(manager, &status, 0), manager);
    EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), sig);
    }
    // The manager waited for its child before it ended, so the child is
    // gone, not left running on its own.
    EXPECT_TRUE(gone(child));
    if (!gone(child)) kill(child, SIGKILL);
}

TEST(ManagerChildProgram, SigtermToTheManagerEndsThePrinterToo) { expect_signal_ends_both(SIGTERM, ""); }

TEST(ManagerChildProgram, SighupToTheManagerEndsThePrinterToo) { expect_signal_ends_both(SIGHUP, ""); }

TEST(ManagerChildProgram, APrinterThatIgnoresTheSignalIsKilled) { expect_signal_ends_both(SIGTERM, "trap '' TERM"); }

TEST(ManagerChildProgram, TheLastLineOnStandardErrorIsKept) {
    temp_work_dir dir;
    const std::string program = dir.path() + "/talker";
    // More than the pipe holds, so the child would stop if nobody read it.
    write_file_bytes(program,
                     "#!/bin/sh\nhead -c 200000 /dev/zero | tr '\\0' x >&2\n"
                     "printf '\\nfirst\\r\\nlast reason\\n\\n' >&2\nexit 4\n");
    chmod(program.c_str(), 0755);
    const failure r = run_child_program(program, "ALL");
    EXPECT_EQ(r, failed::run);
    EXPECT_EQ(r.reason, "last reason");
}

// The manager ignores SIGXFSZ for itself; the printer starts with it at
// its default, as a program started from the shell does.
TEST(ManagerChildProgram, ThePrinterGetsTheFileSizeSignalAtItsDefault) {
    temp_work_dir dir;
    const std::string program = dir.path() + "/ignored-signals";
    // SIGXFSZ is signal 25: bit 24 of the mask of ignored signals.
    write_file_bytes(program,
                     "#!/bin/sh\nmask=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)\n"
                     "[ $(( (0x$mask >> 24) & 1 )) -eq 0 ] || exit 3\n");
    chmod(program.c_str(), 0755);
    const auto before = std::signal(SIGXFSZ, SIG_IGN);
    const failure r = run_child_program(program, "ALL");
    std::signal(SIGXFSZ, before);
    EXPECT_EQ(r, failed::nothing);
}

}  // namespace
