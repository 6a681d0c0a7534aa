// The text-window kit: framed windows with shadows, menus with hot letters,
// and data-entry forms with typed fields, on an 80x25 screen of cells.
//
// Rows and columns count from 0; a window is placed by the top-left corner
// of its frame and sized by its interior, and positions inside a window
// count from the interior's top-left corner.
#pragma once

#include <string>

#include "screen/backend.h"
#include "screen/keys.h"

struct wn_window;  // a window handle
struct wn_mouse;   // a mouse handle
struct wn_form;    // a data-entry form

// ---------------------------------------------------------------------------
// Setting up

// Installs the backend that shows the screen and delivers keys. The kit
// does not own it. Passing nullptr detaches it.
void wn_set_backend(wn_backend* backend);
wn_backend* wn_get_backend();

// Closes every window and blanks the whole screen (character blank,
// attribute 0x07). Used at start-up and to reset the kit between tests.
void wn_clear_screen();

// The cells as they now stand, windows and shadows included.
const wn_frame& wn_screen();
// One cell's character (code page 437 byte) and attribute.
int wn_screen_char(int row, int col);
int wn_screen_attr(int row, int col);
// One screen row as its 80 code page 437 bytes.
std::string wn_screen_row(int row);

// Pauses for the given time through the backend (a real sleep on the
// terminal, none in tests).
void wn_delay(int milliseconds);
// Drops the keys and clicks typed and not yet taken (typed during a wait
// that showed nothing to answer), so that the next key wait takes only a
// key pressed after it.
void wn_discard_keys();

// Hands the terminal to a child program and takes it back, redrawing.
void wn_suspend();
void wn_resume();

// ---------------------------------------------------------------------------
// Windows

constexpr int WN_STYLE_FRAME = 0;       // double-line frame
constexpr int WN_STYLE_SHADOW = 500;    // frame and a black shadow
constexpr int WN_STYLE_NOFRAME = 1000;  // no frame

// Opens a window. Style 0: double-line frame; 500: frame with a shadow two
// columns right and one row down; 1000: no frame. A divider row n > 0 rules
// a line across interior row n-1. Returns nullptr when the window (frame
// included, shadow not) does not fit on the screen.
wn_window* wn_create(int style, int row, int col, int width, int height, int attr, int frame_attr, int divider_row = 0,
                     int reserved = 0);
