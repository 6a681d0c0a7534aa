// The kit's own state: the windows with their cells, the base layer under
// them, and the screen composed from both. Shared by the window and menu
// parts of the kit; not for the programs.
#pragma once

#include <vector>

#include "screen/backend.h"

struct wn_window {
    bool framed = true;     // styles 0 and 500
    bool shadowed = false;  // style 500
    int row = 0;            // screen position of the frame's corner (the
    int col = 0;            // interior's corner when there is no frame)
    int width = 0;          // interior size
    int height = 0;
    int attr = 0x07;
    int frame_attr = 0x07;
    int divider = 0;    // 0: none, n: a line across interior row n-1
    int write_row = 0;  // where wn_printf writes next, inside the interior
    int write_col = 0;
    // The window's own cells, frame included, row by row.
    std::vector<wn_cell> cells;

    int border() const { return framed ? 1 : 0; }
    int outer_width() const { return width + 2 * border(); }
    int outer_height() const { return height + 2 * border(); }
    wn_cell& cell(int r, int c) { return cells[static_cast<std::size_t>(r * outer_width() + c)]; }
    const wn_cell& cell(int r, int c) const { return cells[static_cast<std::size_t>(r * outer_width() + c)]; }
};

struct wn_kit_state {
    wn_backend* backend = nullptr;
    // What lies under every window: the cleared screen.
    wn_cell base[WN_ROWS][WN_COLS];
    // The open windows, the lowest first; later windows lie on top.
    std::vector<wn_window*> windows;
    // The visible cursor: a position inside a window's interior.
    bool cursor_visible = false;
    const wn_window* cursor_window = nullptr;
    int cursor_row = 0;
    int cursor_col = 0;
    // The message shown on the bottom row over everything else.
    bool status_shown = false;
    wn_cell status_cells[WN_COLS];
    // The composed screen, and whether it must be composed again.
    wn_frame screen;
    bool dirty = true;
};

// The one state of the kit.
wn_kit_state& wn_kit();
// Whether the window is open (a handle the kit knows).
bool wn_is_open(const wn_window* w);
