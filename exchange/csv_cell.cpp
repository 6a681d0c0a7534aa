#include "exchange/csv_cell.h"

#include <array>

#include "text/cp437.h"

namespace {

// Whether a stored byte is written as more than itself: a code page 437
// letter or sign (128 up) or a control byte's glyph.
constexpr bool shown_as_glyph(unsigned char b) { return b < 0x20 || b >= 0x7F; }

// The UTF-8 form of each stored byte the screen shows as more than itself,
// made once with the text layer's conversion, so that a cell is written
// with one table look-up per such byte.
struct utf8_form {
    char bytes[4];
    unsigned char size;
};
std::array<utf8_form, 256> make_utf8_forms() {
    std::array<utf8_form, 256> forms{};
    for (int b = 0; b < 256; ++b) {
        std::string s;
        append_utf8(s, cp437_to_unicode(static_cast<unsigned char>(b)));
        std::memcpy(forms[b].bytes, s.data(), s.size());
        forms[b].size = static_cast<unsigned char>(s.size());
    }
    return forms;
}
const std::array<utf8_form, 256> utf8_forms = make_utf8_forms();

// Whether a byte of the text is written as its UTF-8 form from the table.
bool converted(unsigned char b, csv_text form) { return form == csv_text::cp437 && shown_as_glyph(b); }

bool starts_a_formula(char c) { return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r'; }

// Whether the text starts, after any apostrophes, with what starts a
// formula.
bool guarded(std::string_view text, csv_text form) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == '\'') ++i;
    if (i == text.size()) return false;
    const auto b = static_cast<unsigned char>(text[i]);
    return !converted(b, form) && starts_a_formula(text[i]);
}

}  // namespace

char* put_csv_cell(char* p, std::string_view text, csv_text form) {
    bool quoted = false, any_converted = false;
    for (const char c : text) {
        const bool as_table = converted(static_cast<unsigned char>(c), form);
        any_converted |= as_table;
        quoted |= !as_table && (c == ',' || c == '"' || c == '\r' || c == '\n');
    }
    const bool apostrophe = guarded(text, form);
    quoted |= apostrophe || (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted && !any_converted) {
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }
    if (quoted) *p++ = '"';
    if (apostrophe) *p++ = '\'';
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (converted(b, form)) {
            const utf8_form& f = utf8_forms[b];
            std::memcpy(p, f.bytes, sizeof f.bytes);  // size bytes of them count
            p += f.size;
            continue;
        }
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    if (quoted) *p++ = '"';
    return p;
}

std::string_view csv_unguarded(std::string_view cell) {
    return cell.starts_with('\'') && guarded(cell, csv_text::utf8) ? cell.substr(1) : cell;
}

void append_csv_cell(std::string& out, std::string_view text, csv_text form) {
    const std::size_t used = out.size();
    out.resize(used + csv_cell_room(text.size()));
    char* end = put_csv_cell(out.data() + used, text, form);
    out.resize(static_cast<std::size_t>(end - out.data()));
}
