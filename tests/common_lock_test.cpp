// The directory lock: who may hold it with whom, the bounded wait, the lock
// file's own safety, and a lock that ends with its process.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "common/lock.h"
#include "tests/support/test_dir.h"

namespace {

using std::chrono::milliseconds;

TEST(DirectoryLock, WhoMayHoldItWithWhom) {
    struct {
        lock_mode first, second;
        failed expected;
    } cases[] = {
        {lock_mode::shared, lock_mode::shared, failed::nothing},
        {lock_mode::shared, lock_mode::exclusive, failed::busy},
        {lock_mode::exclusive, lock_mode::shared, failed::busy},
        {lock_mode::exclusive, lock_mode::exclusive, failed::busy},
    };
    for (const auto& c : cases) {
        temp_work_dir dir;
        // Two locks of one process conflict as two programs' do: each is
        // its own open file.
        directory_lock a, b;
        ASSERT_EQ(a.acquire("emplist.dat", c.first), failed::nothing);
        EXPECT_EQ(b.acquire("emplist.dat", c.second), c.expected);
        EXPECT_EQ(b.locked(), c.expected == failed::nothing);
        a.release();
        EXPECT_EQ(b.acquire("emplist.dat", c.second), failed::nothing);
    }
}

TEST(DirectoryLock, TheWaitIsAskedAfterEveryFailedTryAndMayEndIt) {
    temp_work_dir dir;
    directory_lock holder, waiter;
    ASSERT_EQ(holder.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    std::vector<int> asked;
    // The holder lets go while the waiter waits for the third time; the
    // wait then hears that the waiting is over.
    const failure s = waiter.acquire("emplist.dat", lock_mode::exclusive, [&](int tries) {
        asked.push_back(tries);
        if (tries == 3) holder.release();
        return tries != 0;
    });
    EXPECT_EQ(s, failed::nothing);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 0}));
}

TEST(DirectoryLock, TheBoundedWaitTriesEveryIntervalUntilTheLimit) {
    temp_work_dir dir;
    directory_lock holder, waiter;
    ASSERT_EQ(holder.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    std::vector<milliseconds> pauses;
    const lock_wait wait =
        bounded_lock_wait(milliseconds(500), milliseconds(100), [&](milliseconds d) { pauses.push_back(d); });
    EXPECT_EQ(waiter.acquire("emplist.dat", lock_mode::shared, wait), failed::busy);
    EXPECT_EQ(pauses, std::vector<milliseconds>(5, milliseconds(100)));
    EXPECT_FALSE(waiter.locked());
}

TEST(DirectoryLock, TheLockFileIsPrivateAndBesideTheDataFile) {
    temp_work_dir dir;
    const mode_t old = umask(022);
    directory_lock l;
    EXPECT_EQ(l.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    umask(old);
    EXPECT_EQ(mode_of("emplist.lck"), 0600u);
    EXPECT_EQ(lock_path_for("emplist.dat"), "emplist.lck");
    EXPECT_EQ(lock_path_for("sub/emplist.dat"), "sub/emplist.lck");
}

TEST(DirectoryLock, TheLockFileInAGroupDirectoryIsTheGroups) {
    temp_work_dir dir;
    ASSERT_EQ(mkdir("shared", 0700), 0);
    ASSERT_EQ(chmod("shared", 02770), 0);
    const mode_t old = umask(002);
    directory_lock l;
    EXPECT_EQ(l.acquire("shared/emplist.dat", lock_mode::shared), failed::nothing);
    umask(old);
    EXPECT_EQ(mode_of("shared/emplist.lck"), 0660u);
}

// The copy a killed Delete Marked left ("emplist.tmp", every entry's
// personal data) goes with the next exclusive lock, whoever takes it; a
// reader leaves it (a writer may be making it).
TEST(DirectoryLock, TheExclusiveLockRemovesAKilledCopy) {
    temp_work_dir dir;
    write_file_bytes("emplist.tmp", "personal data");
    directory_lock l;
    ASSERT_EQ(l.acquire("emplist.dat", lock_mode::shared), failed::nothing);
    l.release();
    EXPECT_TRUE(file_exists("emplist.tmp"));
    ASSERT_EQ(l.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    EXPECT_FALSE(file_exists("emplist.tmp"));
    l.release();
    // Named after the data file's final target, as the copy is.
    ASSERT_EQ(mkdir("office", 0700), 0);
    write_file_bytes("office/staff.dat", "");
    write_file_bytes("office/staff.tmp", "personal data");
    ASSERT_EQ(symlink("office/staff.dat", "linked.dat"), 0);
    ASSERT_EQ(l.acquire("linked.dat", lock_mode::exclusive), failed::nothing);
    EXPECT_FALSE(file_exists("office/staff.tmp"));
}

TEST(DirectoryLock, ALinkedDataFileIsLockedBesideItsTarget) {
    temp_work_dir dir;
    ASSERT_EQ(mkdir("shared", 0700), 0);
    ASSERT_EQ(symlink("shared/staff.dat", "emplist.dat"), 0);
    EXPECT_EQ(lock_path_for("emplist.dat"), "shared/staff.lck");
    directory_lock here, there;
    ASSERT_EQ(here.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    EXPECT_EQ(there.acquire("shared/staff.dat", lock_mode::exclusive), failed::busy);
}

TEST(DirectoryLock, NoLinkOrSpecialFileIsTakenAsTheLockFile) {
    temp_work_dir dir;
    write_file_bytes("victim", "keep");
    ASSERT_EQ(symlink("victim", "emplist.lck"), 0);
    directory_lock l;
    EXPECT_EQ(l.acquire("emplist.dat", lock_mode::exclusive), failed::lock);
    EXPECT_EQ(read_file_bytes("victim"), "keep");

    ASSERT_EQ(unlink("emplist.lck"), 0);
    ASSERT_EQ(mkfifo("emplist.lck", 0600), 0);  // would block an open without O_NONBLOCK
    EXPECT_EQ(l.acquire("emplist.dat", lock_mode::shared), failed::lock);
    EXPECT_FALSE(l.locked());
}

TEST(DirectoryLock, TheLockEndsWithAKilledProcess) {
    temp_work_dir dir;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        directory_lock l;
        const char c = l.acquire("emplist.dat", lock_mode::exclusive) == failed::nothing ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    directory_lock l;
    EXPECT_EQ(l.acquire("emplist.dat", lock_mode::shared), failed::busy);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(l.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
