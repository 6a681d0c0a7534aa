#include "exchange/export.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <unordered_map>

#include "common/eight_bytes.h"
#include "exchange/columns.h"
#include "exchange/csv_cell.h"
#include "text/cp437.h"

namespace {

// Output is handed on in pieces of about this size: large enough that
// writing costs few system calls, small enough to stay in the cache.
constexpr std::size_t output_piece = 256 * 1024;

// RFC 6350 3.2: a line is at most 75 octets without its CR LF; the rest
// goes on continuation lines that start with one blank.
constexpr std::size_t vcard_line_octets = 75;

std::size_t columns_written(bool all_fields) {
    return all_fields ? exchange_column_count : directory_column_count;
}

// RFC 6350 3.4: backslash, comma and semicolon escaped with a backslash, a
// line break written as \n; any other control byte as its screen glyph.
void append_vcard_text(std::string& out, std::string_view stored) {
    std::string utf8;
    append_cp437_as_utf8(utf8, stored);
    for (char c : utf8) {
        if (c == '\\' || c == ',' || c == ';') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            continue;
        } else if (is_control_byte(static_cast<unsigned char>(c))) {
            append_utf8(out, cp437_to_unicode(static_cast<unsigned char>(c)));  // RFC 6350 3.3: no controls
        } else {
            out += c;
        }
    }
}

// Appends a content line, folded: a break falls only between whole UTF-8
// characters, so that no character is cut in two.
void append_vcard_line(std::string& out, const std::string& line) {
    std::size_t pos = 0;
    std::size_t room = vcard_line_octets;
    while (line.size() - pos > room) {
        std::size_t cut = pos + room;
        while (cut > pos && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line, pos, cut - pos);
        out += "\r\n ";
        pos = cut;
        room = vcard_line_octets - 1;  // the leading blank counts
    }
    out.append(line, pos, std::string::npos);
    out += "\r\n";
}

// A content line: the name with its parameters and colon, then the
// components of the value, escaped, separated by semicolons.
void add_vcard_property(std::string& out, const char* name,
                        std::initializer_list<std::string_view> components) {
    std::string line = name;
    bool first = true;
    for (std::string_view c : components) {
        if (!first) line += ';';
        first = false;
        append_vcard_text(line, c);
    }
    append_vcard_line(out, line);
}

// A field's text as a person sees it (shown_field_text).
template <std::size_t N>
std::string_view shown(const char (&field)[N]) {
    return shown_field_text(field, N);
}

std::string trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// FNV-1a over the bytes, from a given start value.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash) {
    constexpr std::uint64_t fnv_prime = 0x100000001B3ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= fnv_prime;
    }
    return hash;
}

// The four directory fields, each with its NUL, as one text.
std::string directory_key(const employee_record& rec) {
    std::string key;
    for (std::string_view f : {field_view(rec.last_name), field_view(rec.first_name),
                               field_view(rec.phone_ext), field_view(rec.dept_code)}) {
        key += f;
        key += '\0';
    }
    return key;
}

}  // namespace

std::string entry_uid(const employee_record& rec, unsigned long long ordinal) {
    // Two 64-bit hashes from different start values (FNV-1a's own offset
    // basis and another) make the UUID's 128 bits.
    constexpr std::uint64_t fnv_offset = 0xCBF29CE484222325ull;
    constexpr std::uint64_t second_offset = 0x84222325CBF29CE4ull;
    const std::string key = directory_key(rec) + std::to_string(ordinal);
    std::uint64_t hi = fnv1a(key, fnv_offset);
    std::uint64_t lo = fnv1a(key, second_offset);
    // Version 8 in bits 48 to 51, the RFC 9562 variant (binary 10) in the
    // top bits of the low half.
    hi = (hi & ~0xF000ull) | 0x8000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char text[37];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%04llx-%04llx-%012llx",
                  static_cast<unsigned long long>(hi >> 32),
                  static_cast<unsigned long long>((hi >> 16) & 0xFFFF),
                  static_cast<unsigned long long>(hi & 0xFFFF),
                  static_cast<unsigned long long>(lo >> 48),
                  static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
    return std::string("urn:uuid:") + text;
}

void append_csv_header(std::string& out, bool all_fields) {
    for (std::size_t i = 0; i < columns_written(all_fields); ++i) {
        if (i > 0) out += ',';
        append_csv_cell(out, exchange_columns[i].header);
    }
    out += csv_line_end;
}

