// Windows of the kit on the test backend: frames, shadows, dividers,
// titles, text output, and the screen given back exactly when windows
// close or move.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "screen/kit.h"
#include "screen/kit_internal.h"
#include "screen/test_backend.h"
#include "tests/support/case_names.h"
#include "tests/support/recording_backend.h"
#include "tests/support/screen_frames.h"
#include "tests/support/screen_picture.h"

namespace {

// Opens windows through the kit, draws in them and reads the result back from the kit's screen
// image, either as single cells or as pictures. The fixture puts a scripted backend under the kit
// and starts from a cleared screen, so keys have to be queued before a call that waits for one.
// Frame, size and title cases are tables whose expected cells are worked out from the frame
// corner. The restore tests build their expected screen by opening only the remaining windows,
// then compare it with the screen after closes. Trimming and the escape check touch no screen and
// so run without the fixture.
constexpr unsigned char TL = 0xC9, TR = 0xBB, BL = 0xC8, BR = 0xBC, H = 0xCD, V = 0xBA;

// The kit keeps one screen and one backend pointer for the whole program, so both are reset around
// a test. Tests may leave windows open, since clearing the screen closes them.
class Window : public ::testing::Test {
protected:
    void SetUp() override {
        wn_set_backend(&keys);
        wn_clear_screen();
    }
    // The backend is a member and dies with the fixture object, so the kit's pointer to it is
    // dropped here.
    void TearDown() override {
        wn_clear_screen();
        wn_set_backend(nullptr);
    }

    // Gives the code as an int, so 0xC9 compares equal to the unsigned constants above, and a cell
    // off the screen reads as -1.
    static int ch(int r, int c) { return wn_screen_char(r, c); }
    // Casts to char so that codes above 0x7F compare with text read from the screen: bytes(10, H)
    // is ten cells of horizontal frame.
    static std::string bytes(int n, unsigned char c) { return std::string(n, static_cast<char>(c)); }

    // gtest builds a new fixture object for each test, so the script is empty and the counters are
    // at zero when a test begins.
    wn_test_backend keys;
};

// ---------------------------------------------------------------------------
// Frames and shadows

struct style_case {
    // Passed to the name generator of the suite. gtest wants these names unique within a suite and
    // made of letters, digits and underscores.
    const char* name;
    int style;
    // A frame takes one cell on each side, so it also moves the interior one row down and one
    // column right.
    bool framed;
    bool shadowed;
};

class FrameStyle : public Window, public ::testing::WithParamInterface<style_case> {};

// The framed styles take 12 x 5 cells, rows 5 to 9 and columns 20 to 31. The shadow is that
// rectangle moved to rows 6 to 10 and columns 22 to 33, seen only where the frame does not cover
// it.
TEST_P(FrameStyle, DrawsFrameInteriorAndShadow) {
    const style_case& s = GetParam();
    // Interior 10 x 3 at frame corner (5, 20).
    wn_window* w = wn_create(s.style, 5, 20, 10, 3, 0x1F, 0x4E);
    ASSERT_NE(w, nullptr);
    const int top = s.framed ? 6 : 5;
    const int left = s.framed ? 21 : 20;
    EXPECT_EQ(wn_interior_row(w), top);
    EXPECT_EQ(wn_interior_col(w), left);
    EXPECT_EQ(wn_width(w), 10);
    EXPECT_EQ(wn_height(w), 3);
    EXPECT_EQ(wn_attr(w), 0x1F);
    EXPECT_EQ(wn_frame_attr(w), 0x4E);
    for (int r = top; r < top + 3; ++r) {
        EXPECT_EQ(at(r, left, 10), std::string(10, ' '));
        for (int c = left; c < left + 10; ++c) EXPECT_EQ(attr(r, c), 0x1F);
    }
    if (s.framed) {
        EXPECT_EQ(at(5, 20, 12), bytes(1, TL) + bytes(10, H) + bytes(1, TR));
        EXPECT_EQ(at(9, 20, 12), bytes(1, BL) + bytes(10, H) + bytes(1, BR));
        for (int r = 6; r <= 8; ++r) {
            EXPECT_EQ(ch(r, 20), V);
            EXPECT_EQ(ch(r, 31), V);
        }
        for (int c = 20; c <= 31; ++c) {
            EXPECT_EQ(attr(5, c), 0x4E);
            EXPECT_EQ(attr(9, c), 0x4E);
        }
        EXPECT_EQ(attr(7, 20), 0x4E);
        EXPECT_EQ(attr(7, 31), 0x4E);
    } else {
        // Nothing outside the interior changes.
        EXPECT_EQ(attr(4, 20), 0x07);
        // Without a frame the window covers rows 5 to 7 and columns 20 to 29, so row 8 and column
        // 30 are the first cells beyond it.
        EXPECT_EQ(attr(8, 20), 0x07);
        EXPECT_EQ(attr(5, 19), 0x07);
        EXPECT_EQ(attr(5, 30), 0x07);
    }
    // The shadow: one row down and two columns right of the frame.
    const int shade = s.shadowed ? 0x08 : 0x07;
    // These four cells are the two ends of the bottom strip and the first row of the two-column
    // strip on the right.
    EXPECT_EQ(attr(10, 22), shade);
    EXPECT_EQ(attr(10, 33), shade);
    EXPECT_EQ(attr(6, 32), shade);
    EXPECT_EQ(attr(6, 33), shade);
    // Direct neighbours that must stay unshaded: left of the bottom strip, above the right strip,
    // and past the right end.
    EXPECT_EQ(attr(10, 21), 0x07);
    EXPECT_EQ(attr(5, 32), 0x07);
    EXPECT_EQ(attr(10, 34), 0x07);
}

INSTANTIATE_TEST_SUITE_P(Styles, FrameStyle,
                         ::testing::Values(style_case{"frame", WN_STYLE_FRAME, true, false},
                                           style_case{"shadow", WN_STYLE_SHADOW, true, true},
                                           style_case{"noframe", WN_STYLE_NOFRAME, false, false}),
                         by_case_name);

// Fills the screen with a different letter on each row, so a shadow that took its characters from
// another row or blanked them would show up.
TEST_F(Window, ShadowShadesExactlyItsCellsAndKeepsTheirCharacters) {
    // Text under the place where the shadow falls.
    wn_window* under = wn_create(WN_STYLE_NOFRAME, 0, 0, 80, 25, 0x31, 0x31);
    ASSERT_NE(under, nullptr);
    for (int r = 0; r < 25; ++r) wn_puts(under, r, 0, std::string(80, static_cast<char>('a' + r)).c_str());
    // Kept by value, so the window drawn next cannot change the picture it is compared with.
    const wn_frame before = wn_screen();

    // Frame rows 5 to 9, columns 10 to 21.
    ASSERT_NE(wn_create(WN_STYLE_SHADOW, 5, 10, 10, 3, 0x1F, 0x70), nullptr);
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            const bool frame = r >= 5 && r <= 9 && c >= 10 && c <= 21;
            // The frame's rectangle moved one row down and two columns right, 5 to 9 becoming 6 to
            // 10 and 10 to 21 becoming 12 to 23, less the cells of the frame itself.
            const bool shadow = !frame && r >= 6 && r <= 10 && c >= 12 && c <= 23;
            if (frame) continue;
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            EXPECT_EQ(ch(r, c), before.cells[r][c].ch);
            EXPECT_EQ(attr(r, c), shadow ? 0x08 : 0x31);
        }
    }
}

