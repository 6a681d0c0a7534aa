// The manager on a real terminal in tmux: two entries added, one edited,
// one marked, and "emplist.dat" checked byte for byte afterwards.
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"
#include "tests/support/utf8_columns.h"

namespace {

const char* const accept_prompt = "[Press ENTER or ESCAPE to Accept, any other key to Edit]";

TEST(TerminalEntries, AddEditAndMarkReachTheEmployeeFile) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", " 0  1  0  2 50  0  1  0  6  0  0  ");
    tmux_session s(built_program("ringwell") + " now", dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();

    // Add Employee: the first entry accepted with Enter, highlighted.
    s.send_text("a");
    ASSERT_TRUE(s.wait_for_text("DIRECTORY ENTRY")) << s.screen_text();
    EXPECT_EQ(column_of(s.screen_line(5), " DIRECTORY ENTRY "), 32) << s.screen_text();
    EXPECT_EQ(column_of(s.screen_line(8), "First Name   _______________"), 25);
    EXPECT_EQ(column_of(s.screen_line(14), "Edit Other Information: N"), 25);
    for (const char* field : {"  john ", "smith", "4321", "y", "SALES"}) {
        s.send_text(field);
        s.send_keys("Enter");
    }
    s.send_keys("Enter");  // Edit Other Information: N
    ASSERT_TRUE(s.wait_for_text(accept_prompt)) << s.screen_text();
    s.send_keys("Enter");
    // A fresh, empty form follows.
    ASSERT_TRUE(s.wait_for_no_text(accept_prompt)) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("First Name   _______________")) << s.screen_text();
    EXPECT_EQ(s.screen_text().find("John"), std::string::npos) << s.screen_text();

    // The second entry left with Escape in its department code.
    for (const char* field : {"mary", "jones", "200", ""}) {
        s.send_text(field);
        s.send_keys("Enter");
    }
    s.send_text("hr");
    s.send_keys("Escape");
    ASSERT_TRUE(s.wait_for_no_text("DIRECTORY ENTRY")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();
    ASSERT_EQ(read_file_bytes("emplist.dat").size(), 2 * SIZE);

    // Edit Employee: found by name in lower case, the extension retyped.
    s.send_text("e");
    ASSERT_TRUE(s.wait_for_text("ENTER EMPLOYEE NAME")) << s.screen_text();
    s.send_text("JOHN");
    s.send_keys("Enter");
    s.send_text("smith");
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text(accept_prompt)) << s.screen_text();
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text("First Name   John___________")) << s.screen_text();
    EXPECT_EQ(column_of(s.screen_line(11), "Highlight    Y"), 25) << s.screen_text();
    s.send_keys("Enter");
    s.send_keys("Enter");
    s.send_text("9876");
    for (int i = 0; i < 4; ++i) s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text(accept_prompt)) << s.screen_text();
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text("[ SAVE CHANGES TO RECORD ]")) << s.screen_text();
    EXPECT_EQ(column_of(s.screen_line(12), "DO YOU WISH TO SAVE CHANGES TO THIS RECORD(<Y>/N):"),
              14);
    s.send_text("y");
    ASSERT_TRUE(s.wait_for_no_text("[ SAVE CHANGES TO RECORD ]")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();

    // Mark/Unmark: the second entry marked.
    s.send_text("m");
    ASSERT_TRUE(s.wait_for_text("ENTER EMPLOYEE NAME")) << s.screen_text();
    s.send_text("mary");
    s.send_keys("Enter");
    s.send_text("Jones");
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text(accept_prompt)) << s.screen_text();
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text("Mark/Unmark this record for deletion? (M/U):")) << s.screen_text();
    EXPECT_EQ(column_of(s.screen_line(9), "First Name:  Mary"), 8) << s.screen_text();
    EXPECT_EQ(column_of(s.screen_line(12), "Dept. Code: hr"), 8);
    s.send_text("x");  // ignored
    s.send_text("M");
    ASSERT_TRUE(s.wait_for_no_text("Marking Record")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();

    s.send_text("q");
    ASSERT_TRUE(s.wait_for_exit());
    EXPECT_EQ(s.exit_status(), 0);

    const std::string b = read_file_bytes("emplist.dat");
    ASSERT_EQ(b.size(), 2 * SIZE);
    // The typed fields hold their text and a NUL; the employee number, and
    // everything from the SSN to the highlight flag, was never typed.
    using rec = employee_record;
    const std::size_t number = offsetof(rec, employee_number), ssn = offsetof(rec, ssn),
                      flag = offsetof(rec, highlight_flag);
    const std::string no_number(sizeof(rec::employee_number), '\0');
    const std::string john = b.substr(0, SIZE);
    EXPECT_EQ(john.substr(offsetof(rec, last_name), 6), with_nul("Smith"));
    EXPECT_EQ(john.substr(offsetof(rec, first_name), 5), with_nul("John"));
    EXPECT_EQ(john.substr(offsetof(rec, phone_ext), 5), with_nul("9876"));
    EXPECT_EQ(john.substr(number, no_number.size()), no_number);
    EXPECT_EQ(john.substr(offsetof(rec, dept_code), 6), with_nul("SALES"));
    EXPECT_EQ(john.substr(ssn, flag - ssn), std::string(flag - ssn, '\0'));
    EXPECT_EQ(john[flag], '*');
    EXPECT_EQ(john[offsetof(rec, group_mark)], '\0');
    EXPECT_EQ(john[offsetof(rec, delete_mark)], '\0');

    const std::string mary = b.substr(SIZE);
    EXPECT_EQ(mary.substr(offsetof(rec, last_name), 6), with_nul("Jones"));
    EXPECT_EQ(mary.substr(offsetof(rec, first_name), 5), with_nul("Mary"));
    EXPECT_EQ(mary.substr(offsetof(rec, phone_ext), 4), with_nul("200"));
    EXPECT_EQ(mary.substr(number, no_number.size()), no_number);
    EXPECT_EQ(mary.substr(offsetof(rec, dept_code), 3), with_nul("hr"));
    EXPECT_EQ(mary.substr(ssn, flag - ssn), std::string(flag - ssn, '\0'));
    EXPECT_EQ(mary[flag], ' ');
    EXPECT_EQ(mary[offsetof(rec, group_mark)], '\0');
    EXPECT_EQ(mary[offsetof(rec, delete_mark)], '*');
}

}  // namespace
