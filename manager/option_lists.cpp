// The menu tables of the manager: the main menu, the setup screen's option
// menu and its pop-up lists.
#include <iterator>

#include "manager/state.h"

namespace {

// Table-end entry.
constexpr wn_menu_item menu_end{99, 99, "", 0, 0, 0};

wn_menu_item main_menu_items[] = {
    {1, (55 - 8 + 1) / 2, "Ringwell", 0x4E, -1, -1},
    {3, 2, "Employee Data Functions", 0x4E, -1, -1},
    {5, 2, "  Add Employee       ", 0x17, 0x1E, 2},
    {6, 2, "  Edit Employee      ", 0x17, 0x1E, 2},
    {7, 2, "  Mark/Unmark        ", 0x17, 0x1E, 2},
    {8, 2, "  Delete Marked      ", 0x17, 0x1E, 2},
    {9, 2, "  Import ASCII File  ", 0x17, 0x1E, 2},
    {3, 30, "Highlighting Functions", 0x4E, -1, -1},
    {5, 30, "  Clear Highlights   ", 0x17, 0x1E, 2},
    {6, 30, "  Highlight Dept.    ", 0x17, 0x1E, 2},
    {11, 2, "System Functions", 0x4E, -1, -1},
    {13, 2, "  Setup System       ", 0x17, 0x1E, 2},
    {11, 30, "Output Directories", 0x4E, -1, -1},
    {13, 30, "  Print Directory    ", 0x17, 0x1E, 2},
    {14, 30, "  Print Group        ", 0x17, 0x1E, 8},
    {16, 23, "  QUIT               ", 0x17, 0x1E, 2},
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

wn_menu_item printer_type_items[] = {
    {0, 0, "  HP Compatible   ", 0, 0, 2},
    {1, 0, "  Epson Compatible", 0, 0, 2},
    {2, 0, "  Generic         ", 0, 0, 2},
    {3, 0, "  Disk File       ", 0, 0, 2},
    menu_end,
};

wn_menu_item columns_items[] = {
    {0, 0, "  1  ", 0, 0, 2},
    {1, 0, "  2  ", 0, 0, 2},
    {2, 0, "  3  ", 0, 0, 2},
    menu_end,
};

wn_menu_item lines_per_inch_items[] = {
    {0, 0, "  4  ", 0, 0, 2},
    {1, 0, "  6  ", 0, 0, 2},
    {2, 0, "  8  ", 0, 0, 2},
    menu_end,
};

wn_menu_item orientation_items[] = {
    {0, 0, "  Landscape  ", 0, 0, 2},
    {1, 0, "  Portrait   ", 0, 0, 2},
    menu_end,
};

wn_menu_item yes_no_items[] = {
    {0, 0, " Yes ", 0, 0, 1},
    {1, 0, " No  ", 0, 0, 1},
    menu_end,
};

wn_menu_item display_type_items[] = {
    {0, 0, "  Color      ", 0, 0, 2},
    {1, 0, "  Monochrome ", 0, 0, 2},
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
    for (wn_menu* m : {&main_menu, &setup_menu, &printer_type_list, &columns_list,
                       &lines_per_inch_list, &orientation_list, &yes_no_list,
                       &display_type_list}) {
        m->window = nullptr;
        m->open = 0;
    }
    // The hot-letter attributes of the main menu as at load.
    for (wn_menu_item* item = main_menu_items; item->row != 99; ++item)
        item->hot_attr = item->hot_index >= 0 ? 0x1E : -1;
    main_menu_items[std::size(main_menu_items) - 1].hot_attr = 0;
}