// The frame takes rows 22 to 24 and columns 70 to 79. Its shadow would take rows 23 to 25 and
// columns 72 to 81, and what the frame does not cover of that lies off the screen.
TEST_F(Window, ShadowOffTheScreenIsDropped) {
    // The frame fills the bottom-right corner; the shadow falls outside.
    wn_window* w = wn_create(WN_STYLE_SHADOW, 22, 70, 8, 1, 0x1F, 0x70);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(ch(24, 79), BR);
    EXPECT_EQ(attr(24, 79), 0x70);
    EXPECT_EQ(attr(23, 69), 0x07);
    // On the bottom rows: the right strip shows, the row under is off the screen.
    wn_clear_screen();
    ASSERT_NE(wn_create(WN_STYLE_SHADOW, 22, 0, 5, 1, 0x1F, 0x70), nullptr);  // rows 22-24
    // This frame ends at column 6, so the right strip is columns 7 and 8. It starts one row below
    // the frame's top, which leaves row 22 unshaded.
    EXPECT_EQ(attr(23, 7), 0x08);
    EXPECT_EQ(attr(24, 8), 0x08);
    EXPECT_EQ(attr(22, 7), 0x07);
    EXPECT_EQ(attr(24, 2), 0x70);  // the frame itself
}

struct fit_case {
    const char* name;
    // Row and column are the outer corner, while width and height count the interior only.
    int style, row, col, width, height;
    bool opens;
};

class WindowFit : public Window, public ::testing::WithParamInterface<fit_case> {};

// A refused window must give null and leave the screen blank, so a failed open can have no
// half-drawn frame behind it.
TEST_P(WindowFit, OpensOnlyWhenTheFrameFits) {
    const fit_case& c = GetParam();
    wn_window* w = wn_create(c.style, c.row, c.col, c.width, c.height, 0x1F, 0x70);
    EXPECT_EQ(w != nullptr, c.opens);
    if (!c.opens) {
        // Nothing was drawn.
        for (int r = 0; r < 25; ++r) EXPECT_EQ(wn_screen_row(r), std::string(80, ' '));
    }
}

// A frame adds two to each size: 78 + 2 = 80 columns fit and 79 + 2 = 81 do not. At the corner, 1
// + 2 = 3 columns from 77 end on 79, while from 78 they would end on 80. The shadow is not
// counted, so a framed window may fill the screen. Negative corners and empty interiors are
// refused.
INSTANTIATE_TEST_SUITE_P(Sizes, WindowFit,
                         ::testing::Values(fit_case{"full_frameless", WN_STYLE_NOFRAME, 0, 0, 80, 25, true},
                                           fit_case{"frameless_too_wide", WN_STYLE_NOFRAME, 0, 1, 80, 25, false},
                                           fit_case{"frameless_too_tall", WN_STYLE_NOFRAME, 1, 0, 80, 25, false},
                                           fit_case{"full_framed", WN_STYLE_FRAME, 0, 0, 78, 23, true},
                                           fit_case{"framed_one_too_wide", WN_STYLE_FRAME, 0, 0, 79, 23, false},
                                           fit_case{"framed_one_too_tall", WN_STYLE_FRAME, 0, 0, 78, 24, false},
                                           fit_case{"shadow_needs_no_room", WN_STYLE_SHADOW, 0, 0, 78, 23, true},
                                           fit_case{"bottom_right", WN_STYLE_SHADOW, 22, 77, 1, 1, true},
                                           fit_case{"past_the_right", WN_STYLE_SHADOW, 22, 78, 1, 1, false},
                                           fit_case{"past_the_bottom", WN_STYLE_FRAME, 23, 0, 1, 1, false},
                                           fit_case{"negative_row", WN_STYLE_FRAME, -1, 0, 5, 5, false},
                                           fit_case{"negative_col", WN_STYLE_FRAME, 0, -1, 5, 5, false},
                                           fit_case{"no_width", WN_STYLE_FRAME, 0, 0, 0, 5, false},
                                           fit_case{"no_height", WN_STYLE_NOFRAME, 0, 0, 5, 0, false}),
                         by_case_name);

