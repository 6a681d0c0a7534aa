// Clear Highlights and Highlight Dept.: the Yes/No list, the department
// prompt, the matching, and "emplist.dat" changed in the highlight flag
// only, byte for byte.
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/case_names.h"
#include "tests/support/child_process.h"
#include "tests/support/failing_disk.h"
#include "tests/support/manager_fixture.h"
#include "tests/support/reader_only.h"

namespace {

// A stored record with a department code and a highlight flag; every other
// byte follows a pattern of its own (seed).
employee_record stored(char seed, const std::string& dept, char highlight) {
    return patterned_record(seed, {.dept = dept, .highlight = highlight});
}

class Highlight : public manager_test {};

// ---------------------------------------------------------------------------
// Clear Highlights

TEST_F(Highlight, ClearHighlightsShowsTheYesNoList) {
    mgr.attrs.hotkey_attr = 0x1E;
    script.key('N');
    clear_highlights();

    ASSERT_EQ(script.waits.size(), 1u);
    const wn_frame& f = script.waits[0];
    // Frame at row 10, column 30, interior 5 x 2, in list_border_attr; the
    // hot letters in hotkey_attr, the item text in list_item_attr.
    EXPECT_TRUE(shows(f, 10, 30, R"(
        |╔═════╗|
        |║ Yes ║|
        |║ No  ║|
        |╚═════╝|
    )"));
    EXPECT_TRUE(coloured(f, 10, 30, R"(
        |AAAAAAA|
        |ALYLLLA|
        |ALYLLLA|
        |AAAAAAA|
    )"));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(Highlight, ClearHighlightsYesBlanksEveryStarredFlagOnly) {
    const std::vector<employee_record> before = {stored('a', "SALES", '*'), stored('b', "HR", ' '),
                                                 stored('c', "HR", '*'),    stored('d', "X", 0),
                                                 stored('e', "X", 'x'),     stored('f', "", '*')};
    std::vector<employee_record> expected = before;
    for (auto& r : expected)
        if (r.highlight_flag == '*') r.highlight_flag = ' ';
    write_file_bytes("emplist.dat", bytes_of(before) + "tail");
    script.key('y');
    clear_highlights();

    EXPECT_EQ(file(), bytes_of(expected) + "tail");
    EXPECT_EQ(mgr.record_index, -1);
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(main_window_blank());
}

TEST_F(Highlight, ClearHighlightsNoOpensNoFile) {
    // Without a file, opening it would bring the error message and its key
    // wait: N shows nothing more. Keys that are not hot letters choose
    // nothing.
    script.keys({ESC, ENTER, 'x', 'n'});
    clear_highlights();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(script.waits.size(), 4u);
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(Highlight, ClearHighlightsWithoutAFileSaysSo) {
    script.keys({'Y', 'x'});
    clear_highlights();
    ASSERT_EQ(script.waits.size(), 2u);
    EXPECT_TRUE(shows_message(script.waits[1], "Can Not Open EMPLIST.DAT File."));
    // The list closed: where its frame, first item and shadow stood.
    EXPECT_TRUE(shows(script.waits[1], 10, 30, R"(
        |         |
        |         |
    )"));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_TRUE(main_window_blank());
}

// A colleague in a directory they may not write, on files they may only
// read (or none at all): the file is what cannot be changed, and that is
// said, not the lock file that could not be made there. A lock file that is
// someone else's private one is the cause where the file may be written.
TEST_F(Highlight, ClearHighlightsNamesTheRealCauseOfARefusedLock) {
    if (geteuid() != 0) GTEST_SKIP() << "another user is needed";
    struct {
        const char* name;
        int file_mode;      // -1: no file
        bool private_lock;  // an emplist.lck of the test's own user, 0600
        mode_t directory;
        const char* shown;
    } cases[] = {
        {"read-only file", 0644, false, 0755, "Can Not Open EMPLIST.DAT File."},
        {"no file", -1, false, 0755, "Can Not Open EMPLIST.DAT File."},
        {"another's private lock", 0666, true, 0777, "Can Not Lock EMPLIST.DAT File."},
    };
    const std::string before = record_bytes(stored('a', "SALES", '*'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlink("emplist.dat");
        unlink("emplist.lck");
        if (c.file_mode >= 0) {
            write_file_bytes("emplist.dat", before);
            ASSERT_EQ(chmod("emplist.dat", static_cast<mode_t>(c.file_mode)), 0);
        }
        if (c.private_lock) {
            write_file_bytes("emplist.lck", "");
            ASSERT_EQ(chmod("emplist.lck", 0600), 0);
        }
        ASSERT_EQ(chmod(".", c.directory), 0);
        const int shown = child_process::run(
            [] { return setgid(reader_only::other_group) == 0 && setuid(reader_only::other_user) == 0; },
            [&] {
                script.keys({'Y', 'x'});
                clear_highlights();
                return shows_message(script.waits.back(), c.shown) ? 0 : 1;
            });
        EXPECT_EQ(shown, 0);
        if (c.file_mode >= 0) {
            EXPECT_EQ(file(), before);
        }
    }
}

// ---------------------------------------------------------------------------
// Highlight Dept.

TEST_F(Highlight, HighlightDeptPromptStandsInItsPlace) {
    write_file_bytes("emplist.dat", "");
    script.key(WN_KEY_F1).key('x').key(ESC);
    highlight_dept();

    ASSERT_EQ(script.waits.size(), 3u);
    const wn_frame& f = script.waits[0];
    // Frame at row 10, column 25, interior 30 x 3; the field is five wide.
    EXPECT_TRUE(shows(f, 10, 25, R"(
        |╔═════HIGHLIGHT DEPARTMENT═════╗|
        |║                              ║|
        |║ Enter Dept. Code: _____      ║|
        |║                              ║|
        |╚══════════════════════════════╝|
    )"));
    EXPECT_TRUE(coloured(f, 10, 25, R"(
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWYYYYYWWWWWWB|
        |BWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|
        |BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB|
    )"));
    // F1: the help line.
    EXPECT_TRUE(status_line_shows(script.waits[1], "Enter Code To Highlight."));
    EXPECT_TRUE(main_window_blank());
}

struct dept_case {
    const char* name;
    std::vector<int> keys;          // typed into the prompt, leaving key included
    std::vector<bool> highlighted;  // which of the records below get '*'
};

// The records every case runs on: codes in several cases, a longer code
// that begins with a shorter one, an empty code and the five blanks of an
// imported record.
const std::vector<employee_record> dept_records = {
    stored('a', "SALES", ' '), stored('b', "sales", 0),   stored('c', "SaLeS", ' '), stored('d', "SAL", ' '),
    stored('e', "", ' '),      stored('f', "     ", ' '), stored('g', "HR", '*'),    stored('h', "SALE", ' ')};

std::vector<int> typed(const std::string& text, int leave) {
    std::vector<int> k(text.begin(), text.end());
    k.push_back(leave);
    return k;
}

class DeptMatch : public Highlight, public ::testing::WithParamInterface<dept_case> {};

TEST_P(DeptMatch, MatchingRecordsGetTheFlagAndNothingElseChanges) {
    write_file_bytes("emplist.dat", bytes_of(dept_records));
    for (int k : GetParam().keys) script.key(k);
    highlight_dept();

    std::vector<employee_record> expected = dept_records;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (GetParam().highlighted[i]) expected[i].highlight_flag = '*';
    EXPECT_EQ(file(), bytes_of(expected));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(mgr.record_index, -1);
    EXPECT_TRUE(main_window_blank());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DeptMatch,
    ::testing::Values(dept_case{"lower_case", typed("sales", ENTER), {1, 1, 1, 0, 0, 0, 0, 0}},
                      dept_case{"prefix_does_not_match", typed("SAL", ENTER), {0, 0, 0, 1, 0, 0, 0, 0}},
                      dept_case{"trimmed_of_blanks", typed(" hr", ENTER), {0, 0, 0, 0, 0, 0, 1, 0}},
                      dept_case{"left_with_tab", typed("SALE", WN_KEY_TAB), {0, 0, 0, 0, 0, 0, 0, 1}},
                      dept_case{"blanks_only", typed("   ", ENTER), {0, 0, 0, 0, 1, 0, 0, 0}},
                      dept_case{"nothing_typed", typed("", ENTER), {0, 0, 0, 0, 1, 0, 0, 0}},
                      dept_case{"no_match", typed("IT", ENTER), {0, 0, 0, 0, 0, 0, 0, 0}},
                      dept_case{"escape_after_typing", typed("sales", ESC), {0, 0, 0, 0, 0, 0, 0, 0}}),
    by_case_name);

TEST_F(Highlight, HighlightDeptEscapeOpensNoFile) {
    script.keys({'H', 'R', ESC});
    highlight_dept();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_FALSE(file_exists("emplist.dat"));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(Highlight, HighlightDeptWithoutAFileSaysSoAfterThePromptCloses) {
    script.keys({'H', 'R', ENTER, 'x'});
    highlight_dept();
    ASSERT_EQ(script.waits.size(), 4u);
    const wn_frame& f = script.waits[3];
    EXPECT_TRUE(shows_message(f, "Can Not Open EMPLIST.DAT File."));
    // The prompt closed: its top frame and first interior row are gone.
    EXPECT_TRUE(shows(f, 10, 25, R"(
        |                                  |
        |                                  |
    )"));
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(main_window_blank());
}

// ---------------------------------------------------------------------------
// A failing disk and another manager

TEST_F(Highlight, AFailedRewriteIsSaidAndNoRecordIsMoved) {
    const std::vector<employee_record> before = {stored('a', "HR", ' '), stored('b', "HR", ' '), stored('c', "X", ' ')};
    write_file_bytes("emplist.dat", bytes_of(before));
    script.text("hr").keys({ENTER, 'x'});
    {
        failing_disk disk(failing_disk::fails::writes, 0);
        highlight_dept();
    }
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Can Not Write EMPLIST.DAT File."));
    EXPECT_EQ(file(), bytes_of(before));
    EXPECT_TRUE(main_window_blank());
}

TEST_F(Highlight, ClearHighlightsWhileAnotherManagerReadsChangesNothing) {
    const std::vector<employee_record> before = {stored('a', "HR", '*')};
    write_file_bytes("emplist.dat", bytes_of(before));
    directory_lock other;
    ASSERT_EQ(other.acquire("emplist.dat", lock_mode::shared), failed::nothing);
    mgr.lock_wait_limit = std::chrono::milliseconds(200);
    mgr.lock_pause = [](std::chrono::milliseconds) {};
    script.keys({'Y', 'x'});
    clear_highlights();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_TRUE(shows_message(script.waits.back(), "Directory Busy: Nothing Changed."));
    EXPECT_EQ(file(), bytes_of(before));
}

}  // namespace
