// Menus and option lists on the test backend: how entries are drawn, what
// chooses one (hot letters in either case, clicks on hot entries with a
// mouse), the choice in 0x70, and when the window closes or stays open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/kit.h"
#include "screen/kit_internal.h"
#include "screen/test_backend.h"
#include "tests/support/case_names.h"
#include "tests/support/recording_backend.h"
#include "tests/support/screen_frames.h"
#include "tests/support/screen_picture.h"

namespace {

// The menu window: frame corner (2, 12), interior 30 x 8, so interior row r
// is screen row 3 + r and interior column c screen column 13 + c.
constexpr int m_row = 2, m_col = 12, m_width = 30, m_height = 8;
constexpr int top = 3, left = 13;
constexpr int ESC = WN_KEY_ESC;

// The menu window of the table below with its shadow's place, and the main
// window's text showing past it.
const char* const menu_picture = R"(
    |╔══════════════════════════════╗  |
    |║          Heading             ║  |
    |║                              ║  |
    |║    Add Employee              ║ea|
    |║    edit Employee             ║  |
    |║    Print Group               ║  |
    |║                              ║  |
    |║  Other Heading               ║  |
    |║    QUIT                      ║  |
    |╚══════════════════════════════╝  |
    |                                  |
)";

class Menu : public ::testing::Test {
protected:
    void SetUp() override {
        wn_set_backend(&keys);
        wn_clear_screen();
        main = wn_create(WN_STYLE_NOFRAME, 0, 0, 80, 25, 0x31, 0x31);
        ASSERT_NE(main, nullptr);
        wn_puts(main, 5, 20, "the main window lies beneath");
        beneath = wn_screen();
        items = {
            {0, 10, "Heading", 0x4E, 0x99, -1},        {2, 2, "  Add Employee  ", 0x17, 0x1E, 2},  // A, hot entry 0
            {3, 2, "  edit Employee ", 0x17, 0x1E, 2},                                             // e, hot entry 1
            {4, 2, "  Print Group   ", 0x17, 0x1E, 8},                                             // G, hot entry 2
            {6, 2, "Other Heading", 0x4E, 0x99, -1},   {7, 2, "  QUIT          ", 0x17, 0x1E, 2},  // Q, hot entry 3
            {WN_MENU_END_ROW, 0, nullptr, 0, 0, 0},
        };
        menu = {nullptr, 0, 3, items.data()};
    }
    void TearDown() override {
        wn_clear_screen();
        wn_set_backend(nullptr);
    }

    int pick(wn_mouse* mouse, int close) {
        return wn_pickmenu(WN_STYLE_SHADOW, m_row, m_col, m_width, m_height, mouse, &menu, 0x1F, 0x1E, close);
    }
    int choose(wn_mouse* mouse, int close, int letter_attr = 0x71) {
        return wn_choose(WN_STYLE_SHADOW, m_row, m_col, m_width, m_height, mouse, &menu, 0x1F, 0x4F, 0x17, letter_attr,
                         close);
    }

    // Every cell of an entry's text in one attribute, but the hot letter.
    static void expect_entry(const wn_frame& f, const wn_menu_item& item, int text_attr, int letter_attr) {
        const int n = static_cast<int>(std::string(item.text).size());
        EXPECT_EQ(text_at(f, top + item.row, left + item.col, n), item.text);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(std::string(item.text) + " cell " + std::to_string(i));
            EXPECT_EQ(f.cells[top + item.row][left + item.col + i].attr, i == item.hot_index ? letter_attr : text_attr);
        }
    }

    recording_backend keys;
    wn_window* main = nullptr;
    wn_frame beneath{};
    std::vector<wn_menu_item> items;
    wn_menu menu{};
};

// ---------------------------------------------------------------------------
// Drawing

