// Services the kit's own parts share (windows for menus and forms). Not for
// the programs.
#pragma once

#include "screen/kit.h"

// Interior size, attribute and screen position of the interior's corner.
int wn_width(const wn_window* w);
int wn_height(const wn_window* w);
int wn_attr(const wn_window* w);
int wn_frame_attr(const wn_window* w);
int wn_interior_row(const wn_window* w);  // screen row of interior row 0
int wn_interior_col(const wn_window* w);  // screen column of interior column 0

// Writes one cell inside the interior (ignored outside it). Taken as long
// long, so that a caller's position far outside the window needs no guard of
// its own against overflow.
void wn_putc_at(wn_window* w, long long row, long long col, unsigned char ch, int attr);

// Places the visible cursor inside a window's interior, or hides it.
void wn_show_cursor(wn_window* w, int row, int col);
void wn_hide_cursor();

// Shows text on screen row 24 in 0x70 until a key; the row then shows what
// lay under it again. Returns the key.
int wn_status_message(const char* text);

// Waits for a key, as wn_getkey, but hands a refused character back
// (as 0, with `refused` set to it) rather than ringing the bell, so that a
// field can make a combining mark one letter with the letter before it.
// Malformed bytes still ring the bell.
int wn_getkey_or_refused(char32_t& refused);
void wn_ring_bell();

// Pushes the current screen to the backend.
void wn_refresh();
