// A manager ended by a signal while it prints ends the printer too: the
// built ringwell in tmux starts the built scrivo, whose stand-in spooler
// holds it; SIGTERM or SIGHUP to the manager then leaves no scrivo running,
// and the manager ends by the signal.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/record_bytes.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"

namespace {

constexpr int wait_ms = 10000;
constexpr auto poll_step = std::chrono::milliseconds(10);

// The parent of a process, from /proc; -1 when it is gone.
pid_t parent_of(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return -1;
    // pid (name) state ppid ...: the name may hold blanks, so read after ')'.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t ppid = -1;
    rest >> state >> ppid;
    return ppid;
}

bool running(pid_t pid) {
    // A zombie counts as gone: it has ended and waits only to be collected.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool wait_until_gone(pid_t pid) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (std::chrono::steady_clock::now() < end) {
        if (!running(pid)) return true;
        std::this_thread::sleep_for(poll_step);
    }
    return false;
}

void signal_while_printing_ends_both(int sig) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", epson_base_bytes);
    write_file_bytes("emplist.dat", record_bytes(employee("Smith", "John", "4321", "SALES")));
    mkdir("bin", 0755);
    // The stand-in spooler tells its number and holds the printer until it
    // is ended.
    const std::string lp = dir.path() + "/bin/lp";
    write_file_bytes(lp, "#!/bin/sh\necho $$ > '" + dir.path() + "/lp.pid'\nexec sleep 600\n");
    chmod(lp.c_str(), 0755);

    tmux_session s("env PATH='" + dir.path() + "/bin':\"$PATH\" " + built_program("ringwell") + " x", dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();
    s.send_text("p");
    const pid_t spooler = wait_for_pid_file("lp.pid");
    ASSERT_GT(spooler, 0) << s.screen_text();
    const pid_t printer = parent_of(spooler);
    const pid_t manager = parent_of(printer);
    ASSERT_GT(manager, 1);

    kill(manager, sig);
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 128 + sig);  // as the shell reports a signal
    EXPECT_TRUE(wait_until_gone(printer)) << "scrivo was left running";
    kill(spooler, SIGKILL);  // the stand-in is the printer's matter
}

TEST(TerminalPrinterSignal, SigtermToTheManagerWhilePrintingEndsScrivo) { signal_while_printing_ends_both(SIGTERM); }

TEST(TerminalPrinterSignal, SighupToTheManagerWhilePrintingEndsScrivo) { signal_while_printing_ends_both(SIGHUP); }

}  // namespace
