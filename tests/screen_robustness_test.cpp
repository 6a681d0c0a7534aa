// The kit under odd calls: positions and sizes far outside the screen,
// very long texts, width 0 fields, missing buffers, closed handles, many
// windows, and bytes 128 to 255. Nothing may crash or overflow (the tests
// run under the address and undefined-behaviour sanitizers), and what does
// show is cut at the edges as usual.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screen/kit.h"
#include "screen/kit_internal.h"
#include "screen/test_backend.h"
#include "tests/support/case_names.h"
#include "tests/support/form_handle.h"
#include "tests/support/screen_frames.h"

namespace {

// Feeds the screen kit extreme, null and stale arguments, then checks return values, buffers and
// the screen cells left behind. The fixture installs a scripted backend and takes a snapshot of
// the cleared screen. A test queues keys or clicks first, runs a call that would otherwise wait
// for input, and compares frames afterwards. Calls that should draw nothing are checked against a
// frame taken just before them. Queue order matters, since input left over by one call would be
// read by the next.
class Robustness : public ::testing::Test {
protected:
    void SetUp() override {
        wn_set_backend(&keys);
        wn_clear_screen();
        // Taken after the clear and before a test opens anything, so it is what the screen must
        // look like again once windows are refused or closed.
        blank = wn_screen();
    }
    // Clears while keys is still installed, then detaches it before the fixture destroys it, so
    // the kit is not left with a pointer to a dead backend.
    void TearDown() override {
        wn_clear_screen();
        wn_set_backend(nullptr);
    }

    wn_test_backend keys;
    wn_frame blank{};
};

// ---------------------------------------------------------------------------
// Windows

struct create_case {
    // Goes into the test's name through by_case_name; GoogleTest wants such names unique and made
    // of letters, digits and underscores.
    const char* name;
    int style, row, col, width, height;
};

// The last three rows miss by one cell on the 80 x 25 screen: a frame adds two, so 79 + 2 = 81
// columns and 24 + 2 = 26 rows, while a frameless window gets no such addition and fails at 81
// itself. The rows with INT_MAX or INT_MIN would overflow if sizes and positions were added up
// before being checked.
const create_case refused_windows[] = {
    {"HugeWidth", WN_STYLE_FRAME, 0, 0, INT_MAX, 1},
    {"HugeHeight", WN_STYLE_SHADOW, 0, 0, 1, INT_MAX},
    {"HugeFramelessWidth", WN_STYLE_NOFRAME, 0, 0, INT_MAX, INT_MAX},
    {"HugeRow", WN_STYLE_FRAME, INT_MAX, 0, 1, 1},
    {"HugeColumn", WN_STYLE_FRAME, 0, INT_MAX, 1, 1},
    {"LowestRow", WN_STYLE_FRAME, INT_MIN, 0, 1, 1},
    {"LowestColumn", WN_STYLE_NOFRAME, 0, INT_MIN, 1, 1},
    {"NegativeWidth", WN_STYLE_FRAME, 0, 0, INT_MIN, 1},
    {"FrameNeeds81Columns", WN_STYLE_FRAME, 0, 0, 79, 1},
    {"FrameNeeds26Rows", WN_STYLE_FRAME, 0, 0, 1, 24},
    {"Frameless81Columns", WN_STYLE_NOFRAME, 0, 0, 81, 1},
};

class RefusedWindow : public Robustness, public ::testing::WithParamInterface<create_case> {};

TEST_P(RefusedWindow, GivesNoneAndLeavesTheScreen) {
    const create_case& c = GetParam();
    EXPECT_EQ(wn_create(c.style, c.row, c.col, c.width, c.height, 0x1F, 0x70, INT_MAX, 0), nullptr);
    EXPECT_TRUE(same_cells(wn_screen(), blank));
}

INSTANTIATE_TEST_SUITE_P(Sizes, RefusedWindow, ::testing::ValuesIn(refused_windows), by_case_name);

// With its frame the window takes 7 x 4 cells. The last two places are near misses: 74 + 7 = 81
// columns and 23 + 4 = 27 rows. A refused move must not shift the window part of the way or pull
// it to the edge.
TEST_F(Robustness, MoveFarOffTheScreenLeavesTheWindowWhereItStands) {
    wn_window* w = wn_create(WN_STYLE_SHADOW, 3, 4, 5, 2, 0x1F, 0x70);
    ASSERT_NE(w, nullptr);
    const wn_frame before = wn_screen();
    const int places[][2] = {{INT_MAX, 0},       {0, INT_MAX}, {INT_MIN, 0}, {0, INT_MIN},
                             {INT_MAX, INT_MAX}, {23, 0},      {0, 74}};
    for (const auto& p : places) {
        wn_move(w, p[0], p[1]);
        EXPECT_TRUE(same_cells(wn_screen(), before)) << p[0] << ", " << p[1];
    }
}

TEST_F(Robustness, TextAtExtremePositionsIsCut) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 0, 0, 10, 3, 0x1F, 0x70);
    ASSERT_NE(w, nullptr);
    const wn_frame before = wn_screen();
    // The start column is already INT_MAX, so working out where the text ends must not overflow an
    // int.
    wn_puts(w, 0, INT_MAX, "abc");
    wn_puts(w, 0, INT_MAX - 1, "abc");
    wn_puts(w, INT_MAX, 0, "abc");
    wn_puts(w, INT_MIN, INT_MIN, "abc");
    wn_putsa(w, 1, INT_MIN, "abc", 0x4E);
    wn_centera(w, "abc", 0x4E, INT_MAX);
    EXPECT_TRUE(same_cells(wn_screen(), before));
    // The write position after text cut far off: printf goes on from
    // there, still off the interior, and "\n" comes back to column 0.
    wn_puts(w, 1, INT_MAX - 1, "abcdef");
    wn_printf(w, "xyz");
    EXPECT_TRUE(same_cells(wn_screen(), before));
    wn_printf(w, "\nok");
    // The cut text stood in interior row 1, so the newline leads to interior row 2, which is
    // screen row 3 below the frame. "ok" and eight untouched blanks make up the ten interior
    // columns.
    EXPECT_EQ(at(3, 1, 10), "ok        ");
}

