// The title screen: the names around a telephone keypad whose keys 0, 9, 2
// and 4 light up one after another.
#include "manager/state.h"

namespace {

// Code page 437 single-line boxes, three to a row, two blanks between.
// (Literals are split so that no label runs into a hex escape.)
const char* const keypad_rows[12] = {
    "\xDA\xC4\xBF  \xDA\xC4\xBF  \xDA\xC4\xBF",
    "\xB3"
    "1"
    "\xB3  \xB3"
    "2"
    "\xB3  \xB3"
    "3"
    "\xB3",
    "\xC0\xC4\xD9  \xC0\xC4\xD9  \xC0\xC4\xD9",
    "\xDA\xC4\xBF  \xDA\xC4\xBF  \xDA\xC4\xBF",
    "\xB3"
    "4"
    "\xB3  \xB3"
    "5"
    "\xB3  \xB3"
    "6"
    "\xB3",
    "\xC0\xC4\xD9  \xC0\xC4\xD9  \xC0\xC4\xD9",
    "\xDA\xC4\xBF  \xDA\xC4\xBF  \xDA\xC4\xBF",
    "\xB3"
    "7"
    "\xB3  \xB3"
    "8"
    "\xB3  \xB3"
    "9"
    "\xB3",
    "\xC0\xC4\xD9  \xC0\xC4\xD9  \xC0\xC4\xD9",
    "\xDA\xC4\xBF  \xDA\xC4\xBF  \xDA\xC4\xBF",
    "\xB3*\xB3  \xB3"
    "0"
    "\xB3  \xB3#\xB3",
    "\xC0\xC4\xD9  \xC0\xC4\xD9  \xC0\xC4\xD9",
};

}  // namespace

void light_key(int row, int col, const char* label) {
    // A framed window whose frame lies exactly over the key's box.
    wn_window* key = must_create(WN_STYLE_FRAME, row, col, 1, 1, mgr.attrs.lit_key_attr, mgr.attrs.lit_key_attr);
    wn_printf(key, "%s", label);
    wn_delay(1000);
    wn_close(key);
}

void title_screen() {
    wn_window* w =
        must_create(WN_STYLE_NOFRAME, 0, 0, WN_COLS, WN_ROWS, mgr.attrs.title_screen_attr, mgr.attrs.title_screen_attr);
    wn_puts(w, 5, 25, "TAVISTEL");
    wn_puts(w, 6, 25, "      PRESENTS");
    for (int i = 0; i < 12; ++i) wn_puts(w, 8 + i, 29, keypad_rows[i]);
    wn_puts(w, 21, 25, "RINGWELL");

    light_key(17, 34, "0");
    light_key(14, 39, "9");
    light_key(8, 34, "2");
    light_key(11, 29, "4");

    // A key typed while the keys were lit has waited until now.
    wn_getkey();
    wn_close(w);
}