// The divider number counts from 1 and the interior rows from 0, so divider 2 stands on screen row
// 2 + 1 + 1 = 4. It is part of the window, not text written into it, and has to outlast a clear.
TEST_F(Window, DividerRulesAnInteriorRowJoinedToTheFrame) {
    // Interior 8 x 5 at frame corner (2, 3); divider 2 rules interior row 1.
    wn_window* w = wn_create(WN_STYLE_FRAME, 2, 3, 8, 5, 0x1F, 0x70, 2);
    ASSERT_NE(w, nullptr);
    const char* const divided = R"(
        |╔════════╗|
        |║        ║|
        |╠════════╣|
        |║        ║|
        |║        ║|
        |║        ║|
        |╚════════╝|
    )";
    EXPECT_TRUE(shows(wn_screen(), 2, 3, divided));
    // The whole divider row, joints included, carries the frame attribute 0x70 (B) and not the
    // interior's 0x1F (W).
    EXPECT_TRUE(coloured(wn_screen(), 2, 3, R"(
        |BBBBBBBBBB|
        |BWWWWWWWWB|
        |BBBBBBBBBB|
        |BWWWWWWWWB|
    )"));
    // Clearing the window keeps the divider.
    wn_puts(w, 1, 0, "xxxxxxxx");
    // Text was just aimed at the divider row, so the clear has to leave the rule there and not
    // eight blanks.
    wn_clr(w);
    EXPECT_TRUE(shows(wn_screen(), 2, 3, divided));
    // Divider 1 rules interior row 0, right under the top frame.
    wn_window* w2 = wn_create(WN_STYLE_FRAME, 10, 3, 8, 5, 0x1F, 0x70, 1);
    ASSERT_NE(w2, nullptr);
    EXPECT_TRUE(shows(wn_screen(), 10, 3, R"(
        |╔════════╗|
        |╠════════╣|
        |║        ║|
    )"));
}

// ---------------------------------------------------------------------------
// Titles

struct title_case {
    const char* name;
    int place;
    int row;  // frame row: 0 top, 1 bottom
    int col;  // screen column where the text starts
};

class TitlePlace : public Window, public ::testing::WithParamInterface<title_case> {};

// Checks the title's own cells, then the cell on either side, then the opposite frame row, so a
// title that is shifted, too long or drawn twice fails.
TEST_P(TitlePlace, StandsAtItsPlaceInTheFrameAttribute) {
    const title_case& t = GetParam();
    // Interior 20 x 3 at frame corner (4, 10): frame rows 4 and 8, columns 10 to 31.
    wn_window* w = wn_create(WN_STYLE_SHADOW, 4, 10, 20, 3, 0x1F, 0x4E);
    ASSERT_NE(w, nullptr);
    wn_titlepos(w, "TITLE", t.place);
    // The bottom frame row is 4 + 3 + 1 = 8, below three interior rows.
    const int r = t.row == 0 ? 4 : 8;
    EXPECT_EQ(at(r, t.col, 5), "TITLE") << wn_screen_row(r);
    for (int c = t.col; c < t.col + 5; ++c) EXPECT_EQ(attr(r, c), 0x4E);
    // The neighbour is a corner only when the title touches it. Top left starts at 11, next to the
    // corner at 10; top right starts at 26 and ends before the corner at 26 + 5 = 31. Elsewhere
    // the neighbour is plain frame.
    EXPECT_EQ(ch(r, t.col - 1), t.col - 1 == 10 ? (r == 4 ? TL : BL) : H);
    EXPECT_EQ(ch(r, t.col + 5), t.col + 5 == 31 ? (r == 4 ? TR : BR) : H);
    // The other frame row is untouched.
    const int other = r == 4 ? 8 : 4;
    EXPECT_EQ(at(other, 11, 20), bytes(20, H));
}

// Centred: frame column 1 + (20 - 5 + 1) / 2 = 9, screen column 19.
INSTANTIATE_TEST_SUITE_P(Places, TitlePlace,
                         ::testing::Values(title_case{"top_left", WN_TITLE_TOP_LEFT, 0, 11},
                                           title_case{"top_right", WN_TITLE_TOP_RIGHT, 0, 26},
                                           title_case{"top_centre", WN_TITLE_TOP, 0, 19},
                                           title_case{"bottom_left", WN_TITLE_BOTTOM_LEFT, 1, 11},
                                           title_case{"bottom_right", WN_TITLE_BOTTOM_RIGHT, 1, 26},
                                           title_case{"bottom_centre", WN_TITLE_BOTTOM, 1, 19},
                                           title_case{"other_is_top_centre", 0, 0, 19}),
                         by_case_name);

TEST_F(Window, TitleIsCentredOnTheTopFrame) {
    // Interior 50: a title of 14 starts (50 - 14 + 1) / 2 = 18 cells past the corner.
    wn_window* w = wn_create(WN_STYLE_SHADOW, 2, 8, 50, 3, 0x1F, 0x4F);
    wn_title(w, "DELETE RECORDS");
    EXPECT_TRUE(shows(wn_screen(), 2, 8, "|╔══════════════════DELETE RECORDS══════════════════╗|"));
    EXPECT_TRUE(coloured(wn_screen(), 2, 8, "|AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA|"));
    // An odd difference rounds to the right: (50 - 15 + 1) / 2 = 18.
    wn_title(w, "DELETE RECORDS!");
    // 18 cells of frame, 15 letters and 17 cells of frame make up the 50, so the spare cell goes
    // to the left of the text.
    EXPECT_TRUE(shows(wn_screen(), 2, 8, "|╔══════════════════DELETE RECORDS!═════════════════╗|"));
}

// The frame row has to be drawn again before the second title: the first has 19 letters and the
// new one covers only 5 of them. Titles on the other row are kept.
TEST_F(Window, NewTitleOnTheSameRowReplacesTheOld) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 4, 10, 20, 3, 0x1F, 0x4E);
    wn_titlepos(w, "A MUCH LONGER TITLE", WN_TITLE_BOTTOM);
    wn_titlepos(w, "TOP", WN_TITLE_TOP);
    wn_titleposa(w, "SHORT", 0x4F, WN_TITLE_BOTTOM);
    // The top title stays, 1 + (20 - 3 + 1) / 2 = 10 past the corner.
    EXPECT_TRUE(shows(wn_screen(), 4, 10, R"(
        |╔═════════TOP════════╗|
        |║                    ║|
        |║                    ║|
        |║                    ║|
        |╚════════SHORT═══════╝|
    )"));
    // The given attribute 0x4F (A) covers just the five letters, starting 1 + (20 - 5 + 1) / 2 = 9
    // past the corner. The other cells are back in the frame attribute 0x4E (M).
    EXPECT_TRUE(coloured(wn_screen(), 8, 10, "|MMMMMMMMMAAAAAMMMMMMMM|"));
}