TEST_F(Robustness, VeryLongTextsAreCutAtTheEdges) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 2, 2, 20, 4, 0x1F, 0x70);
    ASSERT_NE(w, nullptr);
    // Far longer than a screen row, so a fixed-size buffer for titles or formatted text would
    // overrun here.
    const std::string long_text(200000, 'x');
    wn_puts(w, 0, 0, long_text.c_str());
    wn_title(w, long_text.c_str());
    wn_titlepos(w, long_text.c_str(), WN_TITLE_BOTTOM);
    wn_center(w, long_text.c_str(), 1);
    wn_printf(w, "%s\n%s", long_text.c_str(), long_text.c_str());
    // The interior covers screen columns 3 to 22, with frame cells at 2 and 23, so a title cut one
    // cell too late would overwrite a corner.
    EXPECT_EQ(at(2, 3, 20), std::string(20, 'x')) << "the title fills the top frame";
    EXPECT_EQ(static_cast<unsigned char>(at(2, 2, 1)[0]), 0xC9) << "the corner stays";
    EXPECT_EQ(at(3, 3, 20), std::string(20, 'x'));
    EXPECT_EQ(static_cast<unsigned char>(at(3, 23, 1)[0]), 0xBA) << "the right frame stays";
    // No key is queued, so the wait for one throws. The message is drawn before that wait, which
    // is why the bottom row can still be checked afterwards.
    EXPECT_THROW(wn_status_message(long_text.c_str()), wn_script_exhausted);
    EXPECT_EQ(wn_screen_row(24), std::string(80, 'x'));
}

