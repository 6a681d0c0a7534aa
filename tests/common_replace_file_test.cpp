// Replacing a file whole: the new bytes in place or the old ones untouched,
// modes and group kept, links neither written through nor turned into
// copies, scratch files that are the program's own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "common/file_io.h"
#include "common/replace_file.h"
#include "tests/support/failing_disk.h"
#include "tests/support/reader_only.h"
#include "tests/support/test_dir.h"

namespace {

// Uses lstat, so a link is described itself and not its target; the tests that ask whether a name
// is still a link depend on that. If the call fails the zeroed struct comes back, whose mode is
// neither a link nor a regular file.
struct stat stat_of(const char* path) {
    struct stat st {};
    lstat(path, &st);
    return st;
}

// Counts every name in the directory, whatever its kind, without "." and "..". That finds a
// scratch file left behind even when its name was made up by the replacement and the test can't
// know it.
int entries_in(const char* dir) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

// Only the name is given, without a directory: the scratch file is made beside the final target.
// Options without a name get a unique one for each replacement.
replacement_options fixed_scratch(const char* name) {
    replacement_options o;
    o.scratch_name = name;
    return o;
}

// The full course of a replacement: begin makes the scratch file, write adds to it, and commit
// puts it in the target's place. Until commit, a reader of the target sees the old bytes.
TEST(FileReplacement, BytesLargerThanTheBufferArriveWholeAndInOrder) {
    temp_work_dir dir;
    write_file_bytes("emplist.dat", "old");
    std::string bytes;
    // The values run 0, 7, 14 up to 245, then 1 at i = 36, and repeat only after 251 bytes. A
    // piece lost, doubled or out of order therefore changes the bytes, unless it is displaced by a
    // multiple of 251.
    for (std::size_t i = 0; i < 3 * replacement_buffer_size + 17; ++i) bytes += static_cast<char>(i * 7 % 251);
    file_replacement r;
    ASSERT_TRUE(r.begin("emplist.dat", fixed_scratch("emplist.tmp")));
    // Pieces of several sizes: small ones gathered, one larger than the buffer.
    std::size_t at = 0;
    // These pieces add up to the buffer size plus 4323. The last write gets the rest, twice the
    // buffer size less 4306, so the buffer must hold at least 2153 bytes or that subtraction wraps
    // around.
    for (std::size_t piece : {std::size_t{221}, replacement_buffer_size + 5, std::size_t{1}, std::size_t{4096}}) {
        ASSERT_TRUE(r.write(bytes.data() + at, piece));
        at += piece;
    }
    ASSERT_TRUE(r.write(bytes.data() + at, bytes.size() - at));
    EXPECT_TRUE(file_exists("emplist.tmp"));
    EXPECT_EQ(read_file_bytes("emplist.dat"), "old");
    ASSERT_TRUE(r.commit());
    EXPECT_TRUE(read_file_bytes("emplist.dat") == bytes);
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

// The data flushes a replacement asks for, counted.
int data_flushes = 0;

TEST(FileReplacement, OnlyADurableReplacementWaitsForTheDisk) {
    temp_work_dir dir;
    const file_io_calls saved = file_io;
    // Counts the call and passes it on to the real one. The lambda captures nothing, which is why
    // the count lives outside the test.
    file_io.fdatasync = [](int fd) {
        ++data_flushes;
        return system_file_io.fdatasync(fd);
    };
    for (const bool durable : {true, false}) {
        SCOPED_TRACE(durable);
        write_file_bytes("directry.prn", "old");
        data_flushes = 0;
        replacement_options o;
        o.durable = durable;
        // Either way the file is replaced whole.
        ASSERT_FALSE(replace_whole_file("directry.prn", "new", 3, o));
        EXPECT_EQ(read_file_bytes("directry.prn"), "new");
        EXPECT_EQ(data_flushes, durable ? 1 : 0);
        EXPECT_EQ(entries_in("."), 1);
    }
    // file_io is shared by the whole program, so the real calls go back in before another test
    // runs.
    file_io = saved;
}

TEST(FileReplacement, TheNewFileKeepsTheOldOnesMode) {
    // The replacement is a new file and has to be given the old mode explicitly. Left to creation
    // alone, 0660 under a umask of 022 would come out as 0640.
    for (mode_t mode : {0600u, 0660u, 0640u, 0604u}) {
        temp_work_dir dir;
        write_file_bytes("printer.cfg", "old");
        ASSERT_EQ(chmod("printer.cfg", mode), 0);
        // replace_whole_file returns a failure, which is true when something went wrong, so
        // ASSERT_FALSE means it worked. begin, write and commit are the other way round and return
        // true on success.
        ASSERT_FALSE(replace_whole_file("printer.cfg", "new", 3, fixed_scratch("printer.cfg.new")));
        EXPECT_EQ(read_file_bytes("printer.cfg"), "new");
        EXPECT_EQ(mode_of("printer.cfg"), mode) << std::oct << mode;
    }
}

TEST(FileReplacement, ANewFileIsPrivateUnderAnyUmask) {
    for (mode_t mask : {000u, 022u, 077u}) {
        temp_work_dir dir;
        const mode_t old = umask(mask);
        const bool ok = !replace_whole_file("emplist.dat", "x", 1, fixed_scratch("emplist.tmp"));
        // The umask belongs to the whole process, so it is put back before the ASSERT, which
        // leaves the test when it fails.
        umask(old);
        ASSERT_TRUE(ok);
        // None of the three masks takes a bit from 0600, so the result is 0600 each time. The mask
        // 000 is the telling one: it would let through any wider mode the file was created with.
        EXPECT_EQ(mode_of("emplist.dat"), 0600u & ~mask);
    }
}

TEST(FileReplacement, TheNewFileKeepsTheOldOnesGroupWhereItMay) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file another group needs a group to give";
    temp_work_dir dir;
    const gid_t other = 4242;
    write_file_bytes("emplist.dat", "old");
    // A user id of -1 leaves the owner as it is. The group comes before the mode because chown may
    // clear the set-group-ID bit that the chmod then sets.
    ASSERT_EQ(chown("emplist.dat", static_cast<uid_t>(-1), other), 0);
    ASSERT_EQ(chmod("emplist.dat", 02660), 0);
    ASSERT_FALSE(replace_whole_file("emplist.dat", "new", 3, fixed_scratch("emplist.tmp")));
    EXPECT_EQ(stat_of("emplist.dat").st_gid, other);
    EXPECT_EQ(mode_of("emplist.dat"), 02660u);
}

// In a directory set up for a group (set-group-ID and group-writable) a new
// file is the group's to share: 0660 less the umask; elsewhere 0600.
TEST(FileReplacement, ANewFileInAGroupDirectoryIsTheGroups) {
    // In the first row of cases the directory has both bits, so 0660 less the mask applies: with
    // 022 that is 0640. In the second row 02750 lacks group write, 00770 lacks set-group-ID and
    // 02700 lacks group write, so the file stays at 0600.
    struct {
        mode_t directory;
        mode_t mask;
        mode_t expected;
    } cases[] = {
        {02770, 000, 0660}, {02770, 002, 0660}, {02770, 022, 0640},
        {02750, 000, 0600}, {00770, 000, 0600}, {02700, 000, 0600},
    };
    for (const auto& c : cases) {
        // The trace prints decimal numbers: directory 02770 shows as 1528 and mask 022 as 18.
        SCOPED_TRACE(std::to_string(c.directory) + " " + std::to_string(c.mask));
        temp_work_dir dir;
        ASSERT_EQ(mkdir("shared", 0700), 0);
        // mkdir's mode is cut by the umask, so chmod sets the exact bits, set-group-ID among them.
        ASSERT_EQ(chmod("shared", c.directory), 0);
        const mode_t old = umask(c.mask);
        const bool ok = !replace_whole_file("shared/printer.cfg", "x", 1, fixed_scratch("printer.cfg.new"));
        umask(old);
        ASSERT_TRUE(ok);
        EXPECT_EQ(mode_of("shared/printer.cfg"), c.expected) << std::oct << mode_of("shared/printer.cfg");
    }
}

// A file a user writes for themselves (an export, a report) keeps its own
// mode in a group directory: only the directory's own files are shared.
TEST(FileReplacement, AFileNotSharedKeepsItsModeInAGroupDirectory) {
    for (const mode_t mode : {0600u, 0666u}) {
        temp_work_dir dir;
        ASSERT_EQ(chmod(".", 02770), 0);
        replacement_options o;
        o.links = link_rule::replace_link;
        o.new_file_mode = mode;
        // With sharing on, this directory would turn a new file's 0600 into 0660. With it off,
        // only the umask of 002 acts on the mode asked for: 0600 stays, 0666 becomes 0664.
        o.shared_with_group = false;
        const mode_t old = umask(002);
        const bool ok = !replace_whole_file("out.csv", "x", 1, o);
        umask(old);
        ASSERT_TRUE(ok);
        EXPECT_EQ(mode_of("out.csv"), mode & ~0002u) << std::oct << mode_of("out.csv");
    }
}

// A data file with a second name is refused whole: renaming a copy over
// one name would leave the other on the old bytes, the file split in two.
TEST(FileReplacement, AHardLinkedDataFileIsRefusedNotSplit) {
    temp_work_dir dir;
    write_file_bytes("emplist.dat", "old");
    ASSERT_EQ(link("emplist.dat", "backup.dat"), 0);
    file_replacement r;
    EXPECT_FALSE(r.begin("emplist.dat", fixed_scratch("emplist.tmp")));
    EXPECT_EQ(r.last_failure().error, EMLINK);
    EXPECT_EQ(r.last_failure(), failed::replace);
    // The same question asked without starting anything, so a caller can learn of the refusal
    // before doing any work. It must agree with begin on the error.
    const failure refused = replacement_refusal("emplist.dat", link_rule::replace_target);
    EXPECT_TRUE(refused);
    EXPECT_EQ(refused.error, EMLINK);
    EXPECT_EQ(read_file_bytes("emplist.dat"), "old");
    // Both names still lead to one file, and two entries mean no scratch file was left by the
    // refusal.
    EXPECT_EQ(stat_of("emplist.dat").st_ino, stat_of("backup.dat").st_ino);
    EXPECT_EQ(entries_in("."), 2);
    // A report the program writes from scratch replaces its own name only.
    replacement_options report;
    report.links = link_rule::replace_link;
    // Allowed under replace_link: the rename gives this name a new file, while backup.dat keeps
    // the old one with its bytes.
    EXPECT_FALSE(replace_whole_file("emplist.dat", "new", 3, report));
    EXPECT_EQ(read_file_bytes("backup.dat"), "old");
}

// Each failure says which step it was, for the message that names it.
TEST(FileReplacement, AFailureSaysItsStep) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", "old");
    failure step;
    {
        // The block limits the failing disk to this one replacement; the file helpers below need
        // writes that work.
        failing_disk disk(failing_disk::fails::writes, 0);
        step = replace_whole_file("printer.cfg", "new", 3, fixed_scratch("printer.cfg.new"));
    }
    EXPECT_EQ(step, failed::write);
    std::filesystem::create_directory("printer.cfg.new");
    // A directory that isn't empty can be removed neither by unlink nor by rmdir, so the scratch
    // name can't be freed and the step that fails is the creation.
    write_file_bytes("printer.cfg.new/keep", "k");
    step = replace_whole_file("printer.cfg", "new", 3, fixed_scratch("printer.cfg.new"));
    EXPECT_EQ(step, failed::create);
    // Empty options mean a unique scratch name, so the directory blocking the fixed name is no
    // longer in the way.
    step = replace_whole_file("printer.cfg", "new", 3, {});
    EXPECT_EQ(step, failed::nothing);
    EXPECT_EQ(read_file_bytes("printer.cfg"), "new");
}

