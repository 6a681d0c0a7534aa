// kitdemo: a small tour of the text-window kit on the terminal. A full
// screen window, a framed window with a shadow, a menu with hot letters
// (Form, Show, Quit) and a form whose results are shown in a window.
// Q ends it with status 0.
#include <cstdio>
#include <cstring>

#include "screen/kit.h"
#include "screen/terminal.h"

namespace {

// Code page 437 bytes for the samples: frames, lines, shades and letters.
#define DBL_TL "\xC9"
#define DBL_TR "\xBB"
#define DBL_BL "\xC8"
#define DBL_BR "\xBC"
#define DBL_H "\xCD"
#define DBL_V "\xBA"
#define DBL_T "\xCB"
#define DBL_B "\xCA"
#define SGL_TL "\xDA"
#define SGL_TR "\xBF"
#define SGL_BL "\xC0"
#define SGL_BR "\xD9"
#define SGL_H "\xC4"
#define SGL_V "\xB3"
#define SGL_T "\xC2"
#define SGL_B "\xC1"

// The high hex digit is the background and the low one the foreground: 0x31 is background 3, cyan,
// under foreground 1, blue.
constexpr int main_attr = 0x31;    // blue on cyan
constexpr int info_attr = 0x1F;    // bright white on blue
constexpr int info_frame = 0x1E;   // yellow on blue
constexpr int menu_attr = 0x4F;    // bright white on red
constexpr int menu_letter = 0x4E;  // yellow on red
constexpr int form_attr = 0x70;    // black on light grey
constexpr int form_frame = 0x7F;
constexpr int field_attr = 0x1F;
constexpr int result_attr = 0x2F;  // bright white on green
constexpr int result_frame = 0x2E;

// Both stay null until open_main_screen sets them, and main reads a null as failure to open.
wn_window* main_window = nullptr;
wn_window* info_window = nullptr;
wn_mouse* mouse = nullptr;

// The switch in main tests for the first letters of these labels, so a new item needs its own case
// there; otherwise choosing it falls to the default and ends the program with status 1. The end
// row must stay last.
wn_menu_item menu_items[] = {
    {0, 1, "Demo", 0, 0, -1},
    {1, 1, "Form", 0, 0, 0},
    {2, 1, "Show", 0, 0, 0},
    {3, 1, "Quit", 0, 0, 0},
    {WN_MENU_END_ROW, 0, nullptr, 0, 0, 0},
};
wn_menu menu = {nullptr, 0, 2, menu_items};

// The last values the form took.
char name_text[21] = "";
// Room for the 15 characters the form allows plus the ending null; name_text does the same for 20.
// Change a width in run_form and its array together.
char town_text[16] = "";
char date_text[9] = "";
int month = 0, day = 0, year = 0;

void wait_for_key(wn_window* w, int row) {
    wn_center(w, "Press any key.", row);
    wn_getkey();
}

// Returns nothing: a failure shows only as a null window. If the main window fails, info_window is
// never tried and stays null too.
void open_main_screen() {
    main_window = wn_create(WN_STYLE_NOFRAME, 0, 0, 80, 25, main_attr, main_attr);
    if (!main_window) return;
    wn_center(main_window, "Ringwell text-window kit", 0);
    wn_center(main_window, "Choose with a hot letter or a click; Q quits.", 24);

    info_window = wn_create(WN_STYLE_SHADOW, 3, 4, 46, 9, info_attr, info_frame);
    if (!info_window) return;
    wn_title(info_window, " Kit Demo ");
    wn_puts(info_window, 0, 1, "Windows with frames, shadows and titles.");
    wn_puts(info_window, 2, 1,
            "Double frame " DBL_TL DBL_H DBL_T DBL_H DBL_TR "   Single lines " SGL_TL SGL_H SGL_T SGL_H SGL_TR);
    wn_puts(info_window, 3, 1, "             " DBL_V " " DBL_V " " DBL_V "                " SGL_V " " SGL_V " " SGL_V);
    wn_puts(info_window, 4, 1,
            "             " DBL_BL DBL_H DBL_B DBL_H DBL_BR "                " SGL_BL SGL_H SGL_B SGL_H SGL_BR);
    // The literal is split after \xE1 because a hex escape takes every hex digit that follows, so
    // an e directly after it would be read as part of the number.
    wn_puts(info_window, 6, 1,
            "Shades \xB0\xB1\xB2\xDB   Letters M\x81ller, Stra\xE1"
            "e");
}

void run_form() {
    wn_window* w = wn_create(WN_STYLE_SHADOW, 15, 10, 40, 5, form_attr, form_frame);
    if (!w) return;
    wn_title(w, " Form ");
    wn_form* form = wn_frmnew(3);
    wn_gtext(WN_FIELD_DEFINE, form, 0, w, 1, 2, "Name: ", field_attr, '_', 20, name_text,
             "Any name, up to 20 characters.", "");
    wn_gutext(WN_FIELD_DEFINE, form, 1, w, 2, 2, "Town: ", field_attr, '_', 15, town_text, "Upper case as you type.",
              "");
    wn_gdate(WN_FIELD_DEFINE, form, 2, w, 3, 2, "Date: ", field_attr, '_', &month, &day, &year, date_text,
             "Month, day and year: MM/DD/YY.", "That is not a valid date.");
    // The form must be read before it is freed and its window closed. The result is kept for the
    // report below, which is shown after Escape as well as Enter.
    int result = wm_frmget(form);
    wn_frmfree(form);
    wn_close(w);

    wn_window* r = wn_create(WN_STYLE_SHADOW, 15, 10, 40, 6, result_attr, result_frame);
    if (!r) return;
    wn_title(r, " Result ");
    // Trimming works in place, so it is done on copies; the stored texts are handed to the form
    // again on the next visit.
    char name[sizeof name_text];
    char town[sizeof town_text];
    std::memcpy(name, name_text, sizeof name);
    std::memcpy(town, town_text, sizeof town);
    wn_trim(name, WN_TRIM_BOTH);
    wn_trim(town, WN_TRIM_BOTH);
    wn_printf(r, " %s (%d)\n", result == WN_FORM_ACCEPTED ? "Accepted with Enter" : "Left with Escape", result);
    wn_printf(r, " Name: %s\n", name);
    wn_printf(r, " Town: %s\n", town);
    // Each number is padded to two digits, so 3, 7 and 5 print as 03/07/05, and a date never set
    // prints as 00/00/00.
    wn_printf(r, " Date: %02d/%02d/%02d\n", month, day, year);
    wait_for_key(r, 5);
    wn_close(r);
}

void show_samples() {
    wn_window* w = wn_create(WN_STYLE_SHADOW, 15, 10, 50, 7, info_attr, info_frame);
    if (!w) return;
    wn_title(w, " Show ");
    wn_puts(w, 0, 1, "Signs   \x01\x02\x03\x04\x05\x06 \x10\x11 \x18\x19\x1A\x1B \x0E \x7F");
    wn_puts(w, 1, 1, "Letters \x80\x81\x82\x83\x84\x85\x86 \xA4\xA5 \xE1 \xE6 \xEA \xAB\xAC \x9C\x9D");
    wn_puts(w, 2, 1, "Blocks  \xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE\xFE");
    wn_puts(w, 3, 1, "Colours ");
    // The shift moves the colour into the background half, where blanks show it. Each sample is
    // two columns wide, so colour 0 starts at column 9, just after the label, and colour 15 at
    // column 39.
    for (int colour = 0; colour < 16; ++colour) wn_putsa(w, 3, 9 + 2 * colour, "  ", colour << 4);
    wn_puts(w, 4, 1, "Bright  ");
    // Here the colour stays in the foreground half, on black, so solid blocks are needed to show
    // it.
    for (int colour = 0; colour < 16; ++colour) wn_putsa(w, 4, 9 + 2 * colour, "\xDB\xDB", colour);
    wait_for_key(w, 6);
    wn_close(w);
}

}  // namespace

