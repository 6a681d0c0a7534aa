// Reading the screens the kit shows on the test backend, and comparing them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "screen/kit.h"
#include "screen/test_backend.h"

// The text of a frame at a row and column, n cells long (code page 437
// bytes), cut at the right edge.
inline std::string text_at(const wn_frame& f, int r, int c, int n) {
    std::string s;
    for (int i = 0; i < n && c + i < WN_COLS; ++i) s.push_back(static_cast<char>(f.cells[r][c + i].ch));
    return s;
}

// A whole row of a frame as text.
inline std::string row_of(const wn_frame& f, int r) { return text_at(f, r, 0, WN_COLS); }

inline int attr_at(const wn_frame& f, int r, int c) { return f.cells[r][c].attr; }

// Whether the text stands on some row of the frame.
inline bool frame_has(const wn_frame& f, const std::string& text) {
    for (int r = 0; r < WN_ROWS; ++r)
        if (row_of(f, r).find(text) != std::string::npos) return true;
    return false;
}

// Whether the help and error line shows the text: row 24, every cell of it
// in black on grey.
inline ::testing::AssertionResult status_line_shows(const wn_frame& f, const std::string& text) {
    constexpr int status_row = WN_ROWS - 1, status_attr = 0x70;
    if (row_of(f, status_row).find(text) == std::string::npos)
        return ::testing::AssertionFailure() << "row " << status_row << " is \"" << row_of(f, status_row) << "\"";
    for (int c = 0; c < WN_COLS; ++c)
        if (attr_at(f, status_row, c) != status_attr)
            return ::testing::AssertionFailure()
                   << "column " << c << " of row " << status_row << " is not in the help line's attribute";
    return ::testing::AssertionSuccess();
}

// The kit's screen as it now stands: the text at a row and column, n cells
// long (code page 437 bytes), and one cell's attribute.
inline std::string at(int r, int c, int n) { return wn_screen_row(r).substr(c, n); }
inline int attr(int r, int c) { return wn_screen_attr(r, c); }

// A screen of blanks in one attribute: 0x07 as the kit starts it, or the
// main window's attribute where only it is open.
inline wn_frame blank_screen(int attr = 0x07) {
    wn_frame f{};
    for (auto& row : f.cells)
        for (wn_cell& cell : row) cell = {' ', static_cast<unsigned char>(attr)};
    return f;
}

// Whether two screens hold the same cells; a failure names the first cell
// that differs, with both sides' character and attribute.
inline ::testing::AssertionResult same_cells(const wn_frame& got, const wn_frame& want) {
    for (int r = 0; r < WN_ROWS; ++r)
        for (int c = 0; c < WN_COLS; ++c) {
            const wn_cell& g = got.cells[r][c];
            const wn_cell& w = want.cells[r][c];
            if (g == w) continue;
            return ::testing::AssertionFailure()
                   << "first difference at row " << r << ", column " << c << ": char 0x" << std::hex << int{g.ch}
                   << " attr 0x" << int{g.attr} << ", want char 0x" << int{w.ch} << " attr 0x" << int{w.attr};
        }
    return ::testing::AssertionSuccess();
}