// A person who may read the file but not write it cannot replace it
// either, though the directory lets them create files: the replacement
// would give them the file, and its bytes, behind its owner's back.
TEST(FileReplacement, AFileThatMayNotBeWrittenIsNotReplaced) {
    temp_work_dir dir;
    write_file_bytes("emplist.dat", "old");
    ASSERT_TRUE(reader_only::make_read_only("emplist.dat"));
    // Each check that fails in the child gives its own bit.
    enum : int { began = 1, wrong_error = 2, thought_possible = 4, wrong_possible_error = 8 };
    // The checks run in a child, where a failed EXPECT would not reach this test, so the outcome
    // comes back as bits in one number. 0 means all four held; 12 (4 + 8) means
    // replacement_refusal saw no obstacle, as then its error isn't EACCES either.
    const int failed = reader_only::run([] {
        int bits = 0;
        file_replacement r;
        if (r.begin("emplist.dat", fixed_scratch("emplist.tmp"))) bits |= began;
        if (r.last_failure().error != EACCES) bits |= wrong_error;
        const failure refused = replacement_refusal("emplist.dat", link_rule::replace_target);
        if (!refused) bits |= thought_possible;
        if (refused.error != EACCES) bits |= wrong_possible_error;
        return bits;
    });
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(read_file_bytes("emplist.dat"), "old");
    EXPECT_EQ(entries_in("."), 1);  // no scratch file
}