TEST_F(Robustness, BytesBeyondAsciiShowAsThemselves) {
    wn_window* w = wn_create(WN_STYLE_SHADOW, 2, 2, 40, 4, 0x1F, 0x70);
    ASSERT_NE(w, nullptr);
    std::string high;
    // Steps of 4 from 128 to 252 give 32 bytes, few enough to fit the 40 columns uncut. They are
    // negative where char is signed, so a lookup or comparison without a cast to unsigned char
    // would go wrong.
    for (int b = 128; b < 256; b += 4) high.push_back(static_cast<char>(b));
    wn_puts(w, 0, 0, high.c_str());
    wn_printf(w, "\n%s", high.c_str());
    wn_title(w, high.c_str());
    EXPECT_EQ(at(3, 3, 32), high);
    EXPECT_EQ(at(4, 3, 32), high);
    // The title is centred over the interior: (40 - 32 + 1) / 2 = 4, so it starts at screen column
    // 3 + 4 = 7.
    EXPECT_EQ(at(2, 3 + (40 - 32 + 1) / 2, 32), high);
}

TEST_F(Robustness, WindowOfSizeOneTakesTitlesDividerAndScrolling) {
    wn_window* w = wn_create(WN_STYLE_SHADOW, 0, 0, 1, 1, 0x1E, 0x1E, 1);
    ASSERT_NE(w, nullptr);
    wn_title(w, "TITLE");
    wn_titlepos(w, "", WN_TITLE_BOTTOM);
    // Three newlines in a one-row interior push the write position past the bottom again and
    // again.
    wn_printf(w, "a\nb\n\nc");
    wn_center(w, "xyz", 0);
    wn_clr(w);
    for (int place = -1; place <= 7; ++place) wn_titlepos(w, "Q", place);
    // The frame is three cells wide, so column 1 is the sole top cell between the corners and the
    // one place where a top title can show.
    EXPECT_EQ(wn_screen_char(0, 1), 'Q');
    wn_close(w);
    EXPECT_TRUE(same_cells(wn_screen(), blank));
}

TEST_F(Robustness, ManyWindowsOpenAndCloseInAnyOrder) {
    std::vector<wn_window*> ws;
    for (int i = 0; i < 2000; ++i) {
        // Positions reach row 19 and column 69, where a 7 x 4 framed window still fits, so none of
        // the 2000 is refused. They overlap heavily, which makes the closing order matter.
        wn_window* w =
            wn_create(i % 3 == 0 ? WN_STYLE_SHADOW : WN_STYLE_FRAME, i % 20, i % 70, 5, 2, 0x10 + i % 16, 0x70, 0);
        ASSERT_NE(w, nullptr);
        wn_printf(w, "%d", i);
        ws.push_back(w);
    }
    // Even entries close oldest first, taking windows out from beneath others, then odd ones
    // newest first. The second loop tests before it decrements, because an unsigned index can't go
    // below zero.
    for (std::size_t i = 0; i < ws.size(); i += 2) wn_close(ws[i]);
    for (std::size_t i = ws.size(); i-- > 0;)
        if (i % 2 == 1) wn_close(ws[i]);
    EXPECT_TRUE(same_cells(wn_screen(), blank));
}

TEST_F(Robustness, NullTextsAndWindowsAreIgnored) {
    wn_window* w = wn_create(WN_STYLE_FRAME, 0, 0, 10, 3, 0x1F, 0x70);
    ASSERT_NE(w, nullptr);
    const wn_frame before = wn_screen();
    // First a null text on a live window, then a null window with a valid text, so each argument
    // is tried as the single bad one.
    wn_puts(w, 0, 0, nullptr);
    wn_putsa(w, 0, 0, nullptr, 0x4E);
    wn_title(w, nullptr);
    wn_titlepos(w, nullptr, WN_TITLE_BOTTOM);
    wn_titleposa(w, nullptr, 0x4E, WN_TITLE_TOP);
    wn_center(w, nullptr, 0);
    wn_centera(w, nullptr, 0x4E, 0);
    wn_printf(w, nullptr);
    wn_puts(nullptr, 0, 0, "x");
    wn_putsa(nullptr, 0, 0, "x", 1);
    wn_printf(nullptr, "x");
    wn_title(nullptr, "x");
    wn_titlepos(nullptr, "x", WN_TITLE_TOP);
    wn_titleposa(nullptr, "x", 1, WN_TITLE_TOP);
    wn_center(nullptr, "x", 0);
    wn_centera(nullptr, "x", 1, 0);
    wn_clr(nullptr);
    wn_move(nullptr, 1, 1);
    wn_close(nullptr);
    EXPECT_TRUE(same_cells(wn_screen(), before));
}