// Ten letters meet six cells: the text starts right after the corner and the last four letters are
// dropped, so both corners survive.
TEST_F(Window, LongTitleIsCutToTheFrame) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 4, 10, 6, 1, 0x1F, 0x4E);
    wn_title(w, "ABCDEFGHIJ");
    EXPECT_TRUE(shows(wn_screen(), 4, 10, "|╔ABCDEF╗|"));
}

TEST_F(Window, FramelessWindowTakesNoTitle) {
    wn_window* w = wn_create(WN_STYLE_NOFRAME, 4, 10, 20, 3, 0x1F, 0x4E);
    wn_title(w, "TITLE");
    wn_titlepos(w, "TITLE", WN_TITLE_BOTTOM);
    EXPECT_EQ(at(4, 10, 20), std::string(20, ' '));
    EXPECT_EQ(at(6, 10, 20), std::string(20, ' '));
    // Rows 3 and 7 lie just above and below the window, where a frame would have stood, so a title
    // must not land there either.
    EXPECT_EQ(wn_screen_row(3), std::string(80, ' '));
    EXPECT_EQ(wn_screen_row(7), std::string(80, ' '));
}

// ---------------------------------------------------------------------------
// Text

TEST_F(Window, PutsIsCutAtTheRightEdgeAndMovesTheWritePosition) {
    // Interior 10 x 3, interior corner (6, 21).
    wn_window* w = wn_create(WN_STYLE_FRAME, 5, 20, 10, 3, 0x1F, 0x70);
    // Starting at column 6 of 10 leaves four cells, so "abcd" is written and the rest is dropped,
    // not wrapped to the next row.
    wn_puts(w, 1, 6, "abcdefgh");
    EXPECT_TRUE(shows(wn_screen(), 7, 21, "|      abcd║|"));
    EXPECT_EQ(attr(7, 27), 0x1F);
    EXPECT_EQ(ch(7, 32), ' ');  // nothing past the frame
    // putsa in its own attribute; printf continues after it.
    wn_putsa(w, 0, 1, "xy", 0x4E);
    // The two letters at columns 1 and 2 leave the write position at column 3. The number goes
    // there in the window's attribute, because the one given to wn_putsa holds for that call
    // alone.
    wn_printf(w, "%d", 42);
    EXPECT_EQ(at(6, 21, 10), " xy42     ");
    EXPECT_EQ(attr(6, 22), 0x4E);
    EXPECT_EQ(attr(6, 23), 0x4E);
    EXPECT_EQ(attr(6, 24), 0x1F);
    EXPECT_EQ(attr(6, 25), 0x1F);
    // Rows outside the interior write nothing.
    const wn_frame before = wn_screen();
    // Row 3 is one past the last row, and two letters from column -5 end at column -4, still left
    // of the interior.
    wn_puts(w, 3, 0, "zz");
    wn_puts(w, -1, 0, "zz");
    wn_puts(w, 0, -5, "zz");
    EXPECT_TRUE(same_cells(before, wn_screen()));
    // A partly negative column shows the part inside.
    wn_puts(w, 2, -2, "pqrs");
    // "p" and "q" fall on columns -2 and -1 and are lost, and "r" is the first letter inside, at
    // column 0.
    EXPECT_EQ(at(8, 21, 3), "rs ");
}

TEST_F(Window, PrintfStartsLinesAndScrollsAtTheBottom) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 5, 20, 10, 3, 0x1F, 0x70);
    // The leading newline moves from row 0 to row 1 before anything is written, which is why the
    // first interior row stays blank.
    wn_printf(w, "\n Q%s? _", "uit");
    EXPECT_EQ(at(6, 21, 10), std::string(10, ' '));
    EXPECT_EQ(at(7, 21, 10), " Quit? _  ");
    // "line three" has exactly ten letters and fills its row without moving on by itself. Only the
    // newline after it passes the last row, so the interior scrolls once and not twice.
    wn_printf(w, "\nline three\nfour and more");
    // The interior scrolled up one row: "four" is cut at the edge.
    EXPECT_EQ(at(6, 21, 10), " Quit? _  ");
    EXPECT_EQ(at(7, 21, 10), "line three");
    EXPECT_EQ(at(8, 21, 10), "four and m");
    EXPECT_EQ(ch(8, 31), V);
    // The frame never scrolls; the new row is blank in the window attribute.
    wn_printf(w, "\n");
    // A newline on the last row scrolls at once and does not wait for the text that follows it.
    EXPECT_EQ(at(6, 21, 10), "line three");
    EXPECT_EQ(at(8, 21, 10), std::string(10, ' '));
    for (int c = 21; c < 31; ++c) EXPECT_EQ(attr(8, c), 0x1F);
    EXPECT_EQ(at(5, 20, 12), bytes(1, TL) + bytes(10, H) + bytes(1, TR));
    EXPECT_EQ(at(9, 20, 12), bytes(1, BL) + bytes(10, H) + bytes(1, BR));
}

