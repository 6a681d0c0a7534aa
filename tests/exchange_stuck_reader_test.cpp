// An export stuck on its output (`ringwell --export csv | less` left open)
// holds no writer up: it reads a copy of the file taken under the lock, and
// the lock is let go before it writes to a pipe nobody reads.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/shell_command.h"

namespace {

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

// The built ringwell with the arguments, its standard output a pipe of one
// page that the test reads only when it likes.
class stuck_export {
public:
    explicit stuck_export(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        fcntl(fds[1], F_SETPIPE_SZ, 4096);
        capacity_ = fcntl(fds[1], F_GETPIPE_SZ);
        const std::string program = built_program("ringwell");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~stuck_export() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    stuck_export(const stuck_export&) = delete;
    stuck_export& operator=(const stuck_export&) = delete;

    // Whether the pipe filled (the export then waits in its write) within
    // ten seconds.
    bool wait_until_stuck() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int queued = 0;
            if (ioctl(out_, FIONREAD, &queued) == 0 && queued >= capacity_) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Everything it writes, and its exit status.
    std::string read_to_end(int& status) {
        std::string text;
        char buf[65536];
        ssize_t n;
        while ((n = read(out_, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int capacity_ = 0;
};

TEST(StuckReader, AnExportWaitingOnAPipeLetsAWriterIn) {
    for (const char* format : {"csv", "vcard"}) {
        SCOPED_TRACE(format);
        temp_work_dir dir;
        std::vector<employee_record> staff;
        for (int i = 0; i < 20000; ++i)
            staff.push_back(entry("Name" + std::to_string(i), "Ann", std::to_string(1000 + i % 9000), "SALES"));
        write_file_bytes("emplist.dat", bytes_of(staff));
        const shell_result before = run_shell({"--export", format});
        ASSERT_EQ(before.status, 0) << before.err;

        stuck_export reader({"--export", format});
        ASSERT_TRUE(reader.wait_until_stuck());
        // A writer gets the lock at once, while the export still waits.
        write_file_bytes("new.csv", "Last Name,First Name\r\nZed,Amy\r\n");
        const shell_result imported = run_shell({"--import", "new.csv"});
        EXPECT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, "1 entry imported\n");

        // The export goes on with the entries as they were when it began,
        // byte for byte what an export to a file writes, and leaves no file.
        int status = -1;
        const std::string exported = reader.read_to_end(status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(exported.size(), before.out.size());
        EXPECT_TRUE(exported == before.out);
        EXPECT_EQ(names_in("."), (std::set<std::string>{"emplist.dat", "emplist.lck", "new.csv"}));
    }
}

}  // namespace
