// UTF-8 text counted in screen columns, one a character, as the captured
// screens of a terminal and the pictures of the test backend's frames hold
// it (every character the programs show takes one column).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/cp437.h"

// One character at pos, pos moved past it; a byte that begins no character
// stands for itself, so that a damaged line still counts.
inline char32_t take_utf8(std::string_view s, std::size_t& pos) {
    char32_t ch;
    if (decode_utf8(s, pos, ch)) return ch;
    return static_cast<unsigned char>(s[pos++]);
}

inline std::u32string utf8_to_u32(std::string_view s) {
    std::u32string out;
    for (std::size_t pos = 0; pos < s.size();) out += take_utf8(s, pos);
    return out;
}

// How many columns the text takes.
inline std::size_t utf8_columns(std::string_view s) { return utf8_to_u32(s).size(); }

// The n columns of the text from column col, as UTF-8.
inline std::string utf8_cut(std::string_view s, std::size_t col, std::size_t n) {
    std::size_t pos = 0;
    for (std::size_t c = 0; c < col && pos < s.size(); ++c) take_utf8(s, pos);
    const std::size_t from = pos;
    for (std::size_t c = 0; c < n && pos < s.size(); ++c) take_utf8(s, pos);
    return std::string(s.substr(from, pos - from));
}

// The first n columns of the text.
inline std::string utf8_prefix(std::string_view s, std::size_t n) { return utf8_cut(s, 0, n); }

// The column where text first stands in the line, or -1.
inline int column_of(std::string_view line, std::string_view text) {
    const std::size_t at = line.find(text);
    return at == std::string_view::npos ? -1 : static_cast<int>(utf8_columns(line.substr(0, at)));
}