// The settings summary: a text put at row 2 leaves the write position
// behind it, so eight lines that each begin with "\n" fall on rows 3 to 10
// from column 0, and writing them all again overwrites them in place.
TEST_F(Window, LinesAfterPutsFallOnTheRowsBelowAndRepeatInPlace) {
    wn_window* w = wn_create(WN_STYLE_SHADOW, 6, 47, 28, 12, 0x1F, 0x70, 2);
    ASSERT_NE(w, nullptr);
    wn_center(w, "System Settings", 0);
    wn_puts(w, 2, 0, " Printer:");
    // The second pass proves the repeat: wn_puts sets the write position back to row 2, so the
    // newlines lead to the same rows again and do not run on from the last line.
    for (int pass = 0; pass < 2; ++pass) {
        // Writing does not clear the rest of a row, so the shorter name is padded to the eleven
        // cells of "EPSON Comp." to cover it.
        wn_puts(w, 2, 10, pass == 0 ? "EPSON Comp." : "HP Comp.   ");
        // Of the twelve interior rows the last, row 11, stays free, so nothing scrolls and the
        // divider on row 1 is not disturbed.
        for (int line = 0; line < 8; ++line) wn_printf(w, "\n Line %d:%2d", line, pass);
    }
    // The divider stays.
    EXPECT_TRUE(shows(wn_screen(), 6, 47, R"(
        |╔════════════════════════════╗|
        |║       System Settings      ║|
        |╠════════════════════════════╣|
        |║ Printer: HP Comp.          ║|
        |║ Line 0: 1                  ║|
        |║ Line 1: 1                  ║|
        |║ Line 2: 1                  ║|
        |║ Line 3: 1                  ║|
        |║ Line 4: 1                  ║|
        |║ Line 5: 1                  ║|
        |║ Line 6: 1                  ║|
        |║ Line 7: 1                  ║|
        |║                            ║|
        |╚════════════════════════════╝|
    )"));
}

// Two newlines lead from row 0 to row 2, the last one. The text has no newline at its end, as that
// would scroll the first line away.
TEST_F(Window, PrintfThreeLinesInAThreeRowWindowDoNotScroll) {
    wn_window* w = wn_create(WN_STYLE_SHADOW, 14, 40, 20, 3, 0x1F, 0x4F);
    wn_printf(w, "Selection Can\nOnly Be Used With\nHP Compatible Mode.");
    EXPECT_EQ(at(15, 41, 20), "Selection Can       ");
    EXPECT_EQ(at(16, 41, 20), "Only Be Used With   ");
    EXPECT_EQ(at(17, 41, 20), "HP Compatible Mode. ");
}

TEST_F(Window, PrintfTakesAnyLengthAndHighBytes) {
    wn_window* w = wn_create(WN_STYLE_NOFRAME, 0, 0, 80, 25, 0x17, 0x17);
    const std::string longer(5000, 'x');
    // The 5000 letters are cut at 80 cells without wrapping, so the newline leads to row 1. The
    // four high bytes take one cell each and must not be changed by sign extension.
    wn_printf(w, "%s\n%s", longer.c_str(), "\xDA\xC4\xBF\xB3");
    EXPECT_EQ(wn_screen_row(0), std::string(80, 'x'));
    EXPECT_EQ(at(1, 0, 4), "\xDA\xC4\xBF\xB3");
    EXPECT_EQ(attr(1, 0), 0x17);
    // Goes on at column 4. The padded fields come to 5 + 1 + 4 + 1 + 1 = 12 cells, and the
    // thirteenth cell read is still blank.
    wn_printf(w, "%5d|%-4s|%c", 7, "ab", 'z');
    EXPECT_EQ(at(1, 4, 13), "    7|ab  |z ");
}

TEST_F(Window, ClrBlanksTheInteriorAndResetsTheWritePosition) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 5, 20, 10, 3, 0x1F, 0x70);
    // Written in another attribute, so the clear is seen to restore the colour of the cells as
    // well as to blank them.
    wn_putsa(w, 2, 0, "abcdefghij", 0x4E);
    wn_title(w, "T");
    wn_clr(w);
    for (int r = 6; r <= 8; ++r) {
        EXPECT_EQ(at(r, 21, 10), std::string(10, ' '));
        for (int c = 21; c < 31; ++c) EXPECT_EQ(attr(r, c), 0x1F);
    }
    EXPECT_EQ(at(5, 26, 1), "T");  // the frame stays
    // The last text stood on row 2, so "ok" can only appear on row 0 if the clear moved the write
    // position back to the start.
    wn_printf(w, "ok");
    EXPECT_EQ(at(6, 21, 3), "ok ");
}

TEST_F(Window, CenterOnAnInteriorRow) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 6, 47, 28, 12, 0x1F, 0x70, 2);
    wn_center(w, "System Settings", 0);
    // (28 - 15 + 1) / 2 = 7.
    EXPECT_TRUE(shows(wn_screen(), 7, 47, "|║       System Settings      ║|"));
    EXPECT_TRUE(coloured(wn_screen(), 7, 47, "|BWWWWWWWWWWWWWWWWWWWWWWWWWWWWB|"));
    wn_centera(w, "ab", 0x4E, 3);
    // (28 - 2 + 1) / 2 = 13 cells into an interior that starts at screen column 48, so the text
    // stands at column 61.
    EXPECT_EQ(at(10, 48 + 13, 2), "ab");
    EXPECT_EQ(attr(10, 61), 0x4E);
    // Too long: starts at the first cell, cut at the edge.
    wn_center(w, std::string(30, 'z').c_str(), 4);
    EXPECT_EQ(at(11, 48, 28), std::string(28, 'z'));
    EXPECT_EQ(ch(11, 47), V);
    EXPECT_EQ(ch(11, 76), V);
}

TEST_F(Window, PutcAtWritesOnlyInsideTheInterior) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 5, 20, 3, 2, 0x1F, 0x70);
    // Row 1, column 2 is the last cell of this interior of 3 x 2. On the screen it is row 6 + 1 =
    // 7 and column 21 + 2 = 23.
    wn_putc_at(w, 1, 2, 0xFE, 0x4E);
    EXPECT_EQ(ch(7, 23), 0xFE);
    EXPECT_EQ(attr(7, 23), 0x4E);
    const wn_frame before = wn_screen();
    // Pairs of row and column, one step beyond each of the four sides. Three of these cells belong
    // to the frame or lie next to the interior, where a stray write would show.
    const std::vector<std::pair<int, int>> outside = {{-1, 0}, {2, 0}, {0, -1}, {0, 3}};
    for (auto [r, c] : outside) wn_putc_at(w, r, c, 'X', 0x4E);
    EXPECT_TRUE(same_cells(before, wn_screen()));
}

// ---------------------------------------------------------------------------
// Restoring what lay under a window

// A window as a test opens it, with text that marks its cells.
struct window_shape {
    int style, row, col, width, height, attr, frame_attr;
    // Written on every interior row and used as the title too; the title has no effect on a
    // frameless window.
    const char* text;
};

