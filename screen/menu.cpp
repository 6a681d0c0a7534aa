// Menus and option lists: a table of entries shown in a window, chosen by
// hot letter or by a click.
//
// - An entry is hot when its hot index lies inside its text; the hot
//   letter is the character there. Entries with hot index -1 are headings.
// - A key chooses the first hot entry, in table order, whose letter equals
//   the key's character, both upper-cased. A click chooses a hot entry when
//   it falls on one of the entry's text cells inside the interior, and only
//   when a mouse handle was passed. Everything else is ignored.
// - The chosen entry is drawn again, whole, in 0x70 and the screen shown.
// - A menu left open (close 0, not the exit entry) keeps its window in the
//   table; the next call draws every entry again in its own attributes on
//   that window instead of opening a new one.
#include <cstring>

#include "screen/kit.h"
#include "screen/kit_internal.h"
#include "screen/kit_state.h"

namespace {

constexpr int chosen_attr = 0x70;

struct menu_look {
    bool pick;         // wn_pickmenu: each entry's own attributes
    int heading_attr;  // wn_choose
    int item_attr;
    int letter_attr;
};

int text_length(const wn_menu_item& item) {
    return item.text == nullptr ? 0 : static_cast<int>(std::strlen(item.text));
}

bool is_hot(const wn_menu_item& item) {
    return item.text != nullptr && item.hot_index >= 0 && item.hot_index < text_length(item);
}

// a to z only, whatever the locale: in a Turkish one std::toupper leaves
// 'i' as it is, and in a Latin-1 one it would change code page 437 bytes.
int upper(int ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

int hot_letter(const wn_menu_item& item) { return upper(static_cast<unsigned char>(item.text[item.hot_index])); }

void draw_item(wn_window* w, const wn_menu_item& item, const menu_look& look) {
    if (item.text == nullptr) return;
    if (!is_hot(item)) {
        wn_putsa(w, item.row, item.col, item.text, look.pick ? item.attr : look.heading_attr);
        return;
    }
    wn_putsa(w, item.row, item.col, item.text, look.pick ? item.attr : look.item_attr);
    wn_putc_at(w, item.row, static_cast<long long>(item.col) + item.hot_index,
               static_cast<unsigned char>(item.text[item.hot_index]), look.pick ? item.hot_attr : look.letter_attr);
}

// Whether a click at a screen cell falls on the entry's visible text.
bool clicked(const wn_window* w, const wn_menu_item& item, const wn_event& e) {
    // In long long: a click may be reported at any int.
    const long long r = static_cast<long long>(e.row) - wn_interior_row(w);
    const long long c = static_cast<long long>(e.col) - wn_interior_col(w);
    if (r != item.row || r < 0 || r >= wn_height(w)) return false;
    if (c < 0 || c >= wn_width(w)) return false;
    return c >= item.col && c - item.col < text_length(item);
}

int run_menu(int style, int row, int col, int width, int height, wn_mouse* mouse, wn_menu* menu, int attr,
             int frame_attr, int close, const menu_look& look) {
    if (menu == nullptr || menu->items == nullptr) return WN_MENU_NONE;
    wn_window* w = nullptr;
    if (menu->open != 0 && wn_is_open(menu->window)) {
        w = menu->window;
    } else {
        w = wn_create(style, row, col, width, height, attr, frame_attr);
        if (w == nullptr) {
            menu->window = nullptr;
            menu->open = 0;
            return WN_MENU_NONE;
        }
    }
    menu->window = w;
    menu->open = 1;

    const wn_menu_item* items = menu->items;
    for (int i = 0; items[i].row != WN_MENU_END_ROW; ++i) draw_item(w, items[i], look);

    int chosen = -1;
    int chosen_ordinal = -1;
    while (chosen < 0) {
        const wn_event e = wn_getevent();
        if (e.kind == wn_event::click && mouse == nullptr) continue;
        // A paste is text for a field; at a menu it chooses nothing.
        if (e.pasted) continue;
        const int key = e.kind == wn_event::key ? upper(wn_key_char(e.code)) : 0;
        if (e.kind == wn_event::key && key == 0) continue;
        int ordinal = 0;
        for (int i = 0; items[i].row != WN_MENU_END_ROW; ++i) {
            if (!is_hot(items[i])) continue;
            const bool match = e.kind == wn_event::key ? hot_letter(items[i]) == key : clicked(w, items[i], e);
            if (match) {
                chosen = i;
                chosen_ordinal = ordinal;
                break;
            }
            ++ordinal;
        }
    }

    const wn_menu_item& item = items[chosen];
    wn_putsa(w, item.row, item.col, item.text, chosen_attr);
    wn_refresh();
    const int letter = hot_letter(item);
    if (close != 0 || chosen_ordinal == menu->exit_index) {
        wn_close(w);
        menu->window = nullptr;
        menu->open = 0;
    }
    return letter;
}

}  // namespace

int wn_pickmenu(int style, int row, int col, int width, int height, wn_mouse* mouse, wn_menu* menu, int attr,
                int frame_attr, int close) {
    const menu_look look{true, 0, 0, 0};
    return run_menu(style, row, col, width, height, mouse, menu, attr, frame_attr, close, look);
}

int wn_choose(int style, int row, int col, int width, int height, wn_mouse* mouse, wn_menu* menu, int attr,
              int frame_attr, int item_attr, int letter_attr, int close) {
    const menu_look look{false, attr, item_attr, letter_attr};
    return run_menu(style, row, col, width, height, mouse, menu, attr, frame_attr, close, look);
}