TEST(FileReplacement, ALinkedDataFileStaysALinkAndItsTargetGetsTheBytes) {
    temp_work_dir dir;
    ASSERT_EQ(mkdir("shared", 0700), 0);
    write_file_bytes("shared/staff.dat", "old");
    ASSERT_EQ(chmod("shared/staff.dat", 0660), 0);
    ASSERT_EQ(symlink("shared/staff.dat", "emplist.dat"), 0);
    file_replacement r;
    ASSERT_TRUE(r.begin("emplist.dat", fixed_scratch("emplist.tmp")));
    EXPECT_EQ(r.scratch_path(), "shared/emplist.tmp");  // beside the target: one disk, one rename
    ASSERT_TRUE(r.write("new", 3));
    ASSERT_TRUE(r.commit());
    // The rename must go over shared/staff.dat. Done over emplist.dat, it would turn the link into
    // a separate copy and leave the shared file with the old bytes.
    EXPECT_TRUE(S_ISLNK(stat_of("emplist.dat").st_mode));
    EXPECT_EQ(read_file_bytes("shared/staff.dat"), "new");
    EXPECT_EQ(mode_of("shared/staff.dat"), 0660u);
    EXPECT_EQ(entries_in("shared"), 1);
}

TEST(FileReplacement, AReportReplacesAPlantedLinkAndNeverWritesThroughIt) {
    temp_work_dir dir;
    write_file_bytes("victim", "someone else's");
    ASSERT_EQ(symlink("victim", "directry.prn"), 0);
    replacement_options o;
    o.links = link_rule::replace_link;
    ASSERT_FALSE(replace_whole_file("directry.prn", "report", 6, o));
    // Renaming over a link replaces the link itself, so the name is now a regular file and the
    // link's target is untouched.
    EXPECT_TRUE(S_ISREG(stat_of("directry.prn").st_mode));
    EXPECT_EQ(read_file_bytes("directry.prn"), "report");
    EXPECT_EQ(read_file_bytes("victim"), "someone else's");
    EXPECT_EQ(entries_in("."), 2);  // no scratch file left
}