// Marks the interior rows with the window's own text, so a cell given back from the wrong window
// differs from the expected one. Returns null when the window does not fit.
wn_window* open_marked(const window_shape& s) {
    wn_window* w = wn_create(s.style, s.row, s.col, s.width, s.height, s.attr, s.frame_attr);
    if (w == nullptr) return nullptr;
    for (int r = 0; r < s.height; ++r) wn_puts(w, r, 0, s.text);
    wn_title(w, s.text);
    return w;
}

// The first window covers the whole screen and lies under the others when they open in this order.
// The next three overlap one another, and the last crosses the corner of the second at rows 20 and
// 21, columns 60 to 68. Closing one therefore uncovers parts of several others.
const window_shape shapes[] = {
    {WN_STYLE_NOFRAME, 0, 0, 80, 25, 0x31, 0x31, "main window main window main window"},
    {WN_STYLE_SHADOW, 2, 12, 55, 18, 0x1F, 0x1E, "menu"},
    {WN_STYLE_SHADOW, 5, 30, 30, 8, 0x17, 0x4F, "list list list list"},
    {WN_STYLE_FRAME, 10, 5, 40, 10, 0x1E, 0x70, "form"},
    {WN_STYLE_SHADOW, 20, 60, 15, 2, 0x4F, 0x4F, "edge"},
};

// The screen that the given windows make when opened alone, in order.
wn_frame screen_of(const std::vector<int>& order) {
    // Clearing closes all open windows, so this has to run before the windows under test are
    // opened. The frame is copied before the second clear wipes it.
    wn_clear_screen();
    for (int i : order) open_marked(shapes[i]);
    wn_frame f = wn_screen();
    wn_clear_screen();
    return f;
}

struct close_case {
    const char* name;
    std::vector<int> closes;  // indexes into shapes, all five opened in order first
};

class CloseOrder : public Window, public ::testing::WithParamInterface<close_case> {};

// For each length of the closing order, opens all five windows afresh, closes that many and
// compares. With the order 2, 1, 3, 0, 4, step 2 must look like windows 0, 3 and 4 opened alone.
// Step 0 closes nothing, and the last step must give the blank screen.
TEST_P(CloseOrder, ClosingGivesTheScreenOfTheWindowsLeft) {
    const close_case& c = GetParam();
    std::vector<int> left = {0, 1, 2, 3, 4};
    for (std::size_t step = 0; step <= c.closes.size(); ++step) {
        const wn_frame expected = screen_of(left);
        std::vector<wn_window*> open;
        for (int i : {0, 1, 2, 3, 4}) open.push_back(open_marked(shapes[i]));
        // Windows are opened in index order, so a shape's index also finds its window in this
        // list.
        for (std::size_t k = 0; k < step; ++k) wn_close(open[static_cast<std::size_t>(c.closes[k])]);
        SCOPED_TRACE("after " + std::to_string(step) + " closes");
        EXPECT_TRUE(same_cells(wn_screen(), expected));
        wn_clear_screen();
        // Takes out the window that the next step closes in addition, by its value and not its
        // position. The last step has no next one, hence the test.
        if (step < c.closes.size()) std::erase(left, c.closes[step]);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, CloseOrder,
                         ::testing::Values(close_case{"newest_first", {4, 3, 2, 1, 0}},
                                           close_case{"oldest_first", {0, 1, 2, 3, 4}},
                                           close_case{"middle_first", {2, 1, 3, 0, 4}},
                                           close_case{"under_then_top", {1, 4, 0, 2, 3}}),
                         by_case_name);

TEST_F(Window, ClosingRestoresWhateverWasWrittenSince) {
    wn_window* main = open_marked(shapes[0]);
    wn_window* menu = open_marked(shapes[1]);
    const wn_frame with_menu = wn_screen();
    wn_window* list = open_marked(shapes[2]);
    // Writing into the covered windows while the list is on top.
    wn_puts(menu, 4, 20, "CHANGED UNDER");
    wn_puts(main, 24, 0, "bottom");
    wn_close(list);
    // The text was written at columns 33 to 45 of row 7, under the list, which covers columns 30
    // to 61. It can appear now only if a covered window keeps its own cells.
    EXPECT_EQ(at(6 + 1, 13 + 20, 13), "CHANGED UNDER");
    EXPECT_EQ(at(24, 0, 6), "bottom");
    wn_close(menu);
    // Puts the first window back as it was, so that the reopened menu must give the earlier screen
    // without a trace of the text written into the closed one.
    wn_puts(main, 24, 0, shapes[0].text);
    wn_window* again = open_marked(shapes[1]);
    (void)again;
    EXPECT_TRUE(same_cells(wn_screen(), with_menu));
}

// Closes the full-screen window first while the smaller one still stands on it, so the last close
// has to uncover the cleared screen and not the closed window.
TEST_F(Window, LastWindowClosedShowsTheClearedScreen) {
    wn_window* w = open_marked(shapes[0]);
    wn_window* t = open_marked(shapes[3]);
    wn_close(w);
    wn_close(t);
    EXPECT_TRUE(same_cells(wn_screen(), blank_screen()));
    // Closing again, or nothing, changes nothing.
    wn_close(nullptr);
    EXPECT_EQ(wn_screen_row(0), std::string(80, ' '));
}

TEST_F(Window, MoveRestoresTheOldPlaceAndRedrawsAtTheNew) {
    open_marked(shapes[0]);
    const wn_frame bare = wn_screen();
    wn_window* w = open_marked(shapes[2]);
    wn_puts(w, 3, 2, "moved text");
    const wn_frame at_old = wn_screen();
    wn_move(w, 12, 3);
    EXPECT_EQ(wn_interior_row(w), 13);
    EXPECT_EQ(wn_interior_col(w), 4);
    EXPECT_EQ(at(13 + 3, 4 + 2, 10), "moved text");
    EXPECT_EQ(ch(12, 3), TL);
    // The frame is 8 + 2 = 10 rows high and now takes rows 12 to 21, so the shadow's bottom strip
    // starts on row 22, two columns in.
    EXPECT_EQ(attr(12 + 10, 3 + 2), 0x08);  // the shadow moves along
    // Cells of the old place that the new one does not cover are bare again.
    EXPECT_EQ(ch(5, 59), bare.cells[5][59].ch);
    EXPECT_EQ(attr(5, 59), 0x31);
    // This cell was not under the old frame but under its shadow, columns 62 and 63, so the
    // shading must be undone too.
    EXPECT_EQ(attr(14, 62), 0x31);
    // A move off the screen leaves the window where it stands.
    wn_move(w, 20, 3);
    wn_move(w, -1, 3);
    // From row 20 the ten rows would reach row 29, and row -1 is above the screen. Both moves are
    // refused whole, not shortened to fit.
    EXPECT_EQ(wn_interior_row(w), 13);
    wn_move(w, 5, 30);
    EXPECT_TRUE(same_cells(wn_screen(), at_old));
    wn_close(w);
    // The move must not have stored any of its own old cells as background, or they would remain
    // after the close.
    EXPECT_TRUE(same_cells(wn_screen(), bare));
}

TEST_F(Window, ClearScreenClosesEverythingAndHidesTheCursor) {
    open_marked(shapes[0]);
    wn_window* w = open_marked(shapes[1]);
    // The cursor is turned on first, so that finding it hidden below shows an effect of the clear.
    wn_show_cursor(w, 1, 1);
    wn_clear_screen();
    const wn_frame& s = wn_screen();
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) {
            EXPECT_EQ(s.cells[r][c].ch, ' ');
            EXPECT_EQ(s.cells[r][c].attr, 0x07);
        }
    EXPECT_FALSE(s.cursor_visible);
}

