// The System Setup screen: the settings window and its summary, the option
// menu and every pop-up list, the number and pad-character prompts, the
// HP-only message, the printer-type and condensed rules, the display type,
// and the file QUIT writes.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/failing_disk.h"
#include "tests/support/manager_fixture.h"

namespace {

// The settings window's interior starts at screen row 7, column 48; the
// option menu's at row 5, column 21.
constexpr int set_top = 7, set_left = 48;
constexpr int menu_top = 5, menu_left = 21;

// The summary line on an interior row of the settings window.
std::string summary(const wn_frame& f, int interior_row, int n) {
    return text_at(f, set_top + interior_row, set_left, n);
}

const std::string initial_bytes = " 0  1  0  2 50  0  1  0  6  0  0  ";

class setup_system_test : public manager_test {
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

TEST_F(setup_system_test, the_screen_with_the_initial_values) {
    run_setup({});
    ASSERT_EQ(script.waits.size(), 1u);
    const wn_frame& f = script.waits[0];

    // Settings window: frame at row 6, column 47, interior 28 x 12, in 0x70.
    EXPECT_TRUE(double_frame_at(f, 6, 47, 19, 76, 0x70));
    EXPECT_EQ(f.cells[19][76].attr, 0x70);
    EXPECT_EQ(text_at(f, 7, 55, 15), "System Settings");
    EXPECT_EQ(text_at(f, 7, 48, 7), std::string(7, ' '));
    // The divider across interior row 1.
    for (int c = 48; c < 76; ++c) EXPECT_EQ(f.cells[8][c].ch, 0xCD) << c;

    const char* lines[] = {
        " Printer: EPSON Comp.",        " Columns Per Page:  2",      " Rows Per Page:    50",
        " Lines Per Inch:    6",        " Left Margin:       0",      " Orientation is Portrait. ",
        " Condensed Printing Is OFF.", " Padding Character Is: ' '", " Display Type: Monochrome",
    };
    for (int i = 0; i < 9; ++i) {
        const std::string want = lines[i];
        EXPECT_EQ(summary(f, 2 + i, static_cast<int>(want.size())), want);
        for (int c = 0; c < 28; ++c) EXPECT_EQ(f.cells[set_top + 2 + i][set_left + c].attr, 0x1F);
    }
    EXPECT_EQ(summary(f, 11, 28), std::string(28, ' '));

    // Option menu: frame at row 4, column 20, interior 19 x 16, in 0x1E.
    EXPECT_TRUE(double_frame_at(f, 4, 20, 21, 40, 0x1E));
    struct item {
        int row, col;
        const char* text;
        int hot;
    };
    const item items[] = {
        {1, 6, "System", -1},
        {2, 6, "Set Up", -1},
        {4, 0, "  Printer Type     ", 10},
        {5, 0, "  Columns Per Page ", 2},
        {6, 0, "  Rows Per Page    ", 2},
        {7, 0, "  Lines Per Inch   ", 2},
        {8, 0, "  Left Margin      ", 7},
        {9, 0, "  Orientation      ", 2},
        {10, 0, "  CoNdensed Print  ", 4},
        {11, 0, "  Pad Character    ", 2},
        {12, 0, "  Display Type     ", 2},
        {13, 0, "  QUIT             ", 2},
        {15, 2, "Select An Option", -1},
    };
    for (const item& it : items) {
        SCOPED_TRACE(it.text);
        const std::string text = it.text;
        EXPECT_EQ(text_at(f, menu_top + it.row, menu_left + it.col, static_cast<int>(text.size())), text);
        for (int i = 0; i < static_cast<int>(text.size()); ++i) {
            const int want = it.hot < 0 ? 0x1F : i == it.hot ? 0x71 : 0x17;
            EXPECT_EQ(f.cells[menu_top + it.row][menu_left + it.col + i].attr, want) << i;
        }
    }

    // QUIT closes both windows and writes the initial values.
    EXPECT_EQ(read_file_bytes("printer.cfg"), initial_bytes);
    EXPECT_EQ(wn_screen_attr(6, 47), 0x31);
    EXPECT_EQ(wn_screen_attr(4, 20), 0x31);
    EXPECT_EQ(wn_screen_char(9, 60), ' ');
}

struct flow_case {
    const char* name;
    std::vector<int> keys;
    std::vector<std::pair<int, std::string>> lines;  // interior row, text
    std::string bytes;
};

TEST_F(setup_system_test, flows_change_the_summary_and_the_file) {
    const flow_case cases[] = {
        {"HP landscape, then Generic", {'T', 'H', 'O', 'L', 'T', 'G'},
         {{2, " Printer: Generic    "}, {7, " Orientation is Portrait. "}},
         " 0  0  0  2 50  0  1  0  6  0  0  "},
        {"HP landscape, then Epson", {'T', 'H', 'O', 'L', 'T', 'E'},
         {{2, " Printer: EPSON Comp."}, {7, " Orientation is Portrait. "}},
         " 0  1  0  2 50  0  1  0  6  0  0  "},
        {"HP landscape, then Disk File", {'T', 'H', 'O', 'L', 'T', 'D'},
         {{2, " Printer: Disk File. "}, {7, " Orientation is Portrait. "}},
         " 0  0  1  2 50  0  1  0  6  0  0  "},
        {"HP landscape, then portrait again", {'T', 'H', 'O', 'L', 'O', 'P'},
         {{2, " Printer: HP Comp.   "}, {7, " Orientation is Portrait. "}},
         " 1  0  0  2 50  0  1  0  6  0  0  "},
        {"HP landscape in lower case", {'t', 'h', 'o', 'l'},
         {{2, " Printer: HP Comp.   "}, {7, " Orientation is Landscape."}},
         " 1  0  0  2 50  1  0  0  6  0  0  "},
        {"HP, 3 columns, portrait: N leaves condensed on", {'T', 'H', 'C', '3', 'N', 'N'},
         {{3, " Columns Per Page:  3"}, {8, " Condensed Printing Is ON. "}},
         " 1  0  0  3 50  0  1  1  6  0  0  "},
        {"landscape leaves condensed on", {'T', 'H', 'C', '3', 'O', 'L'},
         {{7, " Orientation is Landscape."}, {8, " Condensed Printing Is ON. "}},
         " 1  0  0  3 50  1  0  1  6  0  0  "},
        {"in landscape condensed can be set off", {'T', 'H', 'C', '3', 'O', 'L', 'N', 'N'},
         {{8, " Condensed Printing Is OFF."}},
         " 1  0  0  3 50  1  0  0  6  0  0  "},
        {"choosing HP turns condensed off", {'N', 'Y', 'T', 'H'},
         {{8, " Condensed Printing Is OFF."}},
         " 1  0  0  2 50  0  1  0  6  0  0  "},
        {"choosing HP with 3 columns in portrait keeps it on", {'C', '3', 'N', 'Y', 'T', 'H'},
         {{8, " Condensed Printing Is ON. "}},
         " 1  0  0  3 50  0  1  1  6  0  0  "},
        {"3 columns after HP turns condensed on", {'T', 'H', 'C', '3'},
         {{8, " Condensed Printing Is ON. "}},
         " 1  0  0  3 50  0  1  1  6  0  0  "},
        {"Epson: condensed on and off as chosen", {'C', '3', 'N', 'Y'},
         {{8, " Condensed Printing Is ON. "}},
         " 0  1  0  3 50  0  1  1  6  0  0  "},
        {"Epson, orientation: the HP-only message", {'O', 'x'},
         {{2, " Printer: EPSON Comp."}, {7, " Orientation is Portrait. "}},
         initial_bytes},
        {"rows per page 7", {'R', '7', WN_KEY_ENTER}, {{4, " Rows Per Page:     7"}},
         " 0  1  0  2  7  0  1  0  6  0  0  "},
        {"rows per page -5", {'R', '-', '5', WN_KEY_ENTER}, {{4, " Rows Per Page:    -5"}},
         " 0  1  0  2 -5  0  1  0  6  0  0  "},
        {"rows per page: a letter first gives 0", {'R', 'a', '1', WN_KEY_ENTER},
         {{4, " Rows Per Page:     0"}}, " 0  1  0  2  0  0  1  0  6  0  0  "},
        {"rows per page 12", {'R', '1', '2', WN_KEY_ENTER}, {{4, " Rows Per Page:    12"}},
         " 0  1  0  2 12  0  1  0  6  0  0  "},
        {"rows per page: blank, then 12", {'R', WN_KEY_ENTER, '1', '2', WN_KEY_ENTER},
         {{4, " Rows Per Page:    12"}}, " 0  1  0  2 12  0  1  0  6  0  0  "},
        {"left margin 5, left by Escape", {'M', '5', WN_KEY_ESC}, {{6, " Left Margin:       5"}},
         " 0  1  0  2 50  0  1  0  6  5  0  "},
        {"lines per inch 8", {'L', '8'}, {{5, " Lines Per Inch:    8"}},
         " 0  1  0  2 50  0  1  0  8  0  0  "},
        {"lines per inch 4", {'l', '4'}, {{5, " Lines Per Inch:    4"}},
         " 0  1  0  2 50  0  1  0  4  0  0  "},
        {"columns 1", {'C', '1'}, {{3, " Columns Per Page:  1"}},
         " 0  1  0  1 50  0  1  0  6  0  0  "},
        {"pad character full stop", {'P', '.'}, {{9, " Padding Character Is: '.'"}},
         " 0  1  0  2 50  0  1  0  6  0  0 ."},
        {"display type colour", {'D', 'C'}, {{10, " Display Type: Color     "}},
         " 0  1  0  2 50  0  1  0  6  0  1  "},
        {"display type colour, then monochrome", {'D', 'C', 'D', 'M'},
         {{10, " Display Type: Monochrome"}}, initial_bytes},
        {"keys that are no option change nothing", {'Z', WN_KEY_ESC, WN_KEY_ENTER, '7'},
         {{2, " Printer: EPSON Comp."}}, initial_bytes},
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
        for (const auto& [r, text] : c.lines)
            EXPECT_EQ(summary(last_wait(), r, static_cast<int>(text.size())), text);
        const std::string bytes = read_file_bytes("printer.cfg");
        EXPECT_EQ(bytes.size(), 34u);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(format_settings(mgr.settings), c.bytes);
    }
}

TEST_F(setup_system_test, orientation_shows_the_hp_only_message_without_hp) {
    for (int type : {'E', 'G', 'D'}) {
        SCOPED_TRACE(static_cast<char>(type));
        script.waits.clear();
        run_setup({'T', type, 'O', WN_KEY_ESC});
        // Waits: menu, type list, menu, message, menu.
        ASSERT_EQ(script.waits.size(), 5u);
        const wn_frame& f = script.waits[3];
        EXPECT_TRUE(double_frame_at(f, 14, 40, 18, 61, 0x4F));
        EXPECT_EQ(text_at(f, 15, 41, 20), "Selection Can       ");
        EXPECT_EQ(text_at(f, 16, 41, 20), "Only Be Used With   ");
        EXPECT_EQ(text_at(f, 17, 41, 20), "HP Compatible Mode. ");
        EXPECT_EQ(f.cells[15][41].attr, 0x1F);
        // While it shows, Orientation stays chosen in 0x70.
        EXPECT_EQ(f.cells[menu_top + 9][menu_left + 3].attr, 0x70);
        // Gone again, nothing changed.
        EXPECT_EQ(text_at(script.waits[4], 15, 41, 5), "     ");
        EXPECT_EQ(summary(script.waits[4], 7, 26), " Orientation is Portrait. ");
    }
}

TEST_F(setup_system_test, the_pop_up_lists_in_their_places) {
    struct list_case {
        int option;
        int row, width, height;
        std::vector<std::string> entries;
        int choice;
    };
    const list_case lists[] = {
        {'T', 9, 19, 4, {"  HP Compatible   ", "  Epson Compatible", "  Generic         ", "  Disk File       "}, 'E'},
        {'C', 10, 5, 3, {"  1  ", "  2  ", "  3  "}, '2'},
        {'L', 12, 5, 3, {"  4  ", "  6  ", "  8  "}, '6'},
        {'N', 15, 5, 2, {" Yes ", " No  "}, 'N'},
        {'D', 16, 14, 2, {"  Color      ", "  Monochrome "}, 'M'},
    };
    for (const list_case& l : lists) {
        SCOPED_TRACE(static_cast<char>(l.option));
        script.waits.clear();
        run_setup({l.option, l.choice});
        ASSERT_EQ(script.waits.size(), 3u);
        const wn_frame& f = script.waits[1];
        EXPECT_TRUE(double_frame_at(f, l.row, 40, l.row + l.height + 1, 40 + l.width + 1, 0x4F));
        for (int i = 0; i < l.height; ++i) {
            const std::string& e = l.entries[i];
            EXPECT_EQ(text_at(f, l.row + 1 + i, 41, l.width), e + std::string(l.width - e.size(), ' '));
            const int hot = l.option == 'N' ? 1 : 2;
            for (int c = 0; c < static_cast<int>(e.size()); ++c)
                EXPECT_EQ(f.cells[l.row + 1 + i][41 + c].attr, c == hot ? 0x71 : 0x17) << e << " " << c;
        }
        EXPECT_EQ(read_file_bytes("printer.cfg"), initial_bytes);
    }
    // Orientation, with HP.
    script.waits.clear();
    run_setup({'T', 'H', 'O', 'P'});
    ASSERT_EQ(script.waits.size(), 5u);
    const wn_frame& f = script.waits[3];
    EXPECT_TRUE(double_frame_at(f, 14, 40, 17, 54, 0x4F));
    EXPECT_EQ(text_at(f, 15, 41, 13), "  Landscape  ");
    EXPECT_EQ(text_at(f, 16, 41, 13), "  Portrait   ");
}

TEST_F(setup_system_test, display_type_changes_the_hot_letters_at_once) {
    run_setup({'D', 'C', 'T', 'E'});
    // Waits: menu, display list, menu, type list, menu.
    ASSERT_EQ(script.waits.size(), 5u);
    const int t_row = menu_top + 4, t_col = menu_left + 10;
    EXPECT_EQ(script.waits[0].cells[t_row][t_col].ch, 'T');
    EXPECT_EQ(script.waits[0].cells[t_row][t_col].attr, 0x71);
    EXPECT_EQ(script.waits[2].cells[t_row][t_col].attr, 0x1E);
    EXPECT_EQ(script.waits[2].cells[menu_top + 13][menu_left + 2].attr, 0x1E);  // QUIT
    EXPECT_EQ(script.waits[3].cells[10][43].ch, 'H');
    EXPECT_EQ(script.waits[3].cells[10][43].attr, 0x1E);  // the next list too
    EXPECT_EQ(mgr.attrs.hotkey_attr, 0x1E);
    EXPECT_EQ(mgr.settings.display_color, 1);
}

TEST_F(setup_system_test, a_blank_answer_brings_the_field_back) {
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

TEST_F(setup_system_test, ask_value_returns_the_number_at_the_start) {
    const value_case cases[] = {
        {{'7', WN_KEY_ENTER}, 7},       {{'-', '5', WN_KEY_ENTER}, -5},
        {{'a', '1', WN_KEY_ENTER}, 0},  {{'1', '2', WN_KEY_ENTER}, 12},
        {{'9', '9', WN_KEY_ENTER}, 99}, {{'-', '9', WN_KEY_TAB}, -9},
        {{'+', '3', WN_KEY_ENTER}, 3},  {{'4', '-', WN_KEY_ENTER}, 4},
        {{'-', WN_KEY_ENTER}, 0},       {{'0', '7', WN_KEY_ESC}, 7},
        {{'x', WN_KEY_DOWN}, 0},        {{WN_KEY_ENTER, '3', WN_KEY_ENTER}, 3},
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

TEST_F(setup_system_test, ask_value_window) {
    script.keys({'1', '2', WN_KEY_ENTER});
    ask_value("LEFT MARGIN", 13);
    ASSERT_EQ(script.waits.size(), 3u);
    const wn_frame& f = script.waits[0];
    // Frame at row 13, column 40, interior 18 x 3, title centred on it.
    EXPECT_TRUE(double_frame_at(f, 13, 40, 17, 59, 0x4F));
    EXPECT_EQ(text_at(f, 13, 45, 11), "LEFT MARGIN");
    EXPECT_EQ(f.cells[13][45].attr, 0x4F);
    EXPECT_EQ(text_at(f, 15, 41, 16), " Enter Value: __");
    EXPECT_EQ(f.cells[15][42].attr, 0x1F);
    EXPECT_EQ(f.cells[15][55].attr, 0x1E);
    EXPECT_EQ(f.cells[15][56].attr, 0x1E);
    EXPECT_EQ(text_at(script.waits[2], 15, 55, 2), "12");
    // Closed again.
    EXPECT_EQ(wn_screen_attr(15, 55), 0x31);
}

TEST_F(setup_system_test, ask_pad_char_takes_any_key) {
    const std::pair<int, char> cases[] = {
        {'.', '.'}, {'*', '*'}, {' ', ' '}, {WN_KEY_ENTER, 13}, {WN_KEY_ESC, 27}, {WN_KEY_F1, 0}, {WN_KEY_DOWN, 0},
    };
    for (auto [key, want] : cases) {
        script.waits.clear();
        script.key(key);
        EXPECT_EQ(ask_pad_char("PAD CHARACTER", 16), want) << key;
        ASSERT_EQ(script.waits.size(), 1u);
        const wn_frame& f = script.waits[0];
        EXPECT_TRUE(double_frame_at(f, 16, 40, 20, 66, 0x4F));
        EXPECT_EQ(text_at(f, 16, 47, 13), "PAD CHARACTER");
        EXPECT_EQ(text_at(f, 18, 42, 22), "Enter Pad Character: _");
        EXPECT_EQ(f.cells[18][42].attr, 0x1F);
        EXPECT_EQ(wn_screen_attr(18, 42), 0x31);
    }
}

TEST_F(setup_system_test, options_and_list_entries_can_be_clicked) {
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

TEST_F(setup_system_test, the_old_file_stays_whole_until_quit) {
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
        EXPECT_TRUE(e.path().filename() == "printer.cfg" || e.path().filename() == "emplist.lck")
            << e.path();
    }
    EXPECT_EQ(files, 2);
}

TEST_F(setup_system_test, leaving_the_screen_abnormally_keeps_the_old_file) {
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

TEST_F(setup_system_test, a_file_that_cannot_be_created_is_reported_and_nothing_shows) {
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
    EXPECT_EQ(text_at(f, 12, 30, 30), "Can Not Open PRINTER.CFG File.");
    EXPECT_EQ(f.cells[12][30].attr, 0x31);
    EXPECT_FALSE(frame_has(f, "System Settings"));
    // main_window cleared afterwards; settings as they were.
    for (int r = 0; r < WN_ROWS; ++r) EXPECT_EQ(row(r), std::string(WN_COLS, ' ')) << r;
    EXPECT_EQ(format_settings(mgr.settings), format_settings(before));
}

TEST_F(setup_system_test, a_file_that_cannot_be_replaced_is_reported_after_the_screen) {
    // The disk fails as the new values are written: the old file stays.
    const std::string old = " 0  0  1  2 30  0  1  0  6  0  0 -";
    write_file_bytes("printer.cfg", old);
    script.keys({'L', '8', 'Q', 'x'});
    {
        failing_disk disk(failing_disk::fails::writes, 0);
        setup_system();
    }
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_EQ(script.waits.size(), 4u);
    const wn_frame& f = script.waits[3];
    EXPECT_EQ(text_at(f, 12, 30, 30), "Can Not Open PRINTER.CFG File.");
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
    EXPECT_EQ(text_at(script.waits[0], 12, 30, 30), "Can Not Read PRINTER.CFG File.");
    EXPECT_FALSE(frame_has(script.waits[0], "System Settings"));
    EXPECT_EQ(format_settings(mgr.settings), format_settings(before));
    EXPECT_FALSE(file_exists("printer.cfg.new"));
}

TEST_F(setup_system_test, a_file_whose_reads_fail_is_reported_and_kept) {
    const std::string old = " 1  0  0  3 50  0  1  1  6  0  1 *";
    write_file_bytes("printer.cfg", old);
    expect_unreadable_file_kept(script);
    EXPECT_EQ(read_file_bytes("printer.cfg"), old);
}

TEST_F(setup_system_test, a_directory_in_the_files_place_is_reported_and_kept) {
    ASSERT_EQ(mkdir("printer.cfg", 0755), 0);
    write_file_bytes("printer.cfg/keep", "x");
    expect_unreadable_file_kept(script);
    EXPECT_EQ(read_file_bytes("printer.cfg/keep"), "x");
}

}  // namespace
