// Replacements that share a directory: two data files side by side, each
// replaced under its own lock, and a report replacing a planted link.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "common/employee_file.h"
#include "common/lock.h"
#include "common/path.h"
#include "common/replace_file.h"
#include "tests/support/test_dir.h"

namespace {

// The options Delete Marked replaces a data file with; the name lives in
// the holder for as long as the options are used.
replacement_options employee_scratch(const std::string& data_path, std::string& name_holder) {
    name_holder = base_name(employee_scratch_path_for(data_path));
    replacement_options o;
    o.scratch_name = name_holder.c_str();
    return o;
}

// Two data files in one directory, "emplist.dat" and "staff.dat" (the
// latter reached through a link from another directory), each locked by its
// own lock file. Two Delete Marked runs, one on each, each holding its own
// lock from begin() to commit() as a fixed scratch name asks: whatever the
// order, a file either gets its own run's bytes (commit true) or stays as
// it was (commit false), and never gets the other file's records.
TEST(SharedScratch, TwoDataFilesInOneDirectoryNeverTakeEachOthersCopy) {
    temp_work_dir dir;
    ASSERT_EQ(mkdir("shared", 0700), 0);
    write_file_bytes("shared/emplist.dat", "others old");
    write_file_bytes("shared/staff.dat", "staff old");
    ASSERT_EQ(symlink("shared/staff.dat", "emplist.dat"), 0);

    directory_lock staff_lock, others_lock;
    ASSERT_EQ(staff_lock.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
    ASSERT_EQ(others_lock.acquire("shared/emplist.dat", lock_mode::exclusive), failed::nothing);

    file_replacement staff, others;
    std::string staff_scratch, others_scratch;
    const bool staff_began = staff.begin("emplist.dat", employee_scratch("emplist.dat", staff_scratch));
    const bool others_began =
        others.begin("shared/emplist.dat", employee_scratch("shared/emplist.dat", others_scratch));
    EXPECT_EQ(staff_scratch, "staff.tmp");
    EXPECT_EQ(others_scratch, "emplist.tmp");
    const bool staff_ok = staff_began && staff.write("staff new", 9) && staff.commit();
    const bool others_ok = others_began && others.write("others new", 10) && others.commit();

    EXPECT_EQ(read_file_bytes("shared/staff.dat"), staff_ok ? "staff new" : "staff old");
    EXPECT_EQ(read_file_bytes("shared/emplist.dat"), others_ok ? "others new" : "others old");
    EXPECT_FALSE(file_exists("shared/emplist.tmp"));
    EXPECT_FALSE(file_exists("shared/staff.tmp"));
}

// A report in place of a planted link replaces the link by a new file of
// the report's own: the mode of whatever the link leads to is not the
// report's, and a file the planter made world-writable does not make the
// report so.
TEST(SharedScratch, AReportInPlaceOfAPlantedLinkTakesNoModeFromItsTarget) {
    temp_work_dir dir;
    write_file_bytes("bait", "someone else's");
    ASSERT_EQ(chmod("bait", 0666), 0);
    ASSERT_EQ(symlink("bait", "directry.prn"), 0);
    replacement_options o;
    o.links = link_rule::replace_link;
    o.new_file_mode = 0644;
    o.durable = false;
    const mode_t old = umask(022);
    const bool ok = !replace_whole_file("directry.prn", "report", 6, o);
    umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(read_file_bytes("directry.prn"), "report");
    EXPECT_EQ(read_file_bytes("bait"), "someone else's");
    EXPECT_EQ(mode_of("directry.prn"), 0644u);
}

}  // namespace
