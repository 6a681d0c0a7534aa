// The main menu: its hot-letter attribute, one pass of the menu, and the
// function behind each letter.
#include "manager/state.h"

void apply_menu_hotkey_attr() {
    // Every entry, the end entry included.
    for (wn_menu_item* item = main_menu.items;; ++item) {
        item->hot_attr = mgr.attrs.hotkey_attr;
        if (item->row == WN_MENU_END_ROW) break;
    }
}

int run_main_menu() {
    const manager_attributes& a = mgr.attrs;
    return wn_pickmenu(WN_STYLE_SHADOW, 2, 12, main_menu_width, 18, mgr.mouse, &main_menu, a.window_attr,
                       a.menu_border_attr, WN_MENU_CLOSE);
}

void dispatch_menu_choice(int letter) {
    switch (letter) {
    case 'A': add_employees(); break;
    case 'E':
        mgr.edit_mode = 1;
        find_and_change();
        mgr.edit_mode = 0;
        break;
    case 'M':
        mgr.mark_mode = 1;
        find_and_change();
        mgr.mark_mode = 0;
        break;
    case 'D': delete_marked(); break;
    case 'I': ascii_import(); break;
    case 'C': clear_highlights(); break;
    case 'H': highlight_dept(); break;
    case 'S':
        setup_system();
        apply_menu_hotkey_attr();
        break;
    case 'P': print_directory(); break;
    case 'G': print_group(); break;
    case 'Q':
        wn_close(mgr.main_window);
        mgr.main_window = nullptr;
        break;
    default:  // nothing chosen (or no menu window): the menu shows again
        break;
    }
}