// The handle stays non-null after wn_close, so a null check alone would not catch it. The other
// window remains open, so a stray write into it would show in the frame comparison. Closing a
// second time must do nothing either.
TEST_F(Robustness, AClosedHandleIsIgnored) {
    wn_window* under = wn_create(WN_STYLE_FRAME, 0, 0, 10, 3, 0x1F, 0x70);
    wn_window* gone = wn_create(WN_STYLE_SHADOW, 2, 2, 10, 3, 0x1F, 0x70);
    ASSERT_NE(under, nullptr);
    ASSERT_NE(gone, nullptr);
    wn_close(gone);
    const wn_frame before = wn_screen();
    wn_puts(gone, 0, 0, "x");
    wn_putsa(gone, 0, 0, "x", 1);
    wn_printf(gone, "x\n");
    wn_title(gone, "x");
    wn_titlepos(gone, "x", WN_TITLE_BOTTOM);
    wn_titleposa(gone, "x", 1, WN_TITLE_TOP);
    wn_center(gone, "x", 0);
    wn_centera(gone, "x", 1, 0);
    wn_clr(gone);
    wn_move(gone, 5, 5);
    wn_close(gone);
    EXPECT_TRUE(same_cells(wn_screen(), before));
}

// ---------------------------------------------------------------------------
// Menus

TEST_F(Robustness, MenuEntriesFarOffTheInteriorAreCutAndCannotBeClicked) {
    // The first three entries lie off the interior, the third with a hot index far past its six
    // characters. The fourth has no text, so its hot letter must not be read. Quit is the one
    // entry that can be drawn.
    std::vector<wn_menu_item> items = {
        {0, INT_MAX, "  Far ", 0x17, 0x1E, 2},
        {INT_MAX, 0, "  Low ", 0x17, 0x1E, 2},
        {0, INT_MIN, "  Left", 0x17, 0x1E, INT_MAX},
        {1, 0, nullptr, 0x17, 0x1E, 0},
        {2, 0, "  Quit", 0x17, 0x1E, 2},
        {WN_MENU_END_ROW, 0, nullptr, 0, 0, 0},
    };
    wn_menu menu{nullptr, 0, 0, items.data()};
    keys.click(2, 2).click(24, 79).click(0, 0).key('Q');
    EXPECT_EQ(wn_pickmenu(WN_STYLE_SHADOW, 1, 1, 10, 4, mo_detect(), &menu, 0x1F, 0x1E, 1), 'Q');
    // An empty queue shows that the three clicks were read and passed over before the key chose
    // Quit; an earlier choice would have left input behind.
    EXPECT_EQ(keys.pending(), 0u);
    EXPECT_TRUE(same_cells(wn_screen(), blank));
}

// A backend may report a click anywhere: one at the extreme cells is no
// entry's, and finding that out must not overflow.
TEST_F(Robustness, ClicksAtExtremeCellsChooseNoEntry) {
    std::vector<wn_menu_item> items = {
        {0, 0, "Quit", 0x17, 0x1E, 0},
        {WN_MENU_END_ROW, 0, nullptr, 0, 0, 0},
    };
    wn_menu menu{nullptr, 0, 0, items.data()};
    keys.click(INT_MIN, INT_MIN).click(INT_MAX, INT_MAX).click(INT_MIN, INT_MAX).key('Q');
    EXPECT_EQ(wn_pickmenu(WN_STYLE_SHADOW, 1, 1, 10, 4, mo_detect(), &menu, 0x1F, 0x1E, 1), 'Q');
    EXPECT_EQ(keys.pending(), 0u);
}

