// Delete Marked: the question and its keys, the count on the progress line,
// "emplist.dat" rewritten without the marked records byte for byte, and
// every failure leaving the old file whole.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_disk.h"
#include "tests/support/full_disk.h"
#include "tests/support/kill_points.h"
#include "tests/support/manager_fixture.h"
#include "tests/support/reader_only.h"

namespace {

// A stored record whose every byte follows a pattern of its own (seed), with
// the given deletion mark, so that a record out of place or a changed byte
// shows.
std::string stored(char seed, char mark) {
    return record_bytes(patterned_record(seed, {.last = std::string("Name") + seed, .mark = mark}));
}

// The question window's interior row 1, frame included.
const char* const question_line = "|║ Permanantly Delete Marked Records (Y,N)? _       ║|";

class DeleteMarked : public manager_test {
protected:
    // Answers Y and runs Delete Marked on to a failure message, which one
    // more key ends: the message stood alone on row 12 of main_window, with
    // the question window closed.
    void expect_failure_message(const std::string& text) {
        script.keys({'Y', 'x'});
        delete_marked();
        ASSERT_EQ(script.waits.size(), 2u);
        const wn_frame& f = script.waits.back();
        EXPECT_TRUE(shows_message(f, text));
        EXPECT_FALSE(frame_has(f, "DELETE RECORDS"));
    }
};

// ---------------------------------------------------------------------------
// The question

TEST_F(DeleteMarked, TheQuestionWindowAsksInItsPlace) {
    write_file_bytes("emplist.dat", stored('a', 0));
    script.key('N');
    delete_marked();

    ASSERT_EQ(script.waits.size(), 1u);
    const wn_frame& f = script.waits[0];
    // Frame at row 2, column 8, interior 50 x 3, in the alert attribute: the
    // title centred on the top frame, the question on interior row 1.
    EXPECT_TRUE(shows(f, 2, 8, R"(
        |╔══════════════════DELETE RECORDS══════════════════╗|
        |║                                                  ║|
        |║ Permanantly Delete Marked Records (Y,N)? _       ║|
        |║                                                  ║|
        |╚══════════════════════════════════════════════════╝|
    )"));
    EXPECT_TRUE(coloured(f, 2, 8, R"(
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWA|
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|
    )"));
    EXPECT_TRUE(main_window_blank());
}

// Only Y and N answer; everything else is ignored until one comes.
struct answer_case {
    const char* name;
    std::vector<int> keys;
    bool deletes;
};

class DeleteAnswer : public DeleteMarked, public ::testing::WithParamInterface<answer_case> {};

TEST_P(DeleteAnswer, OnlyYOrNAnswers) {
    const std::string before = stored('a', 0) + stored('b', '*');
    write_file_bytes("emplist.dat", before);
    for (int k : GetParam().keys) script.key(k);
    if (GetParam().deletes) script.key('x');  // HIT ANY KEY
    delete_marked();

    EXPECT_EQ(script.pending(), 0u);
    // Every ignored key left the question standing.
    for (std::size_t i = 0; i + 1 < GetParam().keys.size(); ++i)
        EXPECT_TRUE(shows(script.waits[i], 4, 8, question_line));
    EXPECT_EQ(file(), GetParam().deletes ? stored('a', 0) : before);
    EXPECT_FALSE(file_exists("emplist.tmp"));
    EXPECT_TRUE(main_window_blank());
}

INSTANTIATE_TEST_SUITE_P(Keys, DeleteAnswer,
                         ::testing::Values(answer_case{"upper_y", {'Y'}, true}, answer_case{"lower_y", {'y'}, true},
                                           answer_case{"upper_n", {'N'}, false}, answer_case{"lower_n", {'n'}, false},
                                           answer_case{"ignored_then_y", {ESC, ENTER, 'x', ' ', WN_KEY_F1, 'Y'}, true},
                                           answer_case{"ignored_then_n", {ESC, ENTER, 'm', WN_KEY_DOWN, 'n'}, false}),
                         by_case_name);

// ---------------------------------------------------------------------------
// The copy

TEST_F(DeleteMarked, AnyNonZeroMarkIsDeletedAndTheRestKeepTheirOrder) {
    const char marks[] = {0, '*', 0, 1, ' ', 0, static_cast<char>(0xFF), 0};
    std::string before, expected;
    int deleted = 0;
    for (int i = 0; i < 8; ++i) {
        const std::string rec = stored(static_cast<char>('a' + i), marks[i]);
        before += rec;
        if (marks[i] == 0)
            expected += rec;
        else
            ++deleted;
    }
    write_file_bytes("emplist.dat", before);
    script.keys({'Y', 'x'});
    delete_marked();

    EXPECT_EQ(file(), expected);
    EXPECT_FALSE(file_exists("emplist.tmp"));
    ASSERT_EQ(deleted, 4);

    // At the key wait: the count right after the progress text on interior
    // row 1, and the prompt centred on the bottom frame.
    ASSERT_EQ(script.waits.size(), 2u);
    const wn_frame& f = script.waits[1];
    EXPECT_TRUE(shows(f, 2, 8, R"(
        |╔══════════════════DELETE RECORDS══════════════════╗|
        |║                                                  ║|
        |║   Deleting Marked Records...4 Records Deleted.   ║|
        |║                                                  ║|
        |╚═════════════ HIT ANY KEY TO CONTINUE ════════════╝|
    )"));
    EXPECT_TRUE(coloured(f, 6, 8, "|AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|"));
    // The last record read stays in the buffer.
    EXPECT_EQ(record_bytes(mgr.current_record), before.substr(7 * SIZE));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(DeleteMarked, NoMarkedRecordGivesACountOfZeroAndTheSameRecords) {
    const std::string before = stored('a', 0) + stored('b', 0) + stored('c', 0);
    write_file_bytes("emplist.dat", before);
    script.keys({'y', ENTER});
    delete_marked();

    EXPECT_EQ(file(), before);
    EXPECT_TRUE(shows(script.waits[1], 4, 8, "|║   Deleting Marked Records...0 Records Deleted.   ║|"));
}

// With nothing to delete the file stays the very file it was, so that a
// colleague's Edit opened before it is still written back.
TEST_F(DeleteMarked, NoMarkedRecordLeavesTheFileItselfAndAnOpenEditSaves) {
    const std::string before = stored('a', 0) + stored('b', 0);
    write_file_bytes("emplist.dat", before);
    struct stat old {};
    ASSERT_EQ(stat("emplist.dat", &old), 0);
    employee_record rec{};
    long long index = -1;
    bool deleted_meanwhile = false;
    const failure edit = scan_employee_file(
        "emplist.dat", rec, index,
        [&] {
            if (index != 1) return scan_action::keep;
            script.keys({'Y', 'x'});
            delete_marked();
            deleted_meanwhile = true;
            rec.phone_ext[0] = '7';
            rec.phone_ext[1] = '\0';
            return scan_action::rewrite;
        },
        scan_locking::checked_records, no_lock_wait);
    ASSERT_TRUE(deleted_meanwhile);
    EXPECT_FALSE(edit) << edit.why();
    EXPECT_TRUE(shows(script.waits[1], 4, 8, "|║   Deleting Marked Records...0 Records Deleted.   ║|"));
    struct stat now {};
    ASSERT_EQ(stat("emplist.dat", &now), 0);
    EXPECT_EQ(now.st_ino, old.st_ino);
    EXPECT_EQ(file().substr(0, SIZE), stored('a', 0));
    EXPECT_EQ(file().substr(SIZE + 32, 2), std::string("7\0", 2));
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

TEST_F(DeleteMarked, AnEmptyFileStaysEmpty) {
    write_file_bytes("emplist.dat", "");
    script.keys({'Y', 'x'});
    delete_marked();
    EXPECT_TRUE(file_exists("emplist.dat"));
    EXPECT_EQ(file(), "");
    EXPECT_TRUE(shows(script.waits[1], 4, 8, "|║   Deleting Marked Records...0 Records Deleted.   ║|"));
}

TEST_F(DeleteMarked, EveryRecordMarkedLeavesAnEmptyFile) {
    write_file_bytes("emplist.dat", stored('a', '*') + stored('b', '*'));
    script.keys({'Y', 'x'});
    delete_marked();
    EXPECT_EQ(file(), "");
    EXPECT_TRUE(shows(script.waits[1], 4, 8, "|║   Deleting Marked Records...2 Records Deleted.   ║|"));
}

// ---------------------------------------------------------------------------
// Failures: the message on main_window, and the old file whole

TEST_F(DeleteMarked, MissingEmployeeFileIsReportedAfterTheWindowCloses) {
    ASSERT_NO_FATAL_FAILURE(expect_failure_message("Can Not Open EMPLIST.DAT File."));
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_FALSE(file_exists("emplist.tmp"));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(DeleteMarked, ScratchFileThatCannotBeCreatedLeavesTheFileAlone) {
    // A directory of that name, not empty, cannot be opened for writing,
    // whoever runs the test.
    const std::string before = stored('a', '*') + stored('b', 0);
    write_file_bytes("emplist.dat", before);
    std::filesystem::create_directory("emplist.tmp");
    write_file_bytes("emplist.tmp/keep", "k");
    ASSERT_NO_FATAL_FAILURE(expect_failure_message("Can Create Temporary Data File."));
    EXPECT_EQ(file(), before);
    EXPECT_EQ(read_file_bytes("emplist.tmp/keep"), "k");  // not ours to remove
    EXPECT_TRUE(main_window_blank());
}

TEST_F(DeleteMarked, CopyThatCannotBeWrittenOutLeavesTheFileWhole) {
    // The disk fails part way through the copy: nothing is renamed.
    const std::string before = stored('a', '*') + stored('b', 0) + stored('c', 0);
    write_file_bytes("emplist.dat", before);
    {
        failing_disk disk(failing_disk::fails::writes, SIZE + 7);
        ASSERT_NO_FATAL_FAILURE(expect_failure_message("Delete Failed: EMPLIST.DAT Unchanged."));
    }
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(file_exists("emplist.tmp"));
    // No count was claimed.
    for (const wn_frame& f : script.waits) EXPECT_FALSE(frame_has(f, "Records Deleted"));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(DeleteMarked, APlantedLinkAtTheScratchNameIsNotWrittenThrough) {
    // Someone's file behind a link named like the scratch file: the link
    // goes, the file it points to keeps its bytes, and the copy is made.
    const std::string before = stored('a', '*') + stored('b', 0);
    write_file_bytes("emplist.dat", before);
    write_file_bytes("victim", "not yours");
    ASSERT_EQ(symlink("victim", "emplist.tmp"), 0);
    script.keys({'Y', 'x'});
    delete_marked();
    EXPECT_EQ(file(), stored('b', 0));
    EXPECT_EQ(read_file_bytes("victim"), "not yours");
    struct stat st {};
    EXPECT_NE(lstat("emplist.tmp", &st), 0);
    ASSERT_EQ(lstat("emplist.dat", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(DeleteMarked, EmployeeFileThatCannotBeReadIsNotReplaced) {
    // A directory in the employee file's place cannot be opened as one, and
    // nothing takes its place.
    std::filesystem::create_directory("emplist.dat");
    write_file_bytes("emplist.dat/keep", "k");
    ASSERT_NO_FATAL_FAILURE(expect_failure_message("Can Not Open EMPLIST.DAT File."));
    EXPECT_EQ(read_file_bytes("emplist.dat/keep"), "k");
    EXPECT_FALSE(file_exists("emplist.tmp"));
    EXPECT_TRUE(main_window_blank());
}

// Someone who may read "emplist.dat" but not write it (a colleague given
// the file read-only in a shared directory) deletes nothing: the file is
// refused as Add Employee and the scans refuse it, and stays its owner's.
TEST_F(DeleteMarked, AFileThatMayNotBeWrittenIsNotReplaced) {
    const std::string before = stored('a', '*') + stored('b', 0);
    write_file_bytes("emplist.dat", before);
    ASSERT_TRUE(reader_only::make_read_only("emplist.dat"));
    struct stat owner {};
    ASSERT_EQ(stat("emplist.dat", &owner), 0);
    const int shown = reader_only::run([this] {
        script.keys({'Y', 'x'});
        delete_marked();
        return script.waits.size() == 2 && shows_message(script.waits.back(), "Can Not Open EMPLIST.DAT File.") ? 0 : 1;
    });
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(file(), before);
    struct stat now {};
    ASSERT_EQ(stat("emplist.dat", &now), 0);
    EXPECT_EQ(now.st_ino, owner.st_ino);
    EXPECT_EQ(now.st_uid, owner.st_uid);
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

// A second name for the file (a hard link someone made as a backup) is
// never split from it: the replacement is refused and said.
TEST_F(DeleteMarked, AHardLinkedFileIsNotSplit) {
    const std::string before = stored('a', '*') + stored('b', 0);
    write_file_bytes("emplist.dat", before);
    ASSERT_EQ(link("emplist.dat", "backup.dat"), 0);
    ASSERT_NO_FATAL_FAILURE(expect_failure_message("EMPLIST.DAT Is Hard-Linked: Nothing Changed."));
    EXPECT_EQ(file(), before);
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(stat("emplist.dat", &a), 0);
    ASSERT_EQ(stat("backup.dat", &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

// A colleague in a directory the user may not write, whose files they may
// only read: the message names the file, which could not be changed
// anyway, not the lock file that could not be made; where only the
// directory refuses, the copy that could not be made.
TEST_F(DeleteMarked, InADirectoryThatMayNotBeWrittenTheMessageNamesTheRealCause) {
    if (geteuid() != 0) GTEST_SKIP() << "another user is needed";
    struct {
        const char* name;
        mode_t file_mode;
        const char* shown;
    } cases[] = {
        {"file read-only", 0644, "Can Not Open EMPLIST.DAT File."},
        {"file writable", 0666, "Can Create Temporary Data File."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = stored('a', '*') + stored('b', 0);
        write_file_bytes("emplist.dat", before);
        ASSERT_EQ(chmod("emplist.dat", c.file_mode), 0);
        ASSERT_EQ(chmod(".", 0755), 0);
        script.waits.clear();
        const int shown = child_process::run(
            [] { return setgid(reader_only::other_group) == 0 && setuid(reader_only::other_user) == 0; },
            [&] {
                script.keys({'Y', 'x'});
                delete_marked();
                return shows_message(script.waits.back(), c.shown) ? 0 : 1;
            });
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(file(), before);
    }
}

// In a sticky directory a colleague's file may be changed in place but not
// replaced: Delete Marked says so before it writes anything.
TEST_F(DeleteMarked, InAStickyDirectoryAColleaguesFileIsNotReplaced) {
    if (geteuid() != 0) GTEST_SKIP() << "another user is needed";
    const std::string before = stored('a', '*') + stored('b', 0);
    write_file_bytes("emplist.dat", before);
    ASSERT_EQ(chmod("emplist.dat", 0666), 0);
    ASSERT_EQ(chmod(".", 01777), 0);
    const int shown =
        child_process::run([] { return setgid(reader_only::other_group) == 0 && setuid(reader_only::other_user) == 0; },
                           [&] {
                               script.keys({'Y', 'x'});
                               delete_marked();
                               return shows_message(script.waits.back(), "Can Not Replace EMPLIST.DAT File.") ? 0 : 1;
                           });
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

TEST_F(DeleteMarked, ALeftoverScratchFileIsReplacedByTheNewCopy) {
    const std::string before = stored('a', 0) + stored('b', '*');
    write_file_bytes("emplist.dat", before);
    write_file_bytes("emplist.tmp", std::string(3 * SIZE, 'z'));
    script.keys({'Y', 'x'});
    delete_marked();
    EXPECT_EQ(file(), stored('a', 0));
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

TEST_F(DeleteMarked, AFullDiskOrAReadErrorLeavesTheFileWhole) {
    std::string before;
    for (int n = 0; n < 40; ++n) before += stored(static_cast<char>('a' + n % 26), n % 4 == 0 ? '*' : 0);
    write_file_bytes("emplist.dat", before);
    // The copy cannot grow past ten records.
    script.keys({'Y', 'x'});
    const int status = run_on_full_disk(10 * SIZE, [this] {
        delete_marked();
        return shows_message(script.waits.back(), "Delete Failed: EMPLIST.DAT Unchanged.") ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(file_exists("emplist.tmp"));
    // A read that fails part way through the old file, on the keys the
    // child took in its own copy of the script.
    {
        failing_disk disk(failing_disk::fails::reads, 7 * SIZE);
        delete_marked();
    }
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Delete Failed: EMPLIST.DAT Unchanged."));
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

// ---------------------------------------------------------------------------
// The replaced file is the same file to its users

TEST_F(DeleteMarked, TheNewFileKeepsTheOldOnesMode) {
    for (mode_t mode : {0600u, 0660u}) {
        SCOPED_TRACE(mode);
        write_file_bytes("emplist.dat", stored('a', '*') + stored('b', 0));
        ASSERT_EQ(chmod("emplist.dat", mode), 0);
        script.keys({'Y', 'x'});
        delete_marked();
        EXPECT_EQ(file(), stored('b', 0));
        struct stat st {};
        ASSERT_EQ(stat("emplist.dat", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST_F(DeleteMarked, ALinkedEmployeeFileStaysALinkAndItsTargetIsReplaced) {
    ASSERT_EQ(mkdir("office", 0700), 0);
    write_file_bytes("office/staff.dat", stored('a', '*') + stored('b', 0));
    ASSERT_EQ(symlink("office/staff.dat", "emplist.dat"), 0);
    script.keys({'Y', 'x'});
    delete_marked();
    struct stat st {};
    ASSERT_EQ(lstat("emplist.dat", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file_bytes("office/staff.dat"), stored('b', 0));
    EXPECT_FALSE(file_exists("office/emplist.tmp"));
}

TEST_F(DeleteMarked, AnotherManagersWorkIsWaitedForOrNothingIsDeleted) {
    const std::string before = stored('a', '*') + stored('b', 0);
    write_file_bytes("emplist.dat", before);
    directory_lock other;
    ASSERT_EQ(other.acquire("emplist.dat", lock_mode::shared), failed::nothing);
    mgr.lock_wait_limit = std::chrono::milliseconds(300);
    int pauses = 0;
    mgr.lock_pause = [&](std::chrono::milliseconds) { ++pauses; };
    ASSERT_NO_FATAL_FAILURE(expect_failure_message("Directory Busy: Nothing Changed."));
    EXPECT_EQ(pauses, 3);
    EXPECT_EQ(file(), before);
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

// Whether another manager could take the directory's lock at this moment.
bool lock_free() {
    directory_lock other;
    return other.acquire("emplist.dat", lock_mode::exclusive) == failed::nothing;
}

struct lock_release_case {
    const char* name;
    bool scratch_blocked;  // a directory in the scratch file's place
    bool disk_fails;       // the copy's writes fail
    const char* shown;     // the text of the last screen waited on
};

void PrintTo(const lock_release_case& c, std::ostream* os) { *os << c.name; }

class DeleteMarkedLock : public DeleteMarked, public ::testing::WithParamInterface<lock_release_case> {};

// The lock goes as soon as the file is replaced or the attempt has failed:
// a person who leaves the count or a failure message on the screen keeps
// no other manager, and no printer, waiting.
TEST_P(DeleteMarkedLock, NoKeyIsWaitedForWithTheLockHeld) {
    const lock_release_case& c = GetParam();
    write_file_bytes("emplist.dat", stored('a', '*') + stored('b', 0));
    if (c.scratch_blocked) {
        std::filesystem::create_directory("emplist.tmp");
        write_file_bytes("emplist.tmp/keep", "k");
    }
    int waits_locked = 0;
    script.on_wait = [&] {
        if (!lock_free()) ++waits_locked;
    };
    script.keys({'Y', 'x'});
    {
        std::optional<failing_disk> disk;
        if (c.disk_fails) disk.emplace(failing_disk::fails::writes, 0);
        delete_marked();
    }
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.waits.size(), 2u);
    EXPECT_TRUE(frame_has(script.waits.back(), c.shown));
    EXPECT_EQ(waits_locked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, DeleteMarkedLock,
    ::testing::Values(lock_release_case{"RecordsDeleted", false, false, "1 Records Deleted."},
                      lock_release_case{"ScratchFileRefused", true, false, "Can Create Temporary Data File."},
                      lock_release_case{"CopyNotWritten", false, true, "Delete Failed: EMPLIST.DAT Unchanged."}),
    by_case_name);

// Killed at each step, Delete Marked leaves the old file or the new one,
// whole; its lock goes with it, and the next run starts cleanly.
TEST_F(DeleteMarked, AKilledRunLeavesTheOldFileOrTheNewOneWhole) {
    std::string before, after;
    for (int n = 0; n < 300; ++n) {
        const char mark = n % 3 == 0 ? '*' : 0;
        before += stored(static_cast<char>('a' + n % 26), mark);
        if (mark == 0) after += stored(static_cast<char>('a' + n % 26), mark);
    }
    struct {
        kill_point at;
        bool replaced;
    } cases[] = {
        {{"before the first write", 0, -1}, false},
        {{"part way through the copy", SIZE * 50 + 7, -1}, false},
        {{"at the copy's fsync", static_cast<std::size_t>(-1), 0}, false},
        {{"at the directory's fsync, after the rename", static_cast<std::size_t>(-1), 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.name);
        write_file_bytes("emplist.dat", before);
        script.keys({'Y', 'x'});
        ASSERT_TRUE(run_killed_at(c.at, [] { delete_marked(); }));
        EXPECT_TRUE(file() == (c.replaced ? after : before));
        // Whoever takes the lock to write next (here an Add, a scan, any
        // writer) removes the copy of every entry the killed run left.
        directory_lock lock;
        EXPECT_EQ(lock.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
        EXPECT_FALSE(file_exists("emplist.tmp"));
        lock.release();
        // The next run (on the keys the child took in its own copy of the
        // script) clears what the killed one left.
        write_file_bytes("emplist.dat", before);
        delete_marked();
        EXPECT_TRUE(file() == after);
        EXPECT_FALSE(file_exists("emplist.tmp"));
    }
}

// Whether an open descriptor of this process refers to the file (device and
// inode) and the file has no name left: the old employee file kept open.
bool open_without_a_name(const struct stat& file) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        if (stat(entry.path().c_str(), &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino &&
            st.st_nlink == 0)
            return true;
    }
    return false;
}

// Calls on_show each time the screen is shown, not only at key waits.
class showing_backend : public recording_backend {
public:
    std::function<void(const wn_frame&)> on_show;
    void show(const wn_frame& frame) override {
        recording_backend::show(frame);
        if (on_show) on_show(frame);
    }
};

class DeleteMarkedShown : public manager_test_on<showing_backend> {};

// The old file's blocks are freed at its last close: it is still open when
// the count is first shown, with the new file in its place, and closed
// before Delete Marked returns.
TEST_F(DeleteMarkedShown, TheOldFileIsClosedOnlyOnceTheCountIsShown) {
    const std::string before = stored('a', '*') + stored('b', 0);
    write_file_bytes("emplist.dat", before);
    struct stat old {};
    ASSERT_EQ(stat("emplist.dat", &old), 0);
    std::optional<bool> open_when_shown;
    std::string file_when_shown;
    script.on_show = [&](const wn_frame& f) {
        if (!open_when_shown && frame_has(f, "1 Records Deleted.")) {
            open_when_shown = open_without_a_name(old);
            file_when_shown = file();
        }
    };
    script.keys({'Y', 'x'});
    delete_marked();
    script.on_show = nullptr;
    ASSERT_TRUE(open_when_shown.has_value());
    EXPECT_TRUE(*open_when_shown);
    EXPECT_EQ(file_when_shown, stored('b', 0));
    EXPECT_FALSE(open_without_a_name(old));
    EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
