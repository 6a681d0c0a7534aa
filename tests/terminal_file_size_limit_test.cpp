// The manager on a real terminal under a file-size limit (`ulimit -f`, as a
// site may set for its users): a write past the limit is a failed write,
// said on the screen as on a full disk, and the manager goes on; the limit's
// signal (SIGXFSZ, which ends a program by default) never ends it with its
// screen still up.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/manager_texts.h"
#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"

namespace {

// `ulimit -f` counts in blocks of 512 bytes in sh; one block is less than
// the employee file below, so every write to it or to a copy of it fails.
constexpr const char* one_block_limit = "ulimit -f 1";

TEST(TerminalFileSizeLimit, FailedWritesAreSaidAndTheManagerGoesOn) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", " 0  1  0  2 50  0  1  0  6  0  0  ");
    // Four entries, one marked: Delete Marked's copy (three) is over the
    // limit too.
    const std::string employees = record_bytes(employee("Adams", "Ann", "1", "OPS")) +
                                  record_bytes(employee("Baker", "Tom", "2", "OPS", ' ', '*')) +
                                  record_bytes(employee("Carter", "Eva", "3", "OPS")) +
                                  record_bytes(employee("Dunn", "Lee", "4", "OPS"));
    write_file_bytes("emplist.dat", employees);
    tmux_session s("sh -c '" + std::string(one_block_limit) + " && exec " + built_program("ringwell") + " x'",
                   dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();

    // Add Employee: the append fails and is said.
    s.send_text("a");
    ASSERT_TRUE(s.wait_for_text("DIRECTORY ENTRY")) << s.screen_text();
    s.send_text("Zed");
    s.send_keys("Enter");
    s.send_text("Zulu");
    s.send_keys("Escape");
    ASSERT_TRUE(s.wait_for_text("Can Not Write EMPLIST.DAT File.")) << s.screen_text();
    EXPECT_EQ(s.exit_status(), -1);
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    EXPECT_EQ(read_file_bytes("emplist.dat"), employees);

    // Delete Marked: the copy cannot be written; the old file stays.
    s.send_text("d");
    ASSERT_TRUE(s.wait_for_text("DELETE RECORDS")) << s.screen_text();
    s.send_text("y");
    ASSERT_TRUE(s.wait_for_text("Delete Failed: EMPLIST.DAT Unchanged.")) << s.screen_text();
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    EXPECT_EQ(read_file_bytes("emplist.dat"), employees);
    EXPECT_FALSE(file_exists("emplist.tmp"));

    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
    EXPECT_EQ(s.exit_status(), 0);
}

}  // namespace
