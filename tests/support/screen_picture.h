// Screen tests that read as pictures: a rectangle of a recorded frame as
// UTF-8 lines, and a matching map of one letter per attribute, compared with
// a picture drawn in the test.
//
// A picture is a raw string of lines, each written between two bars, so
// that blanks at either end stay visible and the lines may be indented with
// the code around them:
//
//     EXPECT_TRUE(shows(frame, 5, 19, R"(
//         |╔═══ TITLE ═══╗|
//         |║ First Name  ║|
//     )"));
//
// The first line stands at screen row `top`, every line's first character
// at column `left`; each line checks as many cells as it holds characters.
// Blank lines before the first and after the last line are passed over.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "screen/backend.h"
#include "text/cp437.h"
#include "tests/support/utf8_columns.h"

namespace screen_picture {

// The margin that opens and closes every line of a picture.
inline constexpr char margin = '|';
// Shown for a cell holding byte 0, which the code page table shows as a
// blank: a zero byte where a blank belongs is a fault a picture must show.
inline constexpr char32_t zero_byte_glyph = U'\u2400';  // ␀
// In an attribute map: a cell whose attribute is not checked.
inline constexpr char any_attr = '.';
// In a shown attribute map: an attribute the legend has no letter for.
inline constexpr char unknown_attr = '?';

// One letter of an attribute map and the attribute it stands for.
struct attr_letter {
    char letter;
    int attr;
    const char* meaning;
};
using attr_legend = std::vector<attr_letter>;

// The attributes of the manager's and the kit's screens, one letter each.
inline const attr_legend standard_legend = {
    {'C', 0x31, "main window (blue on cyan)"},
    {'W', 0x1F, "window interior (white on blue)"},
    {'Y', 0x1E, "fields, hot letters in colour (yellow on blue)"},
    {'H', 0x1B, "headings (cyan on blue)"},
    {'L', 0x17, "list items (grey on blue)"},
    {'B', 0x70, "frames, help line (black on grey)"},
    {'K', 0x71, "hot letters in mono (blue on grey)"},
    {'A', 0x4F, "alert frames (white on red)"},
    {'M', 0x4E, "marks and errors (yellow on red)"},
    {'D', 0x07, "a bare screen (grey on black)"},
    {'S', 0x08, "window shadows (dark grey on black)"},
};

// One cell's character as UTF-8.
inline std::string cell_text(const wn_cell& cell) {
    std::string s;
    append_utf8(s, cell.ch == 0 ? zero_byte_glyph : cp437_to_unicode(cell.ch));
    return s;
}

inline char cell_letter(const wn_cell& cell, const attr_legend& legend) {
    for (const attr_letter& l : legend)
        if (l.attr == cell.attr) return l.letter;
    return unknown_attr;
}

// The rectangle of `height` rows and `width` columns from row top, column
// left, as UTF-8 lines, cut at the screen's edges.
inline std::vector<std::string> picture_lines(const wn_frame& f, int top, int left, int height, int width) {
    std::vector<std::string> lines;
    for (int r = top; r < top + height && r < WN_ROWS; ++r) {
        std::string line;
        for (int c = left; c < left + width && c < WN_COLS; ++c) line += cell_text(f.cells[r][c]);
        lines.push_back(line);
    }
    return lines;
}

// The same rectangle as a map of one letter per attribute.
inline std::vector<std::string> attr_map_lines(const wn_frame& f, int top, int left, int height, int width,
                                               const attr_legend& legend = standard_legend) {
    std::vector<std::string> lines;
    for (int r = top; r < top + height && r < WN_ROWS; ++r) {
        std::string line;
        for (int c = left; c < left + width && c < WN_COLS; ++c) line += cell_letter(f.cells[r][c], legend);
        lines.push_back(line);
    }
    return lines;
}

// The lines of a drawn picture without their margins; false, with the
// number of the faulty line, when a line lacks a margin.
inline bool parse_picture(std::string_view drawn, std::vector<std::string>& lines, std::size_t& bad_line) {
    lines.clear();
    std::vector<std::string_view> raw;
    for (std::size_t from = 0;;) {
        const std::size_t nl = drawn.find('\n', from);
        raw.push_back(drawn.substr(from, nl == std::string_view::npos ? std::string_view::npos : nl - from));
        if (nl == std::string_view::npos) break;
        from = nl + 1;
    }
    auto blank = [](std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; };
    std::size_t first = 0, last = raw.size();
    while (first < last && blank(raw[first])) ++first;
    while (last > first && blank(raw[last - 1])) --last;
    for (std::size_t i = first; i < last; ++i) {
        std::string_view s = raw[i];
        const std::size_t open = s.find_first_not_of(" \t");
        const std::size_t close = s.find_last_not_of(" \t");
        if (open == std::string_view::npos || s[open] != margin || close == open || s[close] != margin) {
            bad_line = i - first + 1;
            return false;
        }
        lines.emplace_back(s.substr(open + 1, close - open - 1));
    }
    return true;
}

// Lines drawn with their margins, each on a line of its own.
inline std::string drawn_lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += "\n    " + std::string(1, margin) + l + margin;
    return s;
}