// A null table and a null menu both give 99. No key is queued, so a call that went on to wait for
// input would throw instead of returning.
TEST_F(Robustness, MenuWithoutATableGives99) {
    wn_menu menu{nullptr, 0, 0, nullptr};
    EXPECT_EQ(wn_choose(WN_STYLE_SHADOW, 1, 1, 10, 4, nullptr, &menu, 0x17, 0x4F, 0x17, 0x1E, 1), 99);
    EXPECT_EQ(wn_choose(WN_STYLE_SHADOW, 1, 1, 10, 4, nullptr, nullptr, 0x17, 0x4F, 0x17, 0x1E, 1), 99);
}

// ---------------------------------------------------------------------------
// Fields and forms

class FieldRobustness : public Robustness {
protected:
    // The base set-up must run first, because opening a window needs the backend. It also means
    // that blank does not contain this window, so tests here take their own frame to compare with.
    void SetUp() override {
        Robustness::SetUp();
        w = wn_create(WN_STYLE_FRAME, 5, 10, 30, 6, 0x1F, 0x70);
        ASSERT_NE(w, nullptr);
    }
    wn_window* w = nullptr;
};

TEST_F(FieldRobustness, FieldsAtExtremePositionsEditWithoutShowing) {
    const wn_frame before = wn_screen();
    char b[8] = "ab";
    int value = 0;
    keys.text("xy").key(WN_KEY_ENTER);
    EXPECT_EQ(wn_gtext(WN_FIELD_RUN, nullptr, 0, w, INT_MAX, INT_MAX, "Prompt: ", 0x1E, '_', 4, b, "", ""),
              WN_KEY_ENTER);
    // The typed letters replace "ab", and the result is padded with blanks to the field width of
    // 4. The buffer needs one more byte for the terminator.
    EXPECT_STREQ(b, "xy  ");
    keys.text("12").key(WN_KEY_ENTER);
    // The prompt is three characters long, so the field itself begins at exactly INT_MAX and its
    // second cell would overflow.
    EXPECT_EQ(wn_gint(WN_FIELD_RUN, nullptr, 0, w, INT_MIN, INT_MAX - 3, "N: ", 0x1E, '_', &value, 2, 0, 99, b, "", ""),
              WN_KEY_ENTER);
    EXPECT_EQ(value, 12);
    EXPECT_TRUE(same_cells(wn_screen(), before));
}

TEST_F(FieldRobustness, WidthZeroAndNegativeFieldsTakeNothing) {
    char b[4] = "abc";
    keys.text("xyz").key(WN_KEY_LEFT).key(WN_KEY_RIGHT).key(WN_KEY_END).key(WN_KEY_BACKSPACE);
    keys.key(WN_KEY_DELETE).key(WN_KEY_ENTER);
    EXPECT_EQ(wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "P: ", 0x1E, '_', 0, b, "", ""), WN_KEY_ENTER);
    EXPECT_EQ(b[0], '\0');
    int value = 7;
    // Filled again because the first call emptied it; otherwise the check after the second call
    // would prove nothing.
    std::strcpy(b, "abc");
    keys.text("5").key(WN_KEY_ENTER);
    EXPECT_EQ(wn_gint(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "P: ", 0x1E, '_', &value, -3, 1, 9, b, "", ""), WN_KEY_ENTER);
    EXPECT_EQ(b[0], '\0');
    // The 7 is overwritten, the typed 5 is dropped, and 0 comes back with ENTER even though the
    // limits passed are 1 and 9.
    EXPECT_EQ(value, 0) << "an empty number field counts as 0";
}

