// The System Setup screen: the settings window and its summary, the option
// menu and every pop-up list, the number and pad-character prompts, the
// HP-only message, the printer-type and condensed rules, the display type,
// and the file QUIT writes.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/failing_disk.h"
#include "tests/support/kill_points.h"
#include "tests/support/manager_fixture.h"
#include "tests/support/reader_only.h"
#include "tests/support/settings_values.h"

namespace {

// The settings window's interior starts at screen row 7, column 48; the
// option menu's at row 5, column 21.
constexpr int set_top = 7, set_left = 48;
constexpr int menu_top = 5, menu_left = 21;

// Whether the settings window shows the summary line on an interior row,
// from the row's first column.
::testing::AssertionResult summary_shows(const wn_frame& f, int interior_row, const std::string& line) {
    return shows(f, set_top + interior_row, set_left, "|" + line + "|");
}

class SetupSystem : public manager_test {
protected:
    void SetUp() override {
        manager_test::SetUp();
        mgr.mouse = mo_detect();
    }
    // Runs the screen on the keys, then QUIT.
    void run_setup(std::vector<int> codes) {
        for (int k : codes) script.key(k);
        script.key('Q');
        setup_system();
        EXPECT_EQ(script.pending(), 0u);
    }
    const wn_frame& last_wait() const { return script.waits.back(); }
};

TEST_F(SetupSystem, TheScreenWithTheInitialValues) {
    run_setup({});
    ASSERT_EQ(script.waits.size(), 1u);
    const wn_frame& f = script.waits[0];

    // Option menu: frame at row 4, column 20, interior 19 x 16, in 0x1E,
    // with its shadow; headings in 0x1F, items in 0x17, hot letters in 0x71.
    // Settings window: frame at row 6, column 47, interior 28 x 12, in 0x70,
    // with a divider across interior row 1 and its shadow.
    EXPECT_TRUE(shows(f, 4, 20, R"(
        |╔═══════════════════╗                                     |
        |║                   ║                                     |
        |║      System       ║      ╔════════════════════════════╗ |
        |║      Set Up       ║      ║       System Settings      ║ |
        |║                   ║      ╠════════════════════════════╣ |
        |║  Printer Type     ║      ║ Printer: EPSON Comp.       ║ |
        |║  Columns Per Page ║      ║ Columns Per Page:  2       ║ |
        |║  Rows Per Page    ║      ║ Rows Per Page:    50       ║ |
        |║  Lines Per Inch   ║      ║ Lines Per Inch:    6       ║ |
        |║  Left Margin      ║      ║ Left Margin:       0       ║ |
        |║  Orientation      ║      ║ Orientation is Portrait.   ║ |
        |║  CoNdensed Print  ║      ║ Condensed Printing Is OFF. ║ |
        |║  Pad Character    ║      ║ Padding Character Is: ' '  ║ |
        |║  Display Type     ║      ║ Display Type: Monochrome   ║ |
        |║  QUIT             ║      ║                            ║ |
        |║                   ║      ╚════════════════════════════╝ |
        |║  Select An Option ║                                     |
        |╚═══════════════════╝                                     |
    )"));
    EXPECT_TRUE(coloured(f, 4, 20, R"(
        |YYYYYYYYYYYYYYYYYYYYYCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC|
        |YWWWWWWWWWWWWWWWWWWWYSSCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC|
        |YWWWWWWWWWWWWWWWWWWWYSSCCCCBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBC|
        |YWWWWWWWWWWWWWWWWWWWYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YWWWWWWWWWWWWWWWWWWWYSSCCCCBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBS|
        |YLLLLLLLLLLKLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YLLKLLLLLLLLLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YLLKLLLLLLLLLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YLLKLLLLLLLLLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YLLLLLLLKLLLLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YLLKLLLLLLLLLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YLLLLKLLLLLLLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YLLKLLLLLLLLLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YLLKLLLLLLLLLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YLLKLLLLLLLLLLLLLLLLYSSCCCCBWWWWWWWWWWWWWWWWWWWWWWWWWWWWBS|
        |YWWWWWWWWWWWWWWWWWWWYSSCCCCBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBS|
        |YWWWWWWWWWWWWWWWWWWWYSSCCCCCCSSSSSSSSSSSSSSSSSSSSSSSSSSSSS|
        |YYYYYYYYYYYYYYYYYYYYYSSCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC|
        |CCSSSSSSSSSSSSSSSSSSSSSCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC|
    )"));

    // QUIT closes both windows and writes the initial values.
    EXPECT_EQ(read_file_bytes("printer.cfg"), epson_base_bytes);
    EXPECT_TRUE(main_window_blank());
}

struct flow_case {
    const char* name;
    std::vector<int> keys;
    std::vector<std::pair<int, std::string>> lines;  // interior row, text
    std::string bytes;
};

TEST_F(SetupSystem, FlowsChangeTheSummaryAndTheFile) {
    const flow_case cases[] = {
        {"HP landscape, then Generic",
         {'T', 'H', 'O', 'L', 'T', 'G'},
         {{2, " Printer: Generic    "}, {7, " Orientation is Portrait. "}},
         " 0  0  0  2 50  0  1  0  6  0  0  "},
        {"HP landscape, then Epson",
         {'T', 'H', 'O', 'L', 'T', 'E'},
         {{2, " Printer: EPSON Comp."}, {7, " Orientation is Portrait. "}},
         " 0  1  0  2 50  0  1  0  6  0  0  "},
        {"HP landscape, then Disk File",
         {'T', 'H', 'O', 'L', 'T', 'D'},
         {{2, " Printer: Disk File. "}, {7, " Orientation is Portrait. "}},
         " 0  0  1  2 50  0  1  0  6  0  0  "},
        {"HP landscape, then portrait again",
         {'T', 'H', 'O', 'L', 'O', 'P'},
         {{2, " Printer: HP Comp.   "}, {7, " Orientation is Portrait. "}},
         " 1  0  0  2 50  0  1  0  6  0  0  "},
        {"HP landscape in lower case",
         {'t', 'h', 'o', 'l'},
         {{2, " Printer: HP Comp.   "}, {7, " Orientation is Landscape."}},
         " 1  0  0  2 50  1  0  0  6  0  0  "},
        {"HP, 3 columns, portrait: N leaves condensed on",
         {'T', 'H', 'C', '3', 'N', 'N'},
         {{3, " Columns Per Page:  3"}, {8, " Condensed Printing Is ON. "}},
         " 1  0  0  3 50  0  1  1  6  0  0  "},
        {"landscape leaves condensed on",
         {'T', 'H', 'C', '3', 'O', 'L'},
         {{7, " Orientation is Landscape."}, {8, " Condensed Printing Is ON. "}},
         " 1  0  0  3 50  1  0  1  6  0  0  "},
        {"in landscape condensed can be set off",
         {'T', 'H', 'C', '3', 'O', 'L', 'N', 'N'},
         {{8, " Condensed Printing Is OFF."}},
         " 1  0  0  3 50  1  0  0  6  0  0  "},
        {"choosing HP turns condensed off",
         {'N', 'Y', 'T', 'H'},
         {{8, " Condensed Printing Is OFF."}},
         " 1  0  0  2 50  0  1  0  6  0  0  "},
        {"choosing HP with 3 columns in portrait keeps it on",
         {'C', '3', 'N', 'Y', 'T', 'H'},
         {{8, " Condensed Printing Is ON. "}},
         " 1  0  0  3 50  0  1  1  6  0  0  "},
        {"3 columns after HP turns condensed on",
         {'T', 'H', 'C', '3'},
         {{8, " Condensed Printing Is ON. "}},
         " 1  0  0  3 50  0  1  1  6  0  0  "},
        {"Epson: condensed on and off as chosen",
         {'C', '3', 'N', 'Y'},
         {{8, " Condensed Printing Is ON. "}},
         " 0  1  0  3 50  0  1  1  6  0  0  "},
        {"Epson, orientation: the HP-only message",
         {'O', 'x'},
         {{2, " Printer: EPSON Comp."}, {7, " Orientation is Portrait. "}},
         epson_base_bytes},
        {"rows per page 7",
         {'R', '7', WN_KEY_ENTER},
         {{4, " Rows Per Page:     7"}},
         " 0  1  0  2  7  0  1  0  6  0  0  "},
        {"rows per page -5",
         {'R', '-', '5', WN_KEY_ENTER},
         {{4, " Rows Per Page:    -5"}},
         " 0  1  0  2 -5  0  1  0  6  0  0  "},
        {"rows per page: a letter first gives 0",
         {'R', 'a', '1', WN_KEY_ENTER},
         {{4, " Rows Per Page:     0"}},
         " 0  1  0  2  0  0  1  0  6  0  0  "},
        {"rows per page 12",
         {'R', '1', '2', WN_KEY_ENTER},
         {{4, " Rows Per Page:    12"}},
         " 0  1  0  2 12  0  1  0  6  0  0  "},
        {"rows per page: blank, then 12",
         {'R', WN_KEY_ENTER, '1', '2', WN_KEY_ENTER},
         {{4, " Rows Per Page:    12"}},
         " 0  1  0  2 12  0  1  0  6  0  0  "},
        {"left margin 5, left by Escape",
         {'M', '5', WN_KEY_ESC},
         {{6, " Left Margin:       5"}},
         " 0  1  0  2 50  0  1  0  6  5  0  "},
        {"lines per inch 8", {'L', '8'}, {{5, " Lines Per Inch:    8"}}, " 0  1  0  2 50  0  1  0  8  0  0  "},
        {"lines per inch 4", {'l', '4'}, {{5, " Lines Per Inch:    4"}}, " 0  1  0  2 50  0  1  0  4  0  0  "},
        {"columns 1", {'C', '1'}, {{3, " Columns Per Page:  1"}}, " 0  1  0  1 50  0  1  0  6  0  0  "},
        {"pad character full stop",
         {'P', '.'},
         {{9, " Padding Character Is: '.'"}},
         " 0  1  0  2 50  0  1  0  6  0  0 ."},
        {"display type colour", {'D', 'C'}, {{10, " Display Type: Color     "}}, " 0  1  0  2 50  0  1  0  6  0  1  "},
        {"display type colour, then monochrome",
         {'D', 'C', 'D', 'M'},
         {{10, " Display Type: Monochrome"}},
         epson_base_bytes},
        {"keys that are no option change nothing",
         {'Z', WN_KEY_ESC, WN_KEY_ENTER, '7'},
         {{2, " Printer: EPSON Comp."}},
         epson_base_bytes},
    };
    for (const flow_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the initial values: the screen reads the
        // file the case before left.
        std::filesystem::remove("printer.cfg");
        wn_clear_screen();
        reset_manager_state();
        open_main_window();
        mgr.mouse = mo_detect();
        script.waits.clear();
        run_setup(c.keys);
        ASSERT_FALSE(script.waits.empty());
        for (const auto& [r, text] : c.lines) EXPECT_TRUE(summary_shows(last_wait(), r, text));
        const std::string bytes = read_file_bytes("printer.cfg");
        EXPECT_EQ(bytes.size(), 34u);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(format_settings(mgr.settings), c.bytes);
    }
}

TEST_F(SetupSystem, OrientationShowsTheHpOnlyMessageWithoutHp) {
    for (int type : {'E', 'G', 'D'}) {
        SCOPED_TRACE(static_cast<char>(type));
        script.waits.clear();
        run_setup({'T', type, 'O', WN_KEY_ESC});
        // Waits: menu, type list, menu, message, menu.
        ASSERT_EQ(script.waits.size(), 5u);
        const wn_frame& f = script.waits[3];
        EXPECT_TRUE(shows(f, 14, 40, R"(
            |╔════════════════════╗|
            |║Selection Can       ║|
            |║Only Be Used With   ║|
            |║HP Compatible Mode. ║|
            |╚════════════════════╝|
        )"));
        EXPECT_TRUE(coloured(f, 14, 40, R"(
            |AAAAAAAAAAAAAAAAAAAAAA|
            |AWWWWWWWWWWWWWWWWWWWWA|
            |AWWWWWWWWWWWWWWWWWWWWA|
            |AWWWWWWWWWWWWWWWWWWWWA|
            |AAAAAAAAAAAAAAAAAAAAAA|
        )"));
        // While it shows, Orientation stays chosen in 0x70.
        EXPECT_TRUE(shows(f, 14, 21, "|  Orientation      |"));
        EXPECT_TRUE(coloured(f, 14, 21, "|BBBBBBBBBBBBBBBBBBB|"));
        // Gone again, nothing changed.
        EXPECT_FALSE(frame_has(script.waits[4], "HP Compatible Mode."));
        EXPECT_TRUE(summary_shows(script.waits[4], 7, " Orientation is Portrait. "));
    }
}

TEST_F(SetupSystem, ThePopUpListsInTheirPlaces) {
    // Each list from column 40, its frame in list_border_attr, its items in
    // list_item_attr with the hot letters in 0x71.
    struct list_case {
        int option;
        int row;
        const char* picture;
        const char* colours;
        int choice;
    };
    const list_case lists[] = {
        {'T', 9, R"(
            |╔═══════════════════╗|
            |║  HP Compatible    ║|
            |║  Epson Compatible ║|
            |║  Generic          ║|
            |║  Disk File        ║|
            |╚═══════════════════╝|
        )",
         R"(
            |AAAAAAAAAAAAAAAAAAAAA|
            |ALLKLLLLLLLLLLLLLLLLA|
            |ALLKLLLLLLLLLLLLLLLLA|
            |ALLKLLLLLLLLLLLLLLLLA|
            |ALLKLLLLLLLLLLLLLLLLA|
            |AAAAAAAAAAAAAAAAAAAAA|
        )",
         'E'},
        {'C', 10, R"(
            |╔═════╗|
            |║  1  ║|
            |║  2  ║|
            |║  3  ║|
            |╚═════╝|
        )",
         R"(
            |AAAAAAA|
            |ALLKLLA|
            |ALLKLLA|
            |ALLKLLA|
            |AAAAAAA|
        )",
         '2'},
        {'L', 12, R"(
            |╔═════╗|
            |║  4  ║|
            |║  6  ║|
            |║  8  ║|
            |╚═════╝|
        )",
         R"(
            |AAAAAAA|
            |ALLKLLA|
            |ALLKLLA|
            |ALLKLLA|
            |AAAAAAA|
        )",
         '6'},
        {'N', 15, R"(
            |╔═════╗|
            |║ Yes ║|
            |║ No  ║|
            |╚═════╝|
        )",
         R"(
            |AAAAAAA|
            |ALKLLLA|
            |ALKLLLA|
            |AAAAAAA|
        )",
         'N'},
        {'D', 16, R"(
            |╔══════════════╗|
            |║  Color       ║|
            |║  Monochrome  ║|
            |╚══════════════╝|
        )",
         R"(
            |AAAAAAAAAAAAAAAA|
            |ALLKLLLLLLLLLLLA|
            |ALLKLLLLLLLLLLLA|
            |AAAAAAAAAAAAAAAA|
        )",
         'M'},
    };
    for (const list_case& l : lists) {
        SCOPED_TRACE(static_cast<char>(l.option));
        script.waits.clear();
        run_setup({l.option, l.choice});
        ASSERT_EQ(script.waits.size(), 3u);
        const wn_frame& f = script.waits[1];
        EXPECT_TRUE(shows(f, l.row, 40, l.picture));
        EXPECT_TRUE(coloured(f, l.row, 40, l.colours));
        EXPECT_EQ(read_file_bytes("printer.cfg"), epson_base_bytes);
    }
    // Orientation, with HP.
    script.waits.clear();
    run_setup({'T', 'H', 'O', 'P'});
    ASSERT_EQ(script.waits.size(), 5u);
    const wn_frame& f = script.waits[3];
    EXPECT_TRUE(shows(f, 14, 40, R"(
        |╔═════════════╗|
        |║  Landscape  ║|
        |║  Portrait   ║|
        |╚═════════════╝|
    )"));
    EXPECT_TRUE(coloured(f, 14, 40, R"(
        |AAAAAAAAAAAAAAA|
        |ALLKLLLLLLLLLLA|
        |ALLKLLLLLLLLLLA|
        |AAAAAAAAAAAAAAA|
    )"));
}

TEST_F(SetupSystem, DisplayTypeChangesTheHotLettersAtOnce) {
    run_setup({'D', 'C', 'T', 'E'});
    // Waits: menu, display list, menu, type list, menu.
    ASSERT_EQ(script.waits.size(), 5u);
    // The hot letters of Printer Type and QUIT, and of the next list too.
    EXPECT_TRUE(shows(script.waits[0], 9, 21, "|  Printer Type     |"));
    EXPECT_TRUE(coloured(script.waits[0], 9, 21, "|LLLLLLLLLLKLLLLLLLL|"));
    EXPECT_TRUE(coloured(script.waits[2], 9, 21, "|LLLLLLLLLLYLLLLLLLL|"));
    EXPECT_TRUE(shows(script.waits[2], 18, 21, "|  QUIT             |"));
    EXPECT_TRUE(coloured(script.waits[2], 18, 21, "|LLYLLLLLLLLLLLLLLLL|"));
    EXPECT_TRUE(shows(script.waits[3], 10, 41, "|  HP Compatible    |"));
    EXPECT_TRUE(coloured(script.waits[3], 10, 41, "|LLYLLLLLLLLLLLLLLLL|"));
    EXPECT_EQ(mgr.attrs.hotkey_attr, 0x1E);
    EXPECT_EQ(mgr.settings.display_color, 1);
}

TEST_F(SetupSystem, ABlankAnswerBringsTheFieldBack) {
    // Empty, then one starting with a blank, then a number over it.
    run_setup({'R', WN_KEY_ENTER, ' ', '5', WN_KEY_ENTER, '4', WN_KEY_ENTER});
    // Waits: menu, the field three times with their keys, menu.
    int prompts = 0;
    for (const wn_frame& f : script.waits) prompts += frame_has(f, "Enter Value: ");
    EXPECT_EQ(prompts, 6);
    // The previous answer shows when the field comes back: " 5", then "45".
    EXPECT_EQ(mgr.settings.rows_per_page, 45);
}

struct value_case {
    std::vector<int> keys;
    int value;
};

TEST_F(SetupSystem, AskValueReturnsTheNumberAtTheStart) {
    const value_case cases[] = {
        {{'7', WN_KEY_ENTER}, 7},
        {{'-', '5', WN_KEY_ENTER}, -5},
        {{'a', '1', WN_KEY_ENTER}, 0},
        {{'1', '2', WN_KEY_ENTER}, 12},
        {{'9', '9', WN_KEY_ENTER}, 99},
        {{'-', '9', WN_KEY_TAB}, -9},
        {{'+', '3', WN_KEY_ENTER}, 3},
        {{'4', '-', WN_KEY_ENTER}, 4},
        {{'-', WN_KEY_ENTER}, 0},
        {{'0', '7', WN_KEY_ESC}, 7},
        {{'x', WN_KEY_DOWN}, 0},
        {{WN_KEY_ENTER, '3', WN_KEY_ENTER}, 3},
        // A leading blank or underscore brings the field back with the
        // answer shown; typing goes over it from the first place.
        {{' ', '5', WN_KEY_ENTER, '4', WN_KEY_ENTER}, 45},
        {{'_', '5', WN_KEY_ENTER, '4', WN_KEY_ENTER}, 45},
        {{'_', WN_KEY_ESC, '-', '2', WN_KEY_ENTER}, -2},
    };
    for (const value_case& c : cases) {
        for (int k : c.keys) script.key(k);
        EXPECT_EQ(ask_value("ROWS PER PAGE", 11), c.value);
        EXPECT_EQ(script.pending(), 0u);
    }
}

TEST_F(SetupSystem, AskValueWindow) {
    script.keys({'1', '2', WN_KEY_ENTER});
    ask_value("LEFT MARGIN", 13);
    ASSERT_EQ(script.waits.size(), 3u);
    const wn_frame& f = script.waits[0];
    // Frame at row 13, column 40, interior 18 x 3, title centred on it.
    EXPECT_TRUE(shows(f, 13, 40, R"(
        |╔════LEFT MARGIN═══╗|
        |║                  ║|
        |║ Enter Value: __  ║|
        |║                  ║|
        |╚══════════════════╝|
    )"));
    EXPECT_TRUE(coloured(f, 13, 40, R"(
        |AAAAAAAAAAAAAAAAAAAA|
        |AWWWWWWWWWWWWWWWWWWA|
        |AWWWWWWWWWWWWWWYYWWA|
        |AWWWWWWWWWWWWWWWWWWA|
        |AAAAAAAAAAAAAAAAAAAA|
    )"));
    EXPECT_TRUE(shows(script.waits[2], 15, 40, "|║ Enter Value: 12  ║|"));
    // Closed again.
    EXPECT_TRUE(main_window_blank());
}

TEST_F(SetupSystem, AskPadCharTakesAnyKey) {
    const std::pair<int, char> cases[] = {
        {'.', '.'}, {'*', '*'}, {' ', ' '}, {WN_KEY_ENTER, 13}, {WN_KEY_ESC, 27}, {WN_KEY_F1, 0}, {WN_KEY_DOWN, 0},
    };
    for (auto [key, want] : cases) {
        script.waits.clear();
        script.key(key);
        EXPECT_EQ(ask_pad_char("PAD CHARACTER", 16), want) << key;
        ASSERT_EQ(script.waits.size(), 1u);
        const wn_frame& f = script.waits[0];
        EXPECT_TRUE(shows(f, 16, 40, R"(
            |╔══════PAD CHARACTER══════╗|
            |║                         ║|
            |║ Enter Pad Character: _  ║|
            |║                         ║|
            |╚═════════════════════════╝|
        )"));
        EXPECT_TRUE(coloured(f, 16, 40, R"(
            |AAAAAAAAAAAAAAAAAAAAAAAAAAA|
            |AWWWWWWWWWWWWWWWWWWWWWWWWWA|
            |AWWWWWWWWWWWWWWWWWWWWWWWWWA|
            |AWWWWWWWWWWWWWWWWWWWWWWWWWA|
            |AAAAAAAAAAAAAAAAAAAAAAAAAAA|
        )"));
        EXPECT_TRUE(main_window_blank());
    }
}

TEST_F(SetupSystem, OptionsAndListEntriesCanBeClicked) {
    ASSERT_NE(mgr.mouse, nullptr);
    // Columns Per Page, then "3"; Printer Type, then HP; QUIT. While a list
    // is open, clicks on the option menu behind it, on the list's frame and
    // far outside choose nothing.
    script.click(menu_top + 5, menu_left + 8)
        .click(menu_top + 13, menu_left + 3)
        .click(10, 40)
        .click(24, 79)
        .click(0, 0)
        .click(13, 43);
    script.click(menu_top + 4, menu_left + 4).click(10, 50);
    script.click(menu_top + 13, menu_left + 3);
    setup_system();
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(read_file_bytes("printer.cfg"), " 1  0  0  3 50  0  1  1  6  0  0  ");
}

TEST_F(SetupSystem, TheOldFileStaysWholeUntilQuit) {
    const std::string old = " 1  0  0  1 20  1  0  0  8  3  1 *";
    write_file_bytes("printer.cfg", old);
    std::vector<std::string> seen;
    script.on_wait = [&] { seen.push_back(read_file_bytes("printer.cfg")); };
    run_setup({'C', '2', 'P', '#'});
    ASSERT_FALSE(seen.empty());
    for (const std::string& s : seen) EXPECT_EQ(s, old);
    // The screen started from the file as it was when it opened.
    EXPECT_EQ(read_file_bytes("printer.cfg"), " 1  0  0  2 20  1  0  0  8  3  1 #");
    // Nothing else is left beside it but the directory's lock file.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++files;
        EXPECT_TRUE(e.path().filename() == "printer.cfg" || e.path().filename() == "emplist.lck") << e.path();
    }
    EXPECT_EQ(files, 2);
}

TEST_F(SetupSystem, LeavingTheScreenAbnormallyKeepsTheOldFile) {
    const std::string old = " 0  0  1  2 30  0  1  0  6  0  0 -";
    write_file_bytes("printer.cfg", old);
    script.keys({'T', 'H', 'R', '9'});  // the keys run out inside the prompt
    EXPECT_THROW(setup_system(), wn_script_exhausted);
    EXPECT_EQ(read_file_bytes("printer.cfg"), old);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(SetupSystem, AFileThatCannotBeCreatedIsReportedAndNothingShows) {
    // The working directory has gone: nothing can be created in it.
    temp_work_dir doomed;
    ASSERT_EQ(rmdir(doomed.path().c_str()), 0);
    mgr.settings.rows_per_page = 33;
    const printer_settings before = mgr.settings;
    wn_puts(mgr.main_window, 3, 3, "before");
    script.keys({'T', 'H'});
    setup_system();
    // One key, at the message; the screen never showed.
    ASSERT_EQ(script.waits.size(), 1u);
    EXPECT_EQ(script.pending(), 1u);
    const wn_frame& f = script.waits[0];
    EXPECT_TRUE(shows_message(f, "Can Not Open PRINTER.CFG File."));
    EXPECT_FALSE(frame_has(f, "System Settings"));
    // main_window cleared afterwards; settings as they were.
    for (int r = 0; r < WN_ROWS; ++r) EXPECT_EQ(row(r), std::string(WN_COLS, ' ')) << r;
    EXPECT_EQ(format_settings(mgr.settings), format_settings(before));
}

// Settings the user may read but not write: said at once, as a file that
// cannot be created is, and the file stays its owner's, unchanged.
TEST_F(SetupSystem, AFileThatMayNotBeWrittenIsReportedAndNothingShows) {
    const std::string old = " 0  0  1  2 30  0  1  0  6  0  0 -";
    write_file_bytes("printer.cfg", old);
    ASSERT_TRUE(reader_only::make_read_only("printer.cfg"));
    const int shown = reader_only::run([this] {
        script.keys({'L', '8', 'Q', 'x'});
        setup_system();
        return script.waits.size() == 1 && shows_message(script.waits[0], "Can Not Open PRINTER.CFG File.") &&
                       !frame_has(script.waits[0], "System Settings")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(read_file_bytes("printer.cfg"), old);
    EXPECT_FALSE(file_exists("printer.cfg.new"));
}

// Settings that cannot be replaced for a reason known before the screen
// opens are said at once, by that reason: a hard-linked file (the rename
// would split it) or, in a sticky directory, a colleague's file (the
// rename would be refused).
TEST_F(SetupSystem, AFileThatMayNotBeReplacedIsSaidByItsCauseBeforeTheScreen) {
    const std::string old = " 0  0  1  2 30  0  1  0  6  0  0 -";
    write_file_bytes("printer.cfg", old);
    ASSERT_EQ(link("printer.cfg", "printer.bak"), 0);
    script.keys({'x'});
    setup_system();
    ASSERT_EQ(script.waits.size(), 1u);
    EXPECT_TRUE(shows_message(script.waits[0], "PRINTER.CFG Is Hard-Linked: Nothing Changed."));
    EXPECT_FALSE(frame_has(script.waits[0], "System Settings"));
    EXPECT_EQ(read_file_bytes("printer.bak"), old);
    ASSERT_EQ(unlink("printer.bak"), 0);

    if (geteuid() != 0) GTEST_SKIP() << "another user is needed for the sticky directory";
    ASSERT_EQ(chmod("printer.cfg", 0666), 0);
    ASSERT_EQ(chmod(".", 01777), 0);
    const int shown = child_process::run(
        [] { return setgid(reader_only::other_group) == 0 && setuid(reader_only::other_user) == 0; },
        [this] {
            script.waits.clear();
            script.keys({'L', '8', 'Q', 'x'});
            setup_system();
            return script.waits.size() == 1 && shows_message(script.waits[0], "Can Not Replace PRINTER.CFG File.") ? 0
                                                                                                                   : 1;
        });
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(read_file_bytes("printer.cfg"), old);
    EXPECT_FALSE(file_exists("printer.cfg.new"));
}

TEST_F(SetupSystem, AFileThatCannotBeReplacedIsReportedAfterTheScreen) {
    // The disk fails as the new values are written: the old file stays.
    const std::string old = " 0  0  1  2 30  0  1  0  6  0  0 -";
    write_file_bytes("printer.cfg", old);
    script.keys({'L', '8', 'Q', 'x'});
    // The lock has gone by the time the message waits for its key: no other
    // manager waits on a person who leaves it on the screen.
    bool locked_at_message = false;
    script.on_wait = [&] {
        directory_lock other;
        if (script.waits.size() == 4)
            locked_at_message = other.acquire("emplist.dat", lock_mode::exclusive) != failed::nothing;
    };
    {
        failing_disk disk(failing_disk::fails::writes, 0);
        setup_system();
    }
    EXPECT_FALSE(locked_at_message);
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.waits.size(), 4u);
    const wn_frame& f = script.waits[3];
    EXPECT_TRUE(shows_message(f, "Can Not Write PRINTER.CFG File."));
    EXPECT_FALSE(frame_has(f, "System Settings"));
    EXPECT_EQ(row(12), std::string(WN_COLS, ' '));
    EXPECT_EQ(read_file_bytes("printer.cfg"), old);
    EXPECT_FALSE(file_exists("printer.cfg.new"));
    EXPECT_EQ(mgr.settings.lines_per_inch, 8);  // in effect for this run
}

// Setup on a "printer.cfg" that is there but cannot be read: the message,
// no screen, the settings in memory and the file left as they were.
void expect_unreadable_file_kept(recording_backend& script) {
    const printer_settings before = mgr.settings;
    script.keys({'x'});
    {
        failing_disk disk(failing_disk::fails::reads, 0);
        setup_system();
    }
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.waits.size(), 1u);
    EXPECT_TRUE(shows_message(script.waits[0], "Can Not Read PRINTER.CFG File."));
    EXPECT_FALSE(frame_has(script.waits[0], "System Settings"));
    EXPECT_EQ(format_settings(mgr.settings), format_settings(before));
    EXPECT_FALSE(file_exists("printer.cfg.new"));
}

TEST_F(SetupSystem, AFileWhoseReadsFailIsReportedAndKept) {
    const std::string old = " 1  0  0  3 50  0  1  1  6  0  1 *";
    write_file_bytes("printer.cfg", old);
    expect_unreadable_file_kept(script);
    EXPECT_EQ(read_file_bytes("printer.cfg"), old);
}

TEST_F(SetupSystem, ADirectoryInTheFilesPlaceIsReportedAndKept) {
    ASSERT_EQ(mkdir("printer.cfg", 0755), 0);
    write_file_bytes("printer.cfg/keep", "x");
    expect_unreadable_file_kept(script);
    EXPECT_EQ(read_file_bytes("printer.cfg/keep"), "x");
}

TEST_F(SetupSystem, TheNewFileKeepsTheOldOnesMode) {
    for (mode_t mode : {0600u, 0660u}) {
        SCOPED_TRACE(mode);
        write_file_bytes("printer.cfg", epson_base_bytes);
        ASSERT_EQ(chmod("printer.cfg", mode), 0);
        script.waits.clear();
        run_setup({'L', '8'});
        EXPECT_EQ(read_file_bytes("printer.cfg"), " 0  1  0  2 50  0  1  0  8  0  0  ");
        struct stat st {};
        ASSERT_EQ(stat("printer.cfg", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST_F(SetupSystem, APlantedLinkAtTheScratchNameIsNotWrittenThrough) {
    write_file_bytes("victim", "keep");
    ASSERT_EQ(symlink("victim", "printer.cfg.new"), 0);
    run_setup({'L', '8'});
    EXPECT_EQ(read_file_bytes("victim"), "keep");
    EXPECT_EQ(read_file_bytes("printer.cfg"), " 0  1  0  2 50  0  1  0  8  0  0  ");
    EXPECT_FALSE(file_exists("printer.cfg.new"));
}

// A QUIT that finds the directory busy writes nothing and says so; the
// screen then comes back with the settings as they were left and a notice
// on its frame, and the next QUIT saves them.
TEST_F(SetupSystem, QuitWhileAnotherManagerWritesKeepsTheScreenForAnotherQuit) {
    write_file_bytes("printer.cfg", epson_base_bytes);
    directory_lock other;
    script.on_wait = [&] {
        // Another manager starts a Delete Marked while this screen is open,
        // and is done by the time the screen comes back.
        if (script.waits.size() == 1) {
            ASSERT_EQ(other.acquire("emplist.dat", lock_mode::exclusive), failed::nothing);
        }
        if (script.waits.size() == 4) {
            EXPECT_EQ(read_file_bytes("printer.cfg"), epson_base_bytes);
            other.release();
        }
    };
    mgr.lock_wait_limit = std::chrono::milliseconds(200);
    mgr.lock_pause = [](std::chrono::milliseconds) {};
    script.keys({'L', '8', 'Q', 'x', 'Q'});
    setup_system();
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.waits.size(), 5u);
    EXPECT_TRUE(shows_message(script.waits[3], "Directory Busy: Nothing Changed."));
    const wn_frame& again = script.waits[4];
    EXPECT_TRUE(summary_shows(again, 5, " Lines Per Inch:    8       "));
    EXPECT_TRUE(shows(again, set_top + 12, set_left - 1, "|╚═ NOT SAVED: QUIT TO RETRY ═╝|"));
    EXPECT_EQ(read_file_bytes("printer.cfg"), " 0  1  0  2 50  0  1  0  8  0  0  ");
    EXPECT_TRUE(main_window_blank());
}

// Killed at each step of QUIT, Setup leaves the old file or the new one,
// 34 valid bytes, and the next QUIT works.
TEST_F(SetupSystem, AQuitKilledAtAnyStepLeavesAWholeFile) {
    const std::string old = " 1  0  0  3 50  0  1  1  6  0  1 *";
    const std::string changed = " 1  0  0  3 50  0  1  1  8  0  1 *";
    const kill_point points[] = {
        {"before the write", 0, -1},
        {"part way through the write", 10, -1},
        {"at the new file's fsync", static_cast<std::size_t>(-1), 0},
        {"at the directory's fsync, after the rename", static_cast<std::size_t>(-1), 1},
    };
    for (const kill_point& at : points) {
        SCOPED_TRACE(at.name);
        write_file_bytes("printer.cfg", old);
        script.keys({'L', '8', 'Q'});
        ASSERT_TRUE(run_killed_at(at, [] { setup_system(); }));
        const std::string left = read_file_bytes("printer.cfg");
        EXPECT_TRUE(left == old || left == changed) << left;
        EXPECT_EQ(left == changed, at.fsync == 1);
        printer_settings back = printer_initial_settings;
        EXPECT_FALSE(load_settings_file("printer.cfg", back));
        EXPECT_EQ(format_settings(back), left);
        // The next run, on the keys the child took in its own copy.
        setup_system();
        EXPECT_EQ(read_file_bytes("printer.cfg"), changed);
        EXPECT_FALSE(file_exists("printer.cfg.new"));
    }
}

}  // namespace