TEST(FileReplacement, APlantedLinkAtAFixedScratchNameIsRemovedNotFollowed) {
    temp_work_dir dir;
    write_file_bytes("victim", "keep");
    ASSERT_EQ(symlink("victim", "emplist.tmp"), 0);
    ASSERT_FALSE(replace_whole_file("emplist.dat", "new", 3, fixed_scratch("emplist.tmp")));
    EXPECT_EQ(read_file_bytes("victim"), "keep");
    EXPECT_EQ(read_file_bytes("emplist.dat"), "new");
    // Checks that the link was not reused as the scratch file: the rename would then have moved it
    // here, and emplist.dat would be a link to victim.
    EXPECT_TRUE(S_ISREG(stat_of("emplist.dat").st_mode));
    EXPECT_FALSE(file_exists("emplist.tmp"));
}

TEST(FileReplacement, UniqueScratchNamesLetTwoRunsReplaceAtOnce) {
    temp_work_dir dir;
    replacement_options o;
    o.links = link_rule::replace_link;
    file_replacement a, b;
    // Both are begun before either commits. With one shared scratch name the two would get in each
    // other's way; with two names each commit replaces the file whole, and the later one,
    // "second", stays.
    ASSERT_TRUE(a.begin("directry.prn", o));
    ASSERT_TRUE(b.begin("directry.prn", o));
    EXPECT_NE(a.scratch_path(), b.scratch_path());
    ASSERT_TRUE(a.write("first", 5));
    ASSERT_TRUE(b.write("second", 6));
    ASSERT_TRUE(a.commit());
    ASSERT_TRUE(b.commit());
    EXPECT_EQ(read_file_bytes("directry.prn"), "second");
    EXPECT_EQ(entries_in("."), 1);
}