// Closes the window and restores what lay under it, whatever was opened
// since. nullptr is ignored, and so is a handle already closed, here and by
// every other operation on windows, fields and forms.
void wn_close(wn_window* w);
// Moves the window's frame corner to (row, col).
void wn_move(wn_window* w, int row, int col);
// Blanks the interior in the window's attribute; the write position goes
// to (0, 0).
void wn_clr(wn_window* w);
// Writes text at an interior position, cut at the right edge; the window's
// write position moves to just after the text.
void wn_puts(wn_window* w, int row, int col, const char* text);
void wn_putsa(wn_window* w, int row, int col, const char* text, int attr);
// Writes formatted text at the write position: "\n" starts the next line,
// scrolling the interior up at the bottom; text is cut at the right edge.
void wn_printf(wn_window* w, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Where a title stands on the frame. Any other place is top centre.
constexpr int WN_TITLE_TOP_LEFT = 1;
constexpr int WN_TITLE_TOP_RIGHT = 2;
constexpr int WN_TITLE_TOP = 3;  // top centre
constexpr int WN_TITLE_BOTTOM_LEFT = 4;
constexpr int WN_TITLE_BOTTOM_RIGHT = 5;
constexpr int WN_TITLE_BOTTOM = 6;  // bottom centre

// Titles on the frame, in the frame attribute: centred on the top frame
// row, or at a place (WN_TITLE_TOP, WN_TITLE_BOTTOM, ...).
void wn_title(wn_window* w, const char* text);
void wn_titlepos(wn_window* w, const char* text, int place);
void wn_titleposa(wn_window* w, const char* text, int attr, int place);
// Centres text on an interior row, in the window attribute or the one given.
void wn_center(wn_window* w, const char* text, int row);
void wn_centera(wn_window* w, const char* text, int attr, int row);

// Centring, here and on frames: the text starts (width - length + 1) / 2
// cells in, on the interior; on a frame row one cell further for the corner.

// ---------------------------------------------------------------------------
// Keys, the mouse, text

// Waits for a key (clicks and the keys of a paste are skipped: a paste
// answers no question) and returns its PC key code. Here
// and in wn_getevent a typed character the screen's code page does not
// hold rings the bell and is no key.
int wn_getkey();
// Waits for a key or a click.
wn_event wn_getevent();
// Whether the key is Escape, by its code or by its character alone.
constexpr bool wn_is_escape(int key) { return key == WN_KEY_ESC || wn_key_char(key) == 0x1B; }

// What wn_trim takes off: blanks and underscores at the start, the end, or
// both.
constexpr int WN_TRIM_START = 1;
constexpr int WN_TRIM_END = 2;
constexpr int WN_TRIM_BOTH = WN_TRIM_START | WN_TRIM_END;

// Trims blanks and underscores off the ends the mode names, in place.
char* wn_trim(char* text, int mode);
// A mouse handle, or nullptr when the terminal offers no mouse.
wn_mouse* mo_detect();

// ---------------------------------------------------------------------------
// Menus and option lists

// The row of the entry that ends a menu table.
constexpr int WN_MENU_END_ROW = 99;
// What a menu returns when its window cannot open: no entry chosen.
constexpr int WN_MENU_NONE = 99;

struct wn_menu_item {
    int row;  // inside the menu window's interior; WN_MENU_END_ROW ends the table
    int col;
    const char* text;
    int attr;       // wn_pickmenu only: the item's text attribute
    int hot_attr;   // wn_pickmenu only: its hot letter's attribute
    int hot_index;  // position of the hot letter in text; -1: a heading
};

struct wn_menu {
    wn_window* window;  // filled by the kit while the menu is open
    int open;           // 1 while the menu window stays open
    int exit_index;     // the exit entry, counted among the hot entries from 0
    wn_menu_item* items;
};

// The close argument of the menus: the window closes after the choice, or
// stays open with the choice shown (the exit entry closes it either way).
constexpr int WN_MENU_CLOSE = 1;
constexpr int WN_MENU_KEEP_OPEN = 0;

// Shows the menu (opening its window unless it is still open) and waits
// for a hot letter, in either case, or a click on a hot entry. Headings
// cannot be chosen; other keys and clicks are ignored. The choice is redrawn
// in 0x70; the window closes when close is set or the exit entry was chosen,
// else it stays open with the choice shown until the next call. Returns the
// hot letter upper-cased, or WN_MENU_NONE when the window cannot open.
// wn_pickmenu draws each item in its own attributes and headings in theirs;
// wn_choose draws headings in attr, items in item_attr and hot letters in
// letter_attr.
int wn_pickmenu(int style, int row, int col, int width, int height, wn_mouse* mouse, wn_menu* menu, int attr,
                int frame_attr, int close);
int wn_choose(int style, int row, int col, int width, int height, wn_mouse* mouse, wn_menu* menu, int attr,
              int frame_attr, int item_attr, int letter_attr, int close);

// ---------------------------------------------------------------------------
// Forms and fields

constexpr int WN_FIELD_DEFINE = 1;  // put the field into a form slot
constexpr int WN_FIELD_RUN = 2;     // edit the field at once, outside a form

// A form of n slots.
wn_form* wn_frmnew(int n);
void wn_frmfree(wn_form* form);

// The definers. With WN_FIELD_DEFINE they put the field into slot `slot`
// of `form` and return 0. With WN_FIELD_RUN (form nullptr, slot 0) they show
// and edit the field at once and return the key that left it.
//
// The prompt stands at (row, col) in the window attribute, the input area
// right after it in field_attr, with `fill` in empty places. The buffer's
// text shows first. Leaving the field, even by Escape, copies the shown text
// to the buffer, with empty places as blanks and a NUL after it; a field
// never reached leaves its buffer untouched. The buffer holds width + 1
// bytes (for the patterned fields, the pattern's length + 1).
//
// help: shown on F1, error: shown when the field's check fails; both on
// row 24 in 0x70 until a key, and only when not empty.
int wn_gtext(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
             char fill, int width, char* buffer, const char* help, const char* error);
// As wn_gtext, the letters a to z upper-cased as they are typed.
int wn_gutext(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
              char fill, int width, char* buffer, const char* help, const char* error);
// Patterned fields: "##/##/##" (month, day, year), "(###) ###-####" and
// "###-##-####". Only digits go into the # places; the literals stay. The
// three numbers are stored when the field is left. An entirely empty field
// passes; otherwise a date needs month 1-12, day 1-31 and year 0-99, and a
// phone number or SSN all three numbers.
int wn_gdate(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
             char fill, int* month, int* day, int* year, char* buffer, const char* help, const char* error);
int wn_gphone(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
              char fill, int* area, int* exchange, int* number, char* buffer, const char* help, const char* error);
int wn_gssn(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
            char fill, int* first, int* second, int* third, char* buffer, const char* help, const char* error);
// A number field of width < 7 (optional sign and digits): an empty field
// counts as 0 and passes; otherwise the number must lie in min to max.
int wn_gint(int mode, wn_form* form, int slot, wn_window* w, int row, int col, const char* prompt, int field_attr,
            char fill, int* value, int width, int min, int max, char* buffer, const char* help, const char* error);

// What wm_frmget returns.
constexpr int WN_FORM_ACCEPTED = 1;  // Enter at the accept prompt
constexpr int WN_FORM_ESCAPED = -2;  // left with Escape

// Shows every field, then edits them from the first: Enter, Tab and Down go
// forward, Up and Shift-Tab back; Escape returns WN_FORM_ESCAPED at once.
// After the last field the accept prompt "[Press ENTER or ESCAPE to Accept,
// any other key to Edit]" shows on row 24 in 0x70: Enter returns
// WN_FORM_ACCEPTED, Escape WN_FORM_ESCAPED, any other key edits the fields
// again from the first.
int wm_frmget(wn_form* form);