// Compares a drawn picture with what the frame holds under it: `cells_of`
// gives the frame's lines for a rectangle (characters or attribute letters).
template <class CellsOf>
::testing::AssertionResult compare_picture(const char* what, int top, int left, std::string_view drawn,
                                           CellsOf cells_of, const attr_legend* legend) {
    std::vector<std::string> want;
    std::size_t bad = 0;
    if (!parse_picture(drawn, want, bad))
        return ::testing::AssertionFailure()
               << "line " << bad << " of the expected " << what << " is not written between two '" << margin << "'";
    if (want.empty()) return ::testing::AssertionFailure() << "the expected " << what << " is empty";
    int width = 0;
    for (const std::string& l : want) width = std::max(width, static_cast<int>(utf8_columns(l)));
    const int height = static_cast<int>(want.size());
    if (top < 0 || left < 0 || top + height > WN_ROWS || left + width > WN_COLS)
        return ::testing::AssertionFailure()
               << "the expected " << what << " (" << height << " rows of up to " << width << " columns from row " << top
               << ", column " << left << ") reaches past the screen";
    // The frame's lines, each as wide as the drawn line it is compared with.
    std::vector<std::string> got;
    const std::vector<std::string> full = cells_of(top, left, height, width);
    for (int i = 0; i < height; ++i) got.push_back(utf8_prefix(full[i], utf8_columns(want[i])));
    // Attribute maps are ASCII, one byte a cell: a cell left unchecked
    // shows as unchecked on both sides.
    if (legend)
        for (int i = 0; i < height; ++i)
            for (std::size_t c = 0; c < want[i].size() && c < got[i].size(); ++c)
                if (want[i][c] == any_attr) got[i][c] = any_attr;
    for (int i = 0; i < height; ++i) {
        if (got[i] == want[i]) continue;
        std::size_t col = 0;
        const std::u32string g = utf8_to_u32(got[i]), w = utf8_to_u32(want[i]);
        while (col < g.size() && col < w.size() && g[col] == w[col]) ++col;
        auto failure = ::testing::AssertionFailure();
        failure << "the " << what << " differs at line " << i + 1 << ", column " << col + 1 << " (screen row "
                << top + i << ", column " << left + static_cast<int>(col) << ")\n  shown:";
        failure << drawn_lines(got) << "\n  expected:" << drawn_lines(want);
        if (legend) {
            failure << "\n  legend:";
            for (const attr_letter& l : *legend) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "0x%02X", l.attr);
                failure << "\n    " << l.letter << " " << hex << " " << l.meaning;
            }
            failure << "\n    " << any_attr << " not checked, " << unknown_attr << " none of these";
        }
        return failure;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace screen_picture

// A rectangle of the frame drawn as a picture (or, with a legend, as an
// attribute map), margins and all: what a new test starts from.
inline std::string picture_of(const wn_frame& f, int top, int left, int height, int width) {
    return screen_picture::drawn_lines(screen_picture::picture_lines(f, top, left, height, width));
}
inline std::string attr_map_of(const wn_frame& f, int top, int left, int height, int width,
                               const screen_picture::attr_legend& legend = screen_picture::standard_legend) {
    return screen_picture::drawn_lines(screen_picture::attr_map_lines(f, top, left, height, width, legend));
}

// Whether the frame shows the drawn picture from row top, column left.
inline ::testing::AssertionResult shows(const wn_frame& f, int top, int left, std::string_view picture) {
    return screen_picture::compare_picture(
        "picture", top, left, picture,
        [&](int t, int l, int h, int w) { return screen_picture::picture_lines(f, t, l, h, w); }, nullptr);
}

// Whether the frame's attributes from row top, column left match the drawn
// map, one letter a cell from the legend ('.' for a cell not checked).
inline ::testing::AssertionResult coloured(
    const wn_frame& f, int top, int left, std::string_view map,
    const screen_picture::attr_legend& legend = screen_picture::standard_legend) {
    return screen_picture::compare_picture(
        "attribute map", top, left, map,
        [&](int t, int l, int h, int w) { return screen_picture::attr_map_lines(f, t, l, h, w, legend); }, &legend);
}
