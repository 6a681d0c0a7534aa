// A manager on a real terminal whose write finds the directory busy for the
// whole wait (another program holds the lock): the keys typed while it
// waits are dropped, the notice stays until a key is pressed after it, and
// what the user typed stays on the screen for another try.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/lock.h"
#include "common/record.h"
#include "tests/support/manager_texts.h"
#include "tests/support/record_bytes.h"
#include "tests/support/settings_values.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"

namespace {

constexpr const char* waiting = "Another manager is changing the directory; waiting...";
constexpr const char* busy = "Directory Busy: Nothing Changed.";

std::string manager_command() { return built_program("ringwell") + " x"; }

// Types keys while the manager waits for the lock, some of them while the
// terminal is too small to show it, and lets the wait run out; then
// checks that none of them dismissed the notice.
void type_during_the_wait_and_see_the_notice_stay(tmux_session& s) {
    ASSERT_TRUE(s.wait_for_text(waiting)) << s.screen_text();
    s.send_text("zq");
    s.send_keys("Enter");
    s.resize(60, 20);
    s.send_text("y");
    s.send_keys("Escape");
    s.resize(80, 25);
    ASSERT_TRUE(s.wait_for_text(busy, 15000)) << s.screen_text();
    // Still there a while later: no key typed before it showed answers it.
    EXPECT_FALSE(s.wait_for_no_text(busy, 700)) << s.screen_text();
}

TEST(TerminalBusyDirectory, AddKeepsTheEntryOnTheFormForAnotherTry) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", epson_base_bytes);
    directory_lock other;
    ASSERT_EQ(other.acquire("emplist.dat", lock_mode::shared), failed::nothing);
    tmux_session s(manager_command(), dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    s.send_text("a");
    ASSERT_TRUE(s.wait_for_text("DIRECTORY ENTRY")) << s.screen_text();
    for (const char* field : {"ann", "lee", "1", "n", "SALES", "n"}) {
        s.send_text(field);
        s.send_keys("Enter");
    }
    s.send_keys("Enter");  // accepted
    ASSERT_NO_FATAL_FAILURE(type_during_the_wait_and_see_the_notice_stay(s));
    EXPECT_EQ(read_file_bytes("emplist.dat"), "");

    // A key after the notice: the form again, with the entry as typed.
    s.send_text("x");
    ASSERT_TRUE(s.wait_for_text("NOT SAVED: ENTER TO RETRY")) << s.screen_text();
    EXPECT_NE(s.screen_line(8).find("Ann"), std::string::npos) << s.screen_text();
    EXPECT_NE(s.screen_line(9).find("Lee"), std::string::npos) << s.screen_text();
    EXPECT_NE(s.screen_line(12).find("SALES"), std::string::npos) << s.screen_text();

    // The other program is done: Escape saves the entry and ends Add.
    other.release();
    s.send_keys("Escape");
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    const std::string saved = read_file_bytes("emplist.dat");
    ASSERT_EQ(saved.size(), sizeof(employee_record));
    employee_record r;
    std::memcpy(&r, saved.data(), sizeof r);
    EXPECT_EQ(field_text(r.first_name), "Ann");
    EXPECT_EQ(field_text(r.last_name), "Lee");
    EXPECT_EQ(field_text(r.dept_code), "SALES");
    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
}

TEST(TerminalBusyDirectory, SetupKeepsTheSettingsOnTheScreenForAnotherQuit) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", epson_base_bytes);
    directory_lock other;
    ASSERT_EQ(other.acquire("emplist.dat", lock_mode::shared), failed::nothing);
    tmux_session s(manager_command(), dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    s.send_text("s");
    ASSERT_TRUE(s.wait_for_text("System Settings")) << s.screen_text();
    s.send_text("l8");
    ASSERT_TRUE(s.wait_for_text("Lines Per Inch:    8")) << s.screen_text();
    s.send_text("q");
    ASSERT_NO_FATAL_FAILURE(type_during_the_wait_and_see_the_notice_stay(s));
    EXPECT_EQ(read_file_bytes("printer.cfg"), epson_base_bytes);

    s.send_text("x");
    ASSERT_TRUE(s.wait_for_text("NOT SAVED: QUIT TO RETRY")) << s.screen_text();
    EXPECT_NE(s.screen_text().find("Lines Per Inch:    8"), std::string::npos) << s.screen_text();
    other.release();
    s.send_text("q");
    ASSERT_TRUE(s.wait_for_text(menu_heading)) << s.screen_text();
    EXPECT_EQ(read_file_bytes("printer.cfg"), " 0  1  0  2 50  0  1  0  8  0  0  ");
    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit()) << s.screen_text();
}

}  // namespace
