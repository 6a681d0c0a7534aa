// System Setup on a "printer.cfg" that is a link into another directory,
// whose own manager is replacing the settings at the same time.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "common/replace_file.h"
#include "tests/support/manager_fixture.h"
#include "tests/support/settings_values.h"

namespace {

class SharedSettings : public manager_test {
protected:
    void SetUp() override {
        manager_test::SetUp();
        mgr.mouse = mo_detect();
    }
};

// The other directory's manager holds its lock from the scratch file's
// creation to the rename, as the fixed name "printer.cfg.new" asks. This
// manager, whose "printer.cfg" links to the same file, must then either
// wait for it or change nothing: the other's QUIT goes through whole.
TEST_F(SharedSettings, AQuitThroughALinkLeavesTheOtherDirectorysQuitWhole) {
    ASSERT_EQ(mkdir("other", 0700), 0);
    write_file_bytes("other/printer.cfg", epson_base_bytes);
    ASSERT_EQ(symlink("other/printer.cfg", "printer.cfg"), 0);

    const std::string theirs = " 1  0  0  3 50  0  1  1  6  0  1 *";
    directory_lock their_lock;
    ASSERT_EQ(their_lock.acquire("other/emplist.dat", lock_mode::exclusive), failed::nothing);
    file_replacement their_quit;
    replacement_options o;
    o.scratch_name = settings_scratch_name;
    ASSERT_TRUE(their_quit.begin("other/printer.cfg", o));
    ASSERT_TRUE(their_quit.write(theirs.data(), theirs.size()));

    mgr.lock_wait_limit = std::chrono::milliseconds(200);
    mgr.lock_pause = [](std::chrono::milliseconds) {};
    // This QUIT finds the directory busy; the screen comes back, and by the
    // next QUIT the other manager is done.
    script.keys({'L', '8', 'Q', 'x', 'Q'});
    script.on_wait = [&] {
        if (script.waits.size() != 5) return;
        EXPECT_TRUE(their_quit.commit()) << "errno " << their_quit.last_failure().error;
        their_lock.release();
        EXPECT_EQ(read_file_bytes("other/printer.cfg"), theirs);
    };
    setup_system();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(read_file_bytes("other/printer.cfg"), " 0  1  0  2 50  0  1  0  8  0  0  ");
    struct stat st {};
    ASSERT_EQ(lstat("printer.cfg", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

}  // namespace