// ---------------------------------------------------------------------------
// The cursor, the bottom-row message, keys and the backend

TEST_F(Window, CursorStandsInsideTheInterior) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 5, 20, 10, 3, 0x1F, 0x70);
    wn_show_cursor(w, 2, 4);
    EXPECT_TRUE(wn_screen().cursor_visible);
    // Interior row 2 and column 4 count from the interior corner at (6, 21), which gives row 8 and
    // column 25.
    EXPECT_EQ(wn_screen().cursor_row, 8);
    EXPECT_EQ(wn_screen().cursor_col, 25);
    // The wait needs a queued key or it throws. It also shows the screen, which is how the cursor
    // gets into the backend's last frame.
    keys.key('a');
    wn_getkey();
    EXPECT_TRUE(keys.last_frame().cursor_visible);
    EXPECT_EQ(keys.last_frame().cursor_row, 8);
    wn_hide_cursor();
    EXPECT_FALSE(wn_screen().cursor_visible);
    // Shown again so that the close has a visible cursor to hide.
    wn_show_cursor(w, 0, 0);
    wn_close(w);
    EXPECT_FALSE(wn_screen().cursor_visible);
}

TEST_F(Window, StatusMessageShowsOnTheBottomRowUntilAKey) {
    // The message is gone again when the call returns, so its look can only be checked in the
    // frame recorded while it waits for the key.
    recording_backend rec;
    wn_set_backend(&rec);
    wn_window* main = open_marked(shapes[0]);
    wn_window* w = open_marked(shapes[4]);  // covers rows 20 to 23, shadow on 24
    (void)main;
    (void)w;
    const wn_frame before = wn_screen();
    rec.key('k');
    EXPECT_EQ(wn_status_message("Enter In First Name."), 'k');
    // While waiting: all of row 24 in 0x70, the text at (80 - 20 + 1) / 2 = 30.
    ASSERT_EQ(rec.waits.size(), 1u);
    const wn_frame& shown = rec.waits[0];
    std::string row24;
    for (int c = 0; c < 80; ++c) {
        row24.push_back(static_cast<char>(shown.cells[24][c].ch));
        EXPECT_EQ(shown.cells[24][c].attr, 0x70);
    }
    EXPECT_EQ(row24, std::string(30, ' ') + "Enter In First Name." + std::string(30, ' '));
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 80; ++c) EXPECT_EQ(shown.cells[r][c], before.cells[r][c]);
    // Afterwards: what lay beneath, also on the next screen shown.
    EXPECT_TRUE(same_cells(wn_screen(), before));
    // Nothing after the message asks for a show, so the call itself must have shown the restored
    // screen before it returned.
    EXPECT_TRUE(same_cells(rec.last_frame(), before));
}

TEST_F(Window, StatusMessageCentresOddLengthsAndCutsLongOnes) {
    recording_backend rec;
    wn_set_backend(&rec);
    // One key for each message, because a message takes one and then goes away.
    rec.key('a').key('b');
    wn_status_message("abc");  // (80 - 3 + 1) / 2 = 39
    wn_status_message(std::string(90, 'm').c_str());
    ASSERT_EQ(rec.waits.size(), 2u);
    EXPECT_EQ(rec.waits[0].cells[24][39].ch, 'a');
    EXPECT_EQ(rec.waits[0].cells[24][41].ch, 'c');
    EXPECT_EQ(rec.waits[0].cells[24][38].ch, ' ');
    // 90 letters are more than the row holds, so they start at column 0 and the last ten are cut.
    EXPECT_EQ(rec.waits[1].cells[24][0].ch, 'm');
    EXPECT_EQ(rec.waits[1].cells[24][79].ch, 'm');
    EXPECT_EQ(wn_screen_row(24), std::string(80, ' '));
}

// With no key queued the wait throws out of the call before the message is taken down. Clearing
// the screen must then remove it, so that it does not reach the next test.
TEST_F(Window, StatusMessageStaysWhenTheScriptRunsOut) {
    EXPECT_THROW(wn_status_message("waiting"), wn_script_exhausted);
    EXPECT_NE(wn_screen_row(24).find("waiting"), std::string::npos);
    wn_clear_screen();
    EXPECT_EQ(wn_screen_row(24), std::string(80, ' '));
}