TEST_F(Menu, PickmenuDrawsEachEntryInItsOwnAttributes) {
    keys.key('a');
    pick(nullptr, 1);
    ASSERT_EQ(keys.waits.size(), 1u);
    const wn_frame& f = keys.waits[0];
    EXPECT_TRUE(shows(f, 2, 12, menu_picture));
    // The frame in 0x1E, the interior in 0x1F, headings and items in their
    // own attributes, and the shadow of style 500.
    EXPECT_TRUE(coloured(f, 2, 12, R"(
        |YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY..|
        |YWWWWWWWWWWMMMMMMMWWWWWWWWWWWWWYSS|
        |YWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |YWWLLYLLLLLLLLLLLLLWWWWWWWWWWWWYSS|
        |YWWLLYLLLLLLLLLLLLLWWWWWWWWWWWWYSS|
        |YWWLLLLLLLLYLLLLLLLWWWWWWWWWWWWYSS|
        |YWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWYSS|
        |YWWMMMMMMMMMMMMMWWWWWWWWWWWWWWWYSS|
        |YWWLLYLLLLLLLLLLLLLWWWWWWWWWWWWYSS|
        |YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYSS|
        |..SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS|
    )"));
}

TEST_F(Menu, ChooseDrawsHeadingsItemsAndLettersInItsAttributes) {
    keys.key('a');
    choose(nullptr, 1);
    ASSERT_EQ(keys.waits.size(), 1u);
    const wn_frame& f = keys.waits[0];
    EXPECT_TRUE(shows(f, 2, 12, menu_picture));
    // The entries' own attributes play no part.
    EXPECT_TRUE(coloured(f, 2, 12, R"(
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA..|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWASS|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWASS|
        |AWWLLKLLLLLLLLLLLLLWWWWWWWWWWWWASS|
        |AWWLLKLLLLLLLLLLLLLWWWWWWWWWWWWASS|
        |AWWLLLLLLLLKLLLLLLLWWWWWWWWWWWWASS|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWASS|
        |AWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWASS|
        |AWWLLKLLLLLLLLLLLLLWWWWWWWWWWWWASS|
        |AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAASS|
        |..SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS|
    )"));
}

// ---------------------------------------------------------------------------
// Choosing by key

struct key_case {
    const char* name;
    std::vector<int> keys;
    int letter;        // returned
    int entry;         // the entry chosen
    std::size_t left;  // keys left unread
};

class MenuKeys : public Menu, public ::testing::WithParamInterface<key_case> {};

TEST_P(MenuKeys, HotLetterInEitherCaseChooses) {
    const key_case& c = GetParam();
    for (int k : c.keys) keys.key(k);
    keys.key('z');
    EXPECT_EQ(pick(nullptr, 0), c.letter);
    EXPECT_EQ(keys.pending(), c.left + 1);
    // The choice shows whole in 0x70, the others as drawn.
    const wn_frame& f = keys.last_frame();
    for (int i : {1, 2, 3, 5})
        expect_entry(f, items[static_cast<std::size_t>(i)], i == c.entry ? 0x70 : 0x17, i == c.entry ? 0x70 : 0x1E);
}

INSTANTIATE_TEST_SUITE_P(
    Letters, MenuKeys,
    ::testing::Values(
        key_case{"upper_A", {'A'}, 'A', 1, 0}, key_case{"lower_a", {'a'}, 'A', 1, 0},
        key_case{"lower_letter_in_text", {'E'}, 'E', 2, 0}, key_case{"letter_past_the_start", {'g'}, 'G', 3, 0},
        key_case{"after_ignored_keys", {ESC, WN_KEY_ENTER, WN_KEY_F1, WN_KEY_DOWN, 'x', ' ', 'h', 'p', 'q'}, 'Q', 5, 0},
        key_case{"heading_letters_ignored", {'H', 'O', 'q', 'a'}, 'Q', 5, 1},
        key_case{"scan_code_ignored", {0x1E61}, 'A', 1, 0}),
    by_case_name);

TEST_F(Menu, FirstEntryWithTheLetterWins) {
    items[3].text = "  Add Group     ";  // A again, hot entry 2
    items[3].hot_index = 2;
    keys.key('a');
    EXPECT_EQ(pick(nullptr, 0), 'A');
    expect_entry(keys.last_frame(), items[1], 0x70, 0x70);
    expect_entry(keys.last_frame(), items[3], 0x17, 0x1E);
}

// A paste is text, not a choice: its letters, escape or none before them,
// choose nothing, and the menu waits for a key typed after it.
TEST_F(Menu, PastedLettersChooseNothing) {
    keys.bytes(
            "\x1B[200~qa\x1B"
            "e\rg\x1B[201~")
        .key('e');
    EXPECT_EQ(pick(nullptr, 1), 'E');
    keys.bytes("\x1B[200~Q\x1B[201~");
    EXPECT_THROW(choose(nullptr, 1), wn_script_exhausted);
}

TEST_F(Menu, ScriptRunningOutThrows) {
    keys.keys({'x', ESC});
    EXPECT_THROW(pick(nullptr, 1), wn_script_exhausted);
}

// ---------------------------------------------------------------------------
// Choosing by click

struct click_case {
    const char* name;
    int row, col;  // screen cell
    bool chooses;
};

class MenuClicks : public Menu, public ::testing::WithParamInterface<click_case> {};

TEST_P(MenuClicks, ClickOnAHotEntryChooses) {
    const click_case& c = GetParam();
    keys.mouse = true;
    wn_mouse* mouse = mo_detect();
    ASSERT_NE(mouse, nullptr);
    keys.click(c.row, c.col).key('q');
    const int letter = pick(mouse, 1);
    EXPECT_EQ(letter, c.chooses ? 'E' : 'Q');
    EXPECT_EQ(keys.pending(), c.chooses ? 1u : 0u);
}

// "  edit Employee " stands at interior (3, 2): screen row 6, columns 15 to 30.
INSTANTIATE_TEST_SUITE_P(Cells, MenuClicks,
                         ::testing::Values(click_case{"first_cell", 6, 15, true}, click_case{"hot_letter", 6, 17, true},
                                           click_case{"last_cell", 6, 30, true},
                                           click_case{"before_the_text", 6, 14, false},
                                           click_case{"after_the_text", 6, 31, false},
                                           click_case{"empty_row", 4, 20, false}, click_case{"heading", 3, 25, false},
                                           click_case{"frame", 2, 20, false},
                                           click_case{"outside_the_window", 20, 70, false}),
                         by_case_name);

TEST_F(Menu, ClicksAreIgnoredWithoutAMouse) {
    keys.click(6, 20).key('a');
    EXPECT_EQ(pick(nullptr, 1), 'A');
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(Menu, ClickOutsideTheInteriorOnACutEntryIsIgnored) {
    // An entry longer than the interior: only its visible cells count.
    items[2].text = "  edit Employee and a very long tail";
    keys.mouse = true;
    keys.click(6, 13 + 30).click(6, 13 + 29).key('q');
    EXPECT_EQ(pick(mo_detect(), 1), 'E');
    EXPECT_EQ(keys.pending(), 1u);
}

// ---------------------------------------------------------------------------
// Closing and staying open

TEST_F(Menu, CloseSetClosesTheWindowAndRestoresTheScreen) {
    keys.key('e');
    EXPECT_EQ(pick(nullptr, 1), 'E');
    EXPECT_EQ(menu.window, nullptr);
    EXPECT_EQ(menu.open, 0);
    EXPECT_TRUE(same_cells(wn_screen(), beneath));
    // The choice was shown in 0x70 before the window closed.
    expect_entry(keys.last_frame(), items[2], 0x70, 0x70);
}

TEST_F(Menu, CloseZeroKeepsTheWindowAndTheNextCallReusesIt) {
    keys.key('a');
    EXPECT_EQ(choose(nullptr, 0), 'A');
    EXPECT_EQ(menu.open, 1);
    ASSERT_NE(menu.window, nullptr);
    wn_window* first = menu.window;
    // Still on the screen, with the choice in 0x70.
    expect_entry(wn_screen(), items[1], 0x70, 0x70);

    // Something drawn in the open menu's window stays: it is not opened anew.
    wn_puts(first, 1, 0, "kept");
    keys.key('g');
    EXPECT_EQ(choose(nullptr, 0, 0x1E), 'G');
    EXPECT_EQ(menu.window, first);
    EXPECT_EQ(menu.open, 1);
    ASSERT_EQ(keys.waits.size(), 2u);
    const wn_frame& f = keys.waits[1];
    EXPECT_EQ(text_at(f, top + 1, left, 4), "kept");
    // The earlier choice is back to normal; hot letters in the new attribute.
    expect_entry(f, items[1], 0x17, 0x1E);
    expect_entry(f, items[3], 0x17, 0x1E);

    // The exit entry closes even with close 0.
    keys.key('Q');
    EXPECT_EQ(choose(nullptr, 0), 'Q');
    EXPECT_EQ(menu.window, nullptr);
    EXPECT_EQ(menu.open, 0);
    EXPECT_TRUE(same_cells(wn_screen(), beneath));
}

TEST_F(Menu, ExitIndexCountsHotEntriesOnly) {
    // Hot entry 1 is the second hot entry ("edit"), not table entry 1.
    menu.exit_index = 1;
    keys.key('a');
    pick(nullptr, 0);
    EXPECT_EQ(menu.open, 1);
    keys.key('e');
    pick(nullptr, 0);
    EXPECT_EQ(menu.open, 0);
    EXPECT_EQ(menu.window, nullptr);
}

TEST_F(Menu, OpenFlagWithoutAWindowOpensOne) {
    menu.open = 1;
    menu.window = nullptr;
    keys.key('a');
    EXPECT_EQ(pick(nullptr, 0), 'A');
    ASSERT_NE(menu.window, nullptr);
    EXPECT_EQ(wn_interior_row(menu.window), top);
}

TEST_F(Menu, WindowThatCannotOpenGives99) {
    keys.key('a');
    EXPECT_EQ(wn_pickmenu(WN_STYLE_SHADOW, 20, 12, 30, 8, nullptr, &menu, 0x1F, 0x1E, 1), WN_MENU_NONE);
    EXPECT_EQ(wn_choose(WN_STYLE_SHADOW, 2, 60, 30, 8, nullptr, &menu, 0x1F, 0x1E, 0x17, 0x71, 0), WN_MENU_NONE);
    EXPECT_EQ(menu.window, nullptr);
    EXPECT_EQ(menu.open, 0);
    EXPECT_EQ(keys.pending(), 1u);  // no key was read
    EXPECT_TRUE(same_cells(wn_screen(), beneath));
}

TEST_F(Menu, MenuOverOtherWindowsGivesThemBack) {
    wn_window* list = wn_create(WN_STYLE_SHADOW, 4, 20, 30, 10, 0x17, 0x4F);
    wn_puts(list, 0, 0, "under the menu");
    const wn_frame before = wn_screen();
    keys.key('p');  // not hot: "Print Group" has G
    keys.key('g');
    EXPECT_EQ(choose(nullptr, 1), 'G');
    EXPECT_TRUE(same_cells(wn_screen(), before));
    wn_close(list);
    EXPECT_TRUE(same_cells(wn_screen(), beneath));
}

}  // namespace
