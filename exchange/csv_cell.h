// Writing CSV (RFC 4180): the one writer of a cell, for stored text (code
// page 437, written in UTF-8) and for text written as it is. Its rule for
// quotes is put_csv_cell's; the quicker way for short plain fields inside
// put_csv_field takes only cells that rule writes unchanged.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/eight_bytes.h"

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

// The widest field the quick way takes, and the bytes it loads.
constexpr std::size_t short_field = 16;

typedef unsigned char cell_bytes __attribute__((vector_size(short_field)));
typedef signed char signed_cell_bytes __attribute__((vector_size(short_field)));

// Each byte's place in the field.
constexpr cell_bytes byte_places = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The cell of a stored field of at most short_field bytes, 16 bytes of
// memory from its start, when its text is printable ASCII that the rule
// writes as it is (no comma or quote, no blank at either end, nothing a
// formula starts with at its start): its 16 bytes loaded as one vector,
// compared with the bytes that decide sixteen at a time, and stored whole
// (the cell's end is where its text ends). Without a branch on where the
// text ends, which differs from record to record. nullptr for any other
// text.
inline char* put_plain_short_field(char* p, const char* field, std::size_t width) {
    cell_bytes v;
    std::memcpy(&v, field, sizeof v);
    std::uint64_t zero[2];
    const cell_bytes nul = v == 0;
    std::memcpy(zero, &nul, sizeof zero);
    // countr_zero of a half without a zero byte is 64: eight bytes.
    const std::size_t in_low = static_cast<std::size_t>(std::countr_zero(zero[0])) / 8;
    const std::size_t in_high = static_cast<std::size_t>(std::countr_zero(zero[1])) / 8;
    std::size_t length = in_low < 8 ? in_low : 8 + in_high;
    length = length < width ? length : width;
    if constexpr (std::endian::native != std::endian::little) length = strnlen(field, width);
    // Signed, the bytes from 128 up are below zero, so one compare finds
    // them and the control bytes.
    const cell_bytes bad = reinterpret_cast<cell_bytes>(reinterpret_cast<signed_cell_bytes>(v) < ' ') |
                           (v == 0x7F) | (v == ',') | (v == '"');
    const cell_bytes in_text = bad & (byte_places < static_cast<unsigned char>(length));
    std::uint64_t halves[2];
    std::memcpy(halves, &in_text, sizeof halves);
    if (halves[0] | halves[1]) return nullptr;
    if (length > 0) {
        const char first = field[0];
        if (first == ' ' || first == '=' || first == '+' || first == '-' || first == '@' ||
            first == '\'' || field[length - 1] == ' ')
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
    if (width <= csv_detail::short_field && readable >= csv_detail::short_field)
        if (char* end = csv_detail::put_plain_short_field(p, field, width)) return end;
    return put_csv_cell(p, shown_field_text(field, width), csv_text::cp437);
}