TEST_F(FieldRobustness, MissingBuffersPromptsAndNumbersAreTolerated) {
    keys.text("12").key(WN_KEY_ENTER);
    EXPECT_EQ(wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 1, 1, nullptr, 0x1E, '_', 5, nullptr, nullptr, nullptr),
              WN_KEY_ENTER);
    keys.text("123199").key(WN_KEY_ENTER);
    EXPECT_EQ(wn_gdate(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "D: ", 0x1E, '_', nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr),
              WN_KEY_ENTER);
    keys.text("5").key(WN_KEY_ENTER);
    EXPECT_EQ(wn_gint(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "N: ", 0x1E, '_', nullptr, 2, 0, 9, nullptr, nullptr, nullptr),
              WN_KEY_ENTER);
    // Each call must use up exactly its own keys; one that stopped early would leave digits for
    // the next field.
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(FieldRobustness, HighBytesInABufferShowAndComeBack) {
    char b[6] = {static_cast<char>(0x81), static_cast<char>(0xE1), static_cast<char>(0xFF), 0, 0, 0};
    keys.key(WN_KEY_END).text("z").key(WN_KEY_ENTER);
    EXPECT_EQ(wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 1, 1, "P: ", 0x1E, '_', 5, b, "", ""), WN_KEY_ENTER);
    // END puts the cursor after the third byte, so z lands fourth and a blank pads to width 5. The
    // screen shows the fill character in that last cell, while the buffer holds a blank.
    EXPECT_EQ(std::string(b), "\x81\xE1\xFFz ");
    EXPECT_EQ(at(7, 15, 5), "\x81\xE1\xFFz_");
}

TEST_F(FieldRobustness, AFieldOnAClosedWindowIsSkipped) {
    wn_window* gone = wn_create(WN_STYLE_FRAME, 1, 1, 20, 3, 0x1F, 0x70);
    ASSERT_NE(gone, nullptr);
    char b0[6] = "keep";
    char b1[6] = "";
    form_ptr f(wn_frmnew(2));
    wn_gtext(WN_FIELD_DEFINE, f.get(), 0, gone, 1, 1, "A: ", 0x1E, '_', 5, b0, "", "");
    wn_gtext(WN_FIELD_DEFINE, f.get(), 1, w, 1, 1, "B: ", 0x1E, '_', 5, b1, "", "");
    // Closed after both fields are defined and before the form runs, so the form holds a handle
    // that was valid when it was stored. The typed b must then go to the second field.
    wn_close(gone);
    keys.text("b").key(WN_KEY_ENTER).key(WN_KEY_ENTER);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ACCEPTED);
    EXPECT_STREQ(b0, "keep");
    EXPECT_STREQ(b1, "b    ");
    keys.key(WN_KEY_ENTER);
    // ENTER is queued, yet the result is ESC: a field that cannot run reports itself as abandoned
    // and leaves its buffer alone.
    EXPECT_EQ(wn_gtext(WN_FIELD_RUN, nullptr, 0, gone, 1, 1, "A: ", 0x1E, '_', 5, b0, "", ""), WN_KEY_ESC);
    EXPECT_STREQ(b0, "keep");
}

TEST_F(FieldRobustness, FormsOfOddSizes) {
    form_ptr none(wn_frmnew(0));
    keys.key(WN_KEY_ENTER);
    EXPECT_EQ(wm_frmget(none.get()), WN_FORM_ACCEPTED);
    form_ptr negative(wn_frmnew(-5));
    keys.key(WN_KEY_ESC);
    EXPECT_EQ(wm_frmget(negative.get()), WN_FORM_ESCAPED);
    // Both queued keys are used up by now, so a null form must return at once, without asking for
    // input.
    EXPECT_EQ(wm_frmget(nullptr), WN_FORM_ESCAPED);
    wn_frmfree(nullptr);
}

}  // namespace
