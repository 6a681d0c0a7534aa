// The menu tables of the manager: the main menu, the setup screen's option
// menu and its pop-up lists.
#include <iterator>

#include "manager/state.h"

namespace {

// Table-end entry.
constexpr wn_menu_item menu_end{WN_MENU_END_ROW, WN_MENU_END_ROW, "", 0, 0, 0};

// The main menu's attributes as at load; the hot letters take the
// attribute in force once the display type is known.
constexpr manager_attributes load_attrs{};
constexpr int heading = load_attrs.menu_heading_attr;
constexpr int item = load_attrs.menu_item_attr;
constexpr int hot = load_attrs.hotkey_attr_color;
constexpr int no_hot = -1;  // a heading's hot attribute

wn_menu_item main_menu_items[] = {
    {1, (main_menu_width - 8 + 1) / 2, "Ringwell", heading, no_hot, -1},
    {3, 2, "Employee Data Functions", heading, no_hot, -1},
    {5, 2, "  Add Employee       ", item, hot, 2},
    {6, 2, "  Edit Employee      ", item, hot, 2},
    {7, 2, "  Mark/Unmark        ", item, hot, 2},
    {8, 2, "  Delete Marked      ", item, hot, 2},
    {9, 2, "  Import ASCII File  ", item, hot, 2},
    {3, 30, "Highlighting Functions", heading, no_hot, -1},
    {5, 30, "  Clear Highlights   ", item, hot, 2},
    {6, 30, "  Highlight Dept.    ", item, hot, 2},
    {11, 2, "System Functions", heading, no_hot, -1},
    {13, 2, "  Setup System       ", item, hot, 2},
    {11, 30, "Output Directories", heading, no_hot, -1},
    {13, 30, "  Print Directory    ", item, hot, 2},
    {14, 30, "  Print Group        ", item, hot, 8},
    {16, 23, "  QUIT               ", item, hot, 2},
    menu_end,
};

wn_menu_item setup_menu_items[] = {
    {1, 6, "System", 0, 0, -1},
    {2, 6, "Set Up", 0, 0, -1},
    {4, 0, "  Printer Type     ", 0, 0, 10},
    {5, 0, "  Columns Per Page ", 0, 0, 2},
    {6, 0, "  Rows Per Page    ", 0, 0, 2},
    {7, 0, "  Lines Per Inch   ", 0, 0, 2},
    {8, 0, "  Left Margin      ", 0, 0, 7},
    {9, 0, "  Orientation      ", 0, 0, 2},
    {10, 0, "  CoNdensed Print  ", 0, 0, 4},
    {11, 0, "  Pad Character    ", 0, 0, 2},
    {12, 0, "  Display Type     ", 0, 0, 2},
    {13, 0, "  QUIT             ", 0, 0, 2},
    {15, 2, "Select An Option", 0, 0, -1},
    menu_end,
};

// An entry of a pop-up list: its row, its text, and where its hot letter
// stands (the kit draws the list in the attributes it is given).
constexpr wn_menu_item list_entry(int row, const char* text, int hot_index = 2) {
    return {row, 0, text, 0, 0, hot_index};
}

wn_menu_item printer_type_items[] = {
    list_entry(0, "  HP Compatible   "),
    list_entry(1, "  Epson Compatible"),
    list_entry(2, "  Generic         "),
    list_entry(3, "  Disk File       "),
    menu_end,
};
wn_menu_item columns_items[] = {
    list_entry(0, "  1  "),
    list_entry(1, "  2  "),
    list_entry(2, "  3  "),
    menu_end,
};
wn_menu_item lines_per_inch_items[] = {
    list_entry(0, "  4  "),
    list_entry(1, "  6  "),
    list_entry(2, "  8  "),
    menu_end,
};
wn_menu_item orientation_items[] = {
    list_entry(0, "  Landscape  "),
    list_entry(1, "  Portrait   "),
    menu_end,
};
wn_menu_item yes_no_items[] = {
    list_entry(0, " Yes ", 1),
    list_entry(1, " No  ", 1),
    menu_end,
};
wn_menu_item display_type_items[] = {
    list_entry(0, "  Color      "),
    list_entry(1, "  Monochrome "),
    menu_end,
};

}  // namespace

wn_menu main_menu{nullptr, 0, 9, main_menu_items};
wn_menu setup_menu{nullptr, 0, 9, setup_menu_items};
wn_menu printer_type_list{nullptr, 0, 1, printer_type_items};
wn_menu columns_list{nullptr, 0, 1, columns_items};
wn_menu lines_per_inch_list{nullptr, 0, 1, lines_per_inch_items};
wn_menu orientation_list{nullptr, 0, 1, orientation_items};
wn_menu yes_no_list{nullptr, 0, 1, yes_no_items};
wn_menu display_type_list{nullptr, 0, 1, display_type_items};

void reset_menu_tables() {
    for (wn_menu* m : {&main_menu, &setup_menu, &printer_type_list, &columns_list, &lines_per_inch_list,
                       &orientation_list, &yes_no_list, &display_type_list}) {
        m->window = nullptr;
        m->open = 0;
    }
    // The hot-letter attributes of the main menu as at load.
    for (wn_menu_item* entry = main_menu_items; entry->row != WN_MENU_END_ROW; ++entry)
        entry->hot_attr = entry->hot_index >= 0 ? hot : no_hot;
    main_menu_items[std::size(main_menu_items) - 1].hot_attr = 0;
}
