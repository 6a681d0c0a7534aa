// The manager on a real terminal in tmux: two entries added, one edited,
// one marked, and "emplist.dat" checked byte for byte afterwards.
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/support/record_bytes.h"
#include "tests/support/test_dir.h"
#include "tests/support/tmux_session.h"
#include "tests/support/utf8_columns.h"

namespace {

// The entry form and the name searches all end in this prompt, so waiting for it tells the test
// that the last field has been passed.
const char* const accept_prompt = "[Press ENTER or ESCAPE to Accept, any other key to Edit]";

// One session runs through all the steps, and each needs the one before: Edit and Mark look up
// entries that Add stored.
TEST(TerminalEntries, AddEditAndMarkReachTheEmployeeFile) {
    temp_work_dir dir;
    write_file_bytes("printer.cfg", " 0  1  0  2 50  0  1  0  6  0  0  ");
    // The one argument skips the title screen, so the menu is the first thing to wait for.
    tmux_session s(built_program("ringwell") + " now", dir.path());
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();

    // Add Employee: the first entry accepted with Enter, highlighted.
    s.send_text("a");
    ASSERT_TRUE(s.wait_for_text("DIRECTORY ENTRY")) << s.screen_text();
    // Columns count from 0 and by character, so a frame character of several bytes before the text
    // counts once. Missing text gives -1 and fails the check too.
    EXPECT_EQ(column_of(s.screen_line(5), " DIRECTORY ENTRY "), 32) << s.screen_text();
    EXPECT_EQ(column_of(s.screen_line(8), "First Name   _______________"), 25);
    EXPECT_EQ(column_of(s.screen_line(14), "Edit Other Information: N"), 25);
    // The blanks around "john" are dropped and the names capitalised: the form and the file later
    // show "John" and "Smith".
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
    // Escape keeps the unfinished field, saves the entry and returns to the menu, where Enter at
    // the prompt led to another form. The code stays "hr", not capitalised.
    s.send_keys("Escape");
    ASSERT_TRUE(s.wait_for_no_text("DIRECTORY ENTRY")) << s.screen_text();
    ASSERT_TRUE(s.wait_for_text("Employee Data Functions")) << s.screen_text();
    // Two records exactly: the empty form shown after the first entry stored nothing by itself.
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
    // The field is 15 wide: four letters and eleven underscores.
    ASSERT_TRUE(s.wait_for_text("First Name   John___________")) << s.screen_text();
    EXPECT_EQ(column_of(s.screen_line(11), "Highlight    Y"), 25) << s.screen_text();
    // Two Enters pass both names unchanged and reach the extension, where typing replaces the old
    // 4321 instead of adding to it.
    s.send_keys("Enter");
    s.send_keys("Enter");
    s.send_text("9876");
    // These pass the extension, the highlight, the department code and Edit Other Information.
    for (int i = 0; i < 4; ++i) s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text(accept_prompt)) << s.screen_text();
    s.send_keys("Enter");
    ASSERT_TRUE(s.wait_for_text("[ SAVE CHANGES TO RECORD ]")) << s.screen_text();
    EXPECT_EQ(column_of(s.screen_line(12), "DO YOU WISH TO SAVE CHANGES TO THIS RECORD(<Y>/N):"), 14);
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
    // Edit and Mark rewrote records in place, so the count is still two. The check also keeps the
    // substr calls below within the file.
    ASSERT_EQ(b.size(), 2 * SIZE);
    // The typed fields hold their text and a NUL; the employee number, and
    // everything from the SSN to the highlight flag, was never typed.
    using rec = employee_record;
    const std::size_t number = offsetof(rec, employee_number), ssn = offsetof(rec, ssn),
                      flag = offsetof(rec, highlight_flag);
    // Entries stand in the order they were added. A highlight of Y is stored as '*' and N as a
    // blank; an unmarked record holds NUL in its delete mark.
    const struct {
        const char *last, *first, *ext, *dept;
        char highlight, mark;
    } entries[] = {{"Smith", "John", "9876", "SALES", '*', '\0'}, {"Jones", "Mary", "200", "hr", ' ', '*'}};
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        const auto& e = entries[i];
        SCOPED_TRACE(e.last);
        const std::string r = b.substr(i * SIZE, SIZE);
        // The first pair names the type that the braced ones take. For "Smith" six bytes are
        // compared, the NUL included; bytes after it are not checked.
        for (const auto& [offset, text] : {std::pair{offsetof(rec, last_name), e.last},
                                           {offsetof(rec, first_name), e.first},
                                           {offsetof(rec, phone_ext), e.ext},
                                           {offsetof(rec, dept_code), e.dept}})
            EXPECT_EQ(r.substr(offset, std::strlen(text) + 1), with_nul(text));
        EXPECT_EQ(r.substr(number, sizeof(rec::employee_number)), std::string(sizeof(rec::employee_number), '\0'));
        // The span stops just before the flag, so it covers every field between the two offsets.
        EXPECT_EQ(r.substr(ssn, flag - ssn), std::string(flag - ssn, '\0'));
        EXPECT_EQ(r[flag], e.highlight);
        EXPECT_EQ(r[offsetof(rec, group_mark)], '\0');
        EXPECT_EQ(r[offsetof(rec, delete_mark)], e.mark);
    }
}

}  // namespace
