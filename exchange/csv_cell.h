// Writing CSV (RFC 4180): the one writer of a cell, for stored text (code
// page 437, written in UTF-8) and for text written as it is. Its rule for
// quotes is put_csv_cell's; the quicker way for short plain fields inside
// put_csv_field takes only cells that rule writes unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/eight_bytes.h"
#include "exchange/short_field.h"

// The line end of written rows.
constexpr const char* csv_line_end = "\r\n";

// What the bytes of a cell's text are.
enum class csv_text {
    utf8,   // written as they are
    cp437,  // stored text, written in UTF-8 as the screen shows it: a
            // control byte (1 to 31, 127) as its glyph (☺ ... ⌂)
};

// The bytes a cell may store past its end, which what follows writes over.
constexpr std::size_t csv_cell_overrun = 16;

// The room a cell of n bytes of text needs at the place it is written: two
// quotes and an apostrophe, every byte three UTF-8 bytes (a doubled quote
// takes two), and the overrun.
constexpr std::size_t csv_cell_room(std::size_t n) { return 3 + 3 * n + csv_cell_overrun; }

// Writes one cell at p and returns its end. The text goes in double
// quotes, with its quotes doubled, when it holds a comma, a quote, a CR or
// an LF, or starts or ends with a blank; as it is otherwise. A text a
// spreadsheet would take for a formula, one that starts with =, +, -, @, a
// tab or a CR, gets an apostrophe in front, inside quotes (the advice
// against CSV injection); so does one that starts with apostrophes before
// such a character, so that csv_unguarded can always take the one
// apostrophe off again.
char* put_csv_cell(char* p, std::string_view text, csv_text form);

// A cell as read back, without the apostrophe put_csv_cell puts in front
// of a formula: one leading apostrophe is taken off where the first
// character after the leading apostrophes is =, +, -, @, a tab or a CR.
std::string_view csv_unguarded(std::string_view cell);

// The same, appended to out.
void append_csv_cell(std::string& out, std::string_view text, csv_text form = csv_text::utf8);

namespace csv_detail {

// The cell of a stored field of at most short_field::bytes bytes, with
// that many bytes of memory from its start, when its text is printable
// ASCII that the rule writes as it is (no comma or quote, no blank at
// either end, nothing a formula starts with at its start): compared with
// the bytes that decide sixteen at a time, and stored whole (the cell's end
// is where its text ends). nullptr for any other text.
inline char* put_plain_short_field(char* p, const char* field, std::size_t width) {
    const short_field::vector v = short_field::load(field);
    const std::size_t length = short_field::text_length(v, field, width);
    const short_field::vector bad = short_field::not_printable_ascii(v) | (v == ',') | (v == '"');
    if (short_field::any(bad & short_field::first_bytes(length))) return nullptr;
    if (length > 0) {
        const char first = field[0];
        if (first == ' ' || first == '=' || first == '+' || first == '-' || first == '@' || first == '\'' ||
            field[length - 1] == ' ')
            return nullptr;
    }
    std::memcpy(p, &v, sizeof v);
    return p + length;
}

}  // namespace csv_detail

// The text of a stored field `width` bytes wide as a person sees it: to
// its first NUL or its width, without the blanks at its end.
inline std::string_view shown_field_text(const char* field, std::size_t width) {
    std::size_t n = text_length(field, width);
    while (n > 0 && field[n - 1] == ' ') --n;
    return {field, n};
}

// The cell of a stored field `width` bytes wide: its shown text, as
// put_csv_cell writes it; `readable` is how many bytes of memory from the
// field's start may be read (its width at least). p needs
// csv_cell_room(width) bytes.
inline char* put_csv_field(char* p, const char* field, std::size_t width, std::size_t readable) {
    if (width <= short_field::bytes && readable >= short_field::bytes)
        if (char* end = csv_detail::put_plain_short_field(p, field, width)) return end;
    return put_csv_cell(p, shown_field_text(field, width), csv_text::cp437);
}
