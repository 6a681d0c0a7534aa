#include "exchange/csv_cell.h"

#include <array>

#include "text/cp437.h"

namespace {

// The UTF-8 form of each code page 437 byte from 128 up, made once with
// the text layer's conversion, so that a cell is written with one table
// look-up per such byte.
struct utf8_form {
    char bytes[4];
    unsigned char size;
};
std::array<utf8_form, 128> make_utf8_forms() {
    std::array<utf8_form, 128> forms{};
    for (int b = 0; b < 128; ++b) {
        std::string s;
        append_utf8(s, cp437_to_unicode(static_cast<unsigned char>(b + 128)));
        std::memcpy(forms[b].bytes, s.data(), s.size());
        forms[b].size = static_cast<unsigned char>(s.size());
    }
    return forms;
}
const std::array<utf8_form, 128> utf8_forms = make_utf8_forms();

// What decides a byte's part in a cell, as bits.
enum : unsigned char {
    quoted_by = 1,    // a comma, quote, CR or LF: the cell goes in quotes
    converted = 2,    // written as more than itself (a code page 437 letter)
};

struct byte_classes {
    unsigned char of[2][256];  // [csv_text][byte]
};
byte_classes make_byte_classes() {
    byte_classes c{};
    for (int form = 0; form < 2; ++form) {
        for (int b = 0; b < 256; ++b) {
            unsigned char k = 0;
            if (b == ',' || b == '"' || b == '\r' || b == '\n') k |= quoted_by;
            if (form == static_cast<int>(csv_text::cp437) && b >= 0x80) k |= converted;
            c.of[form][b] = k;
        }
    }
    return c;
}
const byte_classes classes = make_byte_classes();

}  // namespace

char* put_csv_cell(char* p, std::string_view text, csv_text form) {
    const unsigned char* const of = classes.of[static_cast<int>(form)];
    unsigned char seen = 0;
    for (const char c : text) seen |= of[static_cast<unsigned char>(c)];
    const bool quoted =
        (seen & quoted_by) || (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted && !(seen & converted)) {
        std::memcpy(p, text.data(), text.size());
        return p + text.size();
    }
    if (quoted) *p++ = '"';
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (of[b] & converted) {
            const utf8_form& f = utf8_forms[b - 0x80];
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

void append_csv_cell(std::string& out, std::string_view text, csv_text form) {
    const std::size_t used = out.size();
    out.resize(used + csv_cell_room(text.size()));
    char* end = put_csv_cell(out.data() + used, text, form);
    out.resize(static_cast<std::size_t>(end - out.data()));
}
