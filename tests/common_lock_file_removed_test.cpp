// The lock file removed while the lock is waited for or held (what someone
// does after seeing "waiting..." for a while): a lock is held only on the
// file that the name "emplist.lck" leads to, and a writer that lost its
// lock so writes nothing over what another may have written meanwhile.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "common/employee_file.h"
#include "common/file_io.h"
#include "common/lock.h"
#include "tests/support/child_process.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"

namespace {

TEST(LockFileRemoved, ALockTakenOnARemovedFileIsTakenAgainOnTheNewOne) {
    temp_work_dir dir;
    directory_lock holder;
    ASSERT_EQ(holder.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    // The waiter finds the lock taken; meanwhile the file is removed and
    // its holder ends.
    directory_lock waiter;
    int tries = 0;
    const failure taken = waiter.acquire("emplist.dat", lock_mode::exclusive, [&](int failed_tries) {
        if (failed_tries == 1) {
            ++tries;
            EXPECT_EQ(unlink("emplist.lck"), 0);
            holder.release();
        }
        return failed_tries > 0;
    });
    ASSERT_FALSE(taken) << taken.why();
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(waiter.still_held());
    // Held on the file that now has the name: no one else gets it.
    directory_lock third;
    EXPECT_EQ(third.acquire("emplist.dat", lock_mode::shared), failed::busy);
}

TEST(LockFileRemoved, AHeldLockWhoseFileWasRemovedIsNoLongerHeld) {
    temp_work_dir dir;
    directory_lock lock;
    ASSERT_EQ(lock.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    EXPECT_TRUE(lock.still_held());
    ASSERT_EQ(unlink("emplist.lck"), 0);
    EXPECT_FALSE(lock.still_held());
    // Another file in its place is not the one held either.
    directory_lock other;
    ASSERT_EQ(other.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    EXPECT_FALSE(lock.still_held());
    EXPECT_TRUE(other.still_held());
    lock.release();
    EXPECT_FALSE(lock.still_held());
}

// A whole-file scan (Clear Highlights) that finds its lock gone before it
// writes back writes nothing: another writer may have changed the records
// since they were read.
namespace removed_mid_scan {
std::string path;
bool done = false;
ssize_t remove_lock_and_change_the_file(int fd, void* buf, std::size_t n, off_t at) {
    const ssize_t got = system_file_io.pread(fd, buf, n, at);
    if (!done) {
        done = true;
        unlink("emplist.lck");
        directory_lock other;
        EXPECT_EQ(other.acquire(path, lock_mode::exclusive), failed::nothing);
        employee_record changed = employee("Second", "Changed");
        EXPECT_TRUE(system_file_io.pwrite(fd, &changed, sizeof changed, sizeof changed) ==
                    static_cast<ssize_t>(sizeof changed));
    }
    return got;
}
}  // namespace removed_mid_scan

TEST(LockFileRemoved, AWholeScanThatLostItsLockWritesNothing) {
    temp_work_dir dir;
    const std::string before =
        record_bytes(employee("First", "A", "", "", '*')) + record_bytes(employee("Second", "B", "", "", '*'));
    write_file_bytes("emplist.dat", before);
    removed_mid_scan::path = "emplist.dat";
    removed_mid_scan::done = false;
    file_io.pread = removed_mid_scan::remove_lock_and_change_the_file;
    employee_record rec{};
    long long index = -1;
    const failure r = scan_employee_file(
        "emplist.dat", rec, index,
        [&] {
            rec.highlight_flag = ' ';
            return scan_action::rewrite;
        },
        scan_locking::whole_scan, no_lock_wait);
    file_io = system_file_io;
    EXPECT_EQ(r, failed::lock);
    EXPECT_EQ(r.file, "emplist.lck");
    const std::string after = read_file_bytes("emplist.dat");
    EXPECT_EQ(after.substr(0, employee_record_size), before.substr(0, employee_record_size));
    EXPECT_EQ(after.substr(employee_record_size), record_bytes(employee("Second", "Changed")));
}

}  // namespace

namespace {

// A lock file another user made private, in a directory shared with this
// one: said as such, not as a bare "Permission denied".
TEST(LockFileOfAnotherUser, IsSaidAsSuch) {
    if (geteuid() != 0) GTEST_SKIP() << "another user is needed";
    temp_work_dir dir;
    write_file_bytes("emplist.lck", "");
    ASSERT_EQ(chmod("emplist.lck", 0600), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    const int said = child_process::run(
        [] { return setgid(65534) == 0 && setuid(65534) == 0; },
        [] {
            directory_lock lock;
            const failure f = lock.acquire("emplist.dat", lock_mode::exclusive);
            return f == failed::lock && f.file == "emplist.lck" && f.why() == another_users_lock_reason ? 0 : 1;
        });
    EXPECT_EQ(said, 0);
}

}  // namespace
