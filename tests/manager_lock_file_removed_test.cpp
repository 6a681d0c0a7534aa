// Delete Marked stopped with its copy under way while someone removes the
// lock file (what a colleague does after seeing "waiting..." for a while)
// and another program imports entries on a new lock file: the import is
// not lost when Delete Marked goes on, and the marked entry is deleted.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/file_io.h"
#include "tests/support/manager_fixture.h"

namespace {

class LockFileRemoved : public manager_test {};

// Reads of the employee file stop the process at the given read (counting
// from 1), as a person's Ctrl-Z or a slow disk would hold it there.
int reads_to_stop = 0;
ssize_t pread_then_stop(int fd, void* buf, std::size_t n, off_t at) {
    if (--reads_to_stop == 0) raise(SIGSTOP);
    return system_file_io.pread(fd, buf, n, at);
}

TEST_F(LockFileRemoved, DeleteMarkedAfterTheLockFileWasRemovedLosesNoImportedEntry) {
    const std::string kept = record_bytes(employee("Adams", "Ann", "100"));
    const std::string marked = record_bytes(employee("Brown", "Bob", "200", "", ' ', '*'));
    write_file_bytes("emplist.dat", kept + marked);
    write_file_bytes("staff.csv", "Last Name,First Name,Extension\nBaker,Carol,4102\n");

    // Reads 1 and 2: the search for a marked entry and the copy.
    for (const int stop_at : {1, 2}) {
        SCOPED_TRACE(stop_at);
        write_file_bytes("emplist.dat", kept + marked);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            reads_to_stop = stop_at;
            file_io.pread = pread_then_stop;
            script.keys({'Y', 'x'});
            delete_marked();
            _exit(frame_has(script.waits.back(), "1 Records Deleted.") ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status));

        ASSERT_EQ(unlink("emplist.lck"), 0);
        const std::string import = built_program("ringwell") + " --import staff.csv >/dev/null 2>&1";
        EXPECT_EQ(std::system(import.c_str()), 0);

        ASSERT_EQ(kill(child, SIGCONT), 0);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string after = file();
        ASSERT_EQ(after.size(), 2 * SIZE);
        EXPECT_EQ(after.substr(0, SIZE), kept);
        EXPECT_EQ(field_text(record_at(after, 1).last_name), "Baker");
        EXPECT_FALSE(file_exists("emplist.tmp"));
    }
}

}  // namespace