TEST(FileReplacement, AFailedWriteLeavesTheOldFileAndNoScratch) {
    temp_work_dir dir;
    write_file_bytes("emplist.dat", "old");
    const std::string bytes(2 * replacement_buffer_size, 'n');
    file_replacement r;
    ASSERT_TRUE(r.begin("emplist.dat", fixed_scratch("emplist.tmp")));
    {
        failing_disk disk(failing_disk::fails::writes, 1000, ENOSPC);
        // The result is left unchecked on purpose of the test: once a write has failed, commit
        // must fail too, so a caller who looks only at commit still learns of it.
        r.write(bytes.data(), bytes.size());
        EXPECT_FALSE(r.commit());
    }
    EXPECT_EQ(r.last_failure().error, ENOSPC);
    // r is still alive here, so the scratch file was removed by the failure itself and not by r's
    // destructor.
    EXPECT_EQ(read_file_bytes("emplist.dat"), "old");
    EXPECT_EQ(entries_in("."), 1);
}

TEST(FileReplacement, ADirectoryOrFifoInTheTargetsPlaceIsRefused) {
    temp_work_dir dir;
    ASSERT_EQ(mkdir("emplist.dat", 0700), 0);
    ASSERT_EQ(mkfifo("directry.prn", 0600), 0);
    file_replacement r;
    EXPECT_FALSE(r.begin("emplist.dat", fixed_scratch("emplist.tmp")));
    EXPECT_EQ(r.last_failure().error, EISDIR);
    replacement_options o;
    o.links = link_rule::replace_link;
    // The same object is used again after a refused begin. A rename would succeed over a FIFO and
    // silently do away with it, so it has to be refused beforehand, even under replace_link.
    EXPECT_FALSE(r.begin("directry.prn", o));
    EXPECT_EQ(r.last_failure().error, EINVAL);
    EXPECT_EQ(entries_in("."), 2);
}

TEST(FileReplacement, AnAbandonedReplacementChangesNothing) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", "old");
    {
        file_replacement r;
        ASSERT_TRUE(r.begin("printer.cfg", fixed_scratch("printer.cfg.new")));
        ASSERT_TRUE(r.write("new", 3));
    }
    // r was destroyed without a commit, and its destructor removed the scratch file with the bytes
    // written so far.
    EXPECT_EQ(read_file_bytes("printer.cfg"), "old");
    EXPECT_EQ(entries_in("."), 1);
}

TEST(FileReplacement, PossibleOnlyWhereFilesCanBeCreated) {
    temp_work_dir dir;
    // No refusal although printer.cfg doesn't exist: a missing file can be created, so only the
    // directory matters.
    EXPECT_FALSE(replacement_refusal("printer.cfg"));
    EXPECT_TRUE(replacement_refusal("no-such-dir/printer.cfg"));
    temp_work_dir doomed;
    // The newer temp_work_dir is now the current directory. Once it is removed, relative names
    // lead into a directory that no longer exists, and creating a file there gives ENOENT.
    ASSERT_EQ(rmdir(doomed.path().c_str()), 0);
    const failure refused = replacement_refusal("printer.cfg", link_rule::replace_target);
    EXPECT_TRUE(refused);
    EXPECT_EQ(refused.error, ENOENT);
}

}  // namespace