namespace {

// The most a CSV row of one record can take: every stored byte three
// UTF-8 bytes, the quotes, apostrophe and comma of each of its 16 cells,
// the line end.
constexpr std::size_t longest_csv_row = 3 * sizeof(employee_record) + 16 * 4 + 2;

// A text field's cell; the record's bytes from the field on may be read.
template <std::size_t N>
char* put_field_cell(char* p, const employee_record& rec, const char (&field)[N]) {
    const auto offset = static_cast<std::size_t>(field - reinterpret_cast<const char*>(&rec));
    return put_csv_field(p, field, N, sizeof rec - offset);
}

// The directory's five columns, their places known here rather than looked
// up in the table (exchange_columns' first five, in its order).
char* put_directory_cells(char* p, const employee_record& rec) {
    p = put_field_cell(p, rec, rec.last_name);
    *p++ = ',';
    p = put_field_cell(p, rec, rec.first_name);
    *p++ = ',';
    p = put_field_cell(p, rec, rec.phone_ext);
    *p++ = ',';
    p = put_field_cell(p, rec, rec.dept_code);
    *p++ = ',';
    const bool highlighted = rec.highlight_flag == '*';
    std::memcpy(p, highlighted ? "yes" : "no", 3);  // "no" with its NUL, written over
    return p + (highlighted ? 3 : 2);
}

// Whether a patterned field's text holds nothing but blanks and the
// pattern's own signs: the empty pattern the entry form leaves
// ("  /  /  "), which a person sees as nothing entered.
bool empty_pattern(std::string_view text, const char* pattern) {
    const std::string_view signs(pattern);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ' && (i >= signs.size() || signs[i] == '#' || text[i] != signs[i])) return false;
    return true;
}

// A cell of the employment and personal fields. A patterned field that is
// not empty is written whole, its blanks included: they are the places of
// the pattern left open.
char* put_column_cell(char* p, const employee_record& rec, const column& c) {
    const char* field = reinterpret_cast<const char*>(&rec) + c.offset;
    switch (c.kind) {
    case column_kind::highlighted:
        return put_csv_cell(p, column_text(rec, c), csv_text::utf8);
    case column_kind::pattern: {
        const std::string_view text(field, text_length(field, c.width));
        return empty_pattern(text, c.pattern) ? p : put_csv_cell(p, text, csv_text::cp437);
    }
    case column_kind::text:
    case column_kind::name:
    case column_kind::upper:
        break;
    }
    return put_csv_field(p, field, c.width, sizeof rec - c.offset);
}

char* put_csv_row(char* p, const employee_record& rec, bool all_fields) {
    p = put_directory_cells(p, rec);
    if (all_fields) {
        for (std::size_t i = directory_column_count; i < exchange_column_count; ++i) {
            *p++ = ',';
            p = put_column_cell(p, rec, exchange_columns[i]);
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

// The CSV rows of the records of each unit (directory_file.h), each slot's
// in a buffer of its own, written in file order. Speed: rows made on
// several threads at once (--export csv of 1,000,000 records, best of 11
// in turns: 61 ms on one thread, 13 to 15 ms on eight).
class csv_units final : public record_units {
public:
    csv_units(const export_options& options, const std::function<bool(std::string_view)>& write)
        : options_(options), write_(write) {
        append_csv_header(header_, options.all_fields);
    }

    void begin(std::size_t slot) override { slots_[slot].used = 0; }

    void take(std::size_t slot, const employee_record* records, std::size_t n) override {
        rows& r = slots_[slot];
        for (std::size_t from = 0; from < n; from += rows_per_check) {
            const std::size_t to = std::min(n, from + rows_per_check);
            r.make_room(rows_per_check * longest_csv_row + csv_cell_overrun);
            char* p = r.text.get() + r.used;
            for (std::size_t i = from; i < to; ++i) {
                const employee_record& rec = records[i];
                if (!has_a_name(rec) || !options_.dept.admits(rec)) continue;
                p = put_csv_row(p, rec, options_.all_fields);
            }
            r.used = static_cast<std::size_t>(p - r.text.get());
        }
    }

    bool deliver(std::size_t slot) override {
        // The header goes with the first rows, once the file is read.
        if (!header_.empty()) {
            if (!write_(header_)) return false;
            header_.clear();
        }
        const rows& r = slots_[slot];
        return r.used == 0 || write_(std::string_view(r.text.get(), r.used));
    }

private:
    // Rows written between two checks for room: room for this many of the
    // longest rows is made first, so that no row checks for it.
    static constexpr std::size_t rows_per_check = 64;

    // A unit's rows. The buffer keeps its size from unit to unit and grows
    // uncleared: a std::string's resize would clear every new byte.
    struct rows {
        std::unique_ptr<char[]> text;
        std::size_t size = 0;
        std::size_t used = 0;
        void make_room(std::size_t more) {
            if (used + more <= size) return;
            const std::size_t grown = std::max(2 * size, used + more);
            std::unique_ptr<char[]> bigger = std::make_unique_for_overwrite<char[]>(grown);
            if (used > 0) std::memcpy(bigger.get(), text.get(), used);
            text = std::move(bigger);
            size = grown;
        }
    };
    const export_options& options_;
    const std::function<bool(std::string_view)>& write_;
    std::string header_;  // until it is written
    rows slots_[unit_slots];
};

}  // namespace

void append_csv_entry(std::string& out, const employee_record& rec, bool all_fields) {
    const std::size_t used = out.size();
    out.resize(used + longest_csv_row + csv_cell_overrun);
    char* end = put_csv_row(out.data() + used, rec, all_fields);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void append_vcard(std::string& out, const employee_record& rec, bool all_fields,
                  unsigned long long ordinal) {
    const std::string_view last = shown(rec.last_name);
    const std::string_view first = shown(rec.first_name);
    out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    append_vcard_line(out, "UID:" + entry_uid(rec, ordinal));
    add_vcard_property(out, "FN:", {trimmed(std::string(first) + " " + std::string(last))});
    // N: family name; given name; additional names; prefixes; suffixes.
    add_vcard_property(out, "N:", {last, first, "", "", ""});

    const std::string_view ext = shown(rec.phone_ext);
    // An extension is no full telephone number, so it stays free text (the
    // TEL value type RFC 6350 keeps for that).
    if (!ext.empty()) add_vcard_property(out, "TEL;VALUE=text;TYPE=work,voice:", {ext});

    // ORG: organization name; organizational unit. The company's name is
    // not in the directory, the department is its unit.
    const std::string dept = trimmed(field_view(rec.dept_code));
    if (!dept.empty()) add_vcard_property(out, "ORG:", {"", dept});

    if (all_fields) {
        // Blanks around an address's parts are no part of it: an address
        // of blanks alone is none.
        const std::string street = trimmed(shown(rec.home_address));
        const std::string city = trimmed(shown(rec.city));
        const std::string state = trimmed(shown(rec.state));
        const std::string zip = trimmed(shown(rec.zip_code));
        // ADR: post office box; extended address; street; locality;
        // region; postal code; country.
        if (!street.empty() || !city.empty() || !state.empty() || !zip.empty())
            add_vcard_property(out, "ADR;TYPE=home:", {"", "", street, city, state, zip, ""});
        const std::string home_phone = trimmed(field_view(rec.home_phone));
        if (home_phone.find_first_of("0123456789") != std::string::npos)
            add_vcard_property(out, "TEL;VALUE=text;TYPE=home,voice:", {home_phone});
    }
    out += "END:VCARD\r\n";
}

failure export_directory(const char* path, const export_options& options,
                         const std::function<bool(std::string_view)>& write) {
    std::string out;
    bool written = true;
    if (options.format == export_format::csv) {
        const std::function<bool(std::string_view)> watched = [&](std::string_view text) {
            return written = write(text);
        };
        csv_units units(options, watched);
        if (failure read = read_record_units(path, units)) return read;
        return written ? failure{} : export_output_failed();
    }

    std::unordered_map<std::string, unsigned long long> seen;  // for the vCard UIDs
    const failure read = read_every_record(path, [&](const employee_record& rec) {
        if (!written || !has_a_name(rec) || !options.dept.admits(rec)) return;
        append_vcard(out, rec, options.all_fields, seen[directory_key(rec)]++);
        if (out.size() >= output_piece) {
            written = write(out);
            out.clear();
        }
    });
    if (read) return read;
    if (written && !out.empty()) written = write(out);
    return written ? failure{} : export_output_failed();
}