int main() {
    if (!wn_start_terminal("Ringwell")) {
        std::fprintf(stderr, "kitdemo: no usable terminal: %s\n", wn_terminal_refusal());
        return 1;
    }
    wn_clear_screen();
    mouse = mo_detect();
    open_main_screen();
    if (!main_window || !info_window) {
        // The terminal is stopped before the message is printed, so that the text does not go to
        // the kit's screen.
        wn_stop_terminal();
        std::fprintf(stderr, "kitdemo: the windows cannot open\n");
        return 1;
    }

    int status = 0;
    // A flag ends the loop because a break inside the switch leaves only the switch.
    for (bool done = false; !done;) {
        int choice = wn_choose(WN_STYLE_SHADOW, 3, 60, 8, 4, mouse, &menu, menu_letter, menu_letter, menu_attr,
                               menu_letter, WN_MENU_KEEP_OPEN);
        switch (choice) {
        case 'F': run_form(); break;
        case 'S': show_samples(); break;
        case 'Q': done = true; break;
        default:
            // WN_MENU_NONE: the menu's window cannot open.
            status = 1;
            done = true;
            break;
        }
    }
    // The menu is kept open between choices, so it is still up after Quit, but not when its window
    // failed to open. Windows then close in the reverse of their opening order, before the
    // terminal stops.
    if (menu.open) wn_close(menu.window);
    wn_close(info_window);
    wn_close(main_window);
    wn_stop_terminal();
    return status;
}