TEST_F(Window, GetkeyShowsTheScreenAndSkipsClicks) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 5, 20, 10, 3, 0x1F, 0x70);
    wn_puts(w, 0, 0, "shown");
    // The first click is on the window and the second on the bare screen, and neither may end the
    // wait for a key.
    keys.click(6, 21).click(0, 0).key(WN_KEY_F1).key('x');
    EXPECT_EQ(keys.shows(), 0);
    EXPECT_EQ(wn_getkey(), WN_KEY_F1);
    // At least one show is asked for, as the exact number while clicks are skipped is left open.
    EXPECT_GE(keys.shows(), 1);
    EXPECT_EQ(keys.last_frame().cells[6][21].ch, 's');
    EXPECT_EQ(keys.pending(), 1u);
    const wn_event e = wn_getevent();
    EXPECT_EQ(e.kind, wn_event::key);
    EXPECT_EQ(e.code, 'x');
    EXPECT_THROW(wn_getkey(), wn_script_exhausted);
}

TEST_F(Window, RefreshDelaySuspendAndResumeGoThroughTheBackend) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 5, 20, 10, 3, 0x1F, 0x70);
    wn_puts(w, 0, 0, "a");
    wn_refresh();
    EXPECT_EQ(keys.shows(), 1);
    EXPECT_EQ(keys.last_frame().cells[6][21].ch, 'a');
    wn_puts(w, 0, 0, "b");
    wn_delay(1000);
    wn_delay(250);
    EXPECT_EQ(keys.paused_ms(), 1250);
    // No refresh stands between the second text and the pause, so the delay itself must show the
    // screen before it pauses.
    EXPECT_EQ(keys.last_frame().cells[6][21].ch, 'b');
    // Taken here because the shows made by the two delays are not fixed. From this point
    // suspending adds none and resuming adds exactly one.
    const int shows = keys.shows();
    wn_suspend();
    EXPECT_EQ(keys.suspends, 1);
    EXPECT_EQ(keys.resumes, 0);
    wn_resume();
    EXPECT_EQ(keys.resumes, 1);
    EXPECT_EQ(keys.shows(), shows + 1);
}

TEST_F(Window, BackendIsInstalledAndDetached) {
    EXPECT_EQ(wn_get_backend(), &keys);
    wn_set_backend(nullptr);
    EXPECT_EQ(wn_get_backend(), nullptr);
    wn_refresh();  // nothing to show on, and no harm
    wn_delay(10);
    wn_set_backend(&keys);
    // The refresh and the delay made while detached must not reach the old backend, nor be made up
    // for when it is installed again.
    EXPECT_EQ(keys.shows(), 0);
    EXPECT_EQ(keys.paused_ms(), 0);
}

// The two calls give different answers, so the backend is asked each time and the first answer is
// not kept.
TEST_F(Window, MouseDetectedOnlyWhenTheBackendHasOne) {
    keys.mouse = true;
    EXPECT_NE(mo_detect(), nullptr);
    keys.mouse = false;
    EXPECT_EQ(mo_detect(), nullptr);
}

TEST_F(Window, ScreenAccessorsAnswerOutsideTheScreen) {
    EXPECT_EQ(wn_screen_char(25, 0), -1);
    EXPECT_EQ(wn_screen_attr(0, 80), -1);
    EXPECT_EQ(wn_screen_char(-1, 0), -1);
    // A row off the screen gives an empty string, which cannot be taken for a blank row of 80
    // spaces.
    EXPECT_EQ(wn_screen_row(25), "");
    EXPECT_EQ(wn_screen_char(24, 79), ' ');
    EXPECT_EQ(wn_screen_attr(24, 79), 0x07);
}

// ---------------------------------------------------------------------------
// Trimming

struct trim_case {
    const char* text;
    int mode;
    const char* trimmed;
};

class Trim : public ::testing::TestWithParam<trim_case> {};

// The text is changed in place, so it is first copied from the literal into a writable buffer. The
// same pointer must come back even when leading characters go, so the text moves to the front of
// the buffer.
TEST_P(Trim, StripsBlanksAndUnderscores) {
    const trim_case& c = GetParam();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", c.text);
    EXPECT_EQ(wn_trim(buffer, c.mode), buffer);
    EXPECT_STREQ(buffer, c.trimmed);
}

// Blanks and underscores may be mixed at an end, those between letters stay, and a tab is not
// counted as a blank. A text of nothing else becomes empty. Mode 0 strips neither end.
INSTANTIATE_TEST_SUITE_P(Texts, Trim,
                         ::testing::Values(trim_case{"SALES", WN_TRIM_BOTH, "SALES"},
                                           trim_case{"  SALES__", WN_TRIM_BOTH, "SALES"},
                                           trim_case{"_ _Ann Lee_ _", WN_TRIM_BOTH, "Ann Lee"},
                                           trim_case{"a_b c", WN_TRIM_BOTH, "a_b c"},
                                           trim_case{"     ", WN_TRIM_BOTH, ""}, trim_case{"_____", WN_TRIM_BOTH, ""},
                                           trim_case{"", WN_TRIM_BOTH, ""}, trim_case{"\tx\t", WN_TRIM_BOTH, "\tx\t"},
                                           trim_case{" _x_ ", WN_TRIM_START, "x_ "},
                                           trim_case{" _x_ ", WN_TRIM_END, " _x"}, trim_case{" _x_ ", 0, " _x_ "}));

TEST(TrimNull, GivesBackNull) { EXPECT_EQ(wn_trim(nullptr, WN_TRIM_BOTH), nullptr); }

TEST(EscapeKey, IsKnownByItsCodeOrByItsCharacterAlone) {
    EXPECT_TRUE(wn_is_escape(WN_KEY_ESC));
    EXPECT_TRUE(wn_is_escape(0x1B));  // a bare ESC character, no scan code
    // 0x1B00 has the ESC value in its upper byte and not in the lower one, so a test of the wrong
    // byte would fail here.
    for (int key : {WN_KEY_ENTER, WN_KEY_F1, WN_KEY_UP, int{'['}, 0x1B00, 0x021C})
        EXPECT_FALSE(wn_is_escape(key)) << std::hex << key;
}

}  // namespace
