#include "exchange/export.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <unordered_map>

#include "common/eight_bytes.h"
#include "exchange/columns.h"
#include "exchange/csv.h"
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

// The most a CSV row of one record can take: every stored byte three
// UTF-8 bytes, doubled if it is a quote, two quotes and a comma a cell,
// and the line end.
constexpr std::size_t longest_csv_row = sizeof(employee_record) * 3 * 2 + 16 * 3 + 2;

// Writes one cell of stored text at p and returns its end: as it is when
// it is plain, else in quotes with its quotes doubled (append_csv_cell's
// rule). Written straight into the output, without a converted copy
// (--export csv of 1,000,000 records: 344 ms with a string for each cell).
char* put_csv_cell(char* p, std::string_view stored) {
    char* const start = p;
    bool plain = stored.empty() || (stored.front() != ' ' && stored.back() != ' ');
    std::size_t i = 0;
    // Eight plain ASCII bytes at a time, copied whole (--export csv of
    // 1,000,000 records: the byte loop was most of the time).
    for (; plain && i + 8 <= stored.size(); i += 8) {
        const std::uint64_t x = load_eight(stored.data() + i);
        if ((x & high_bits) || bytes_equal(x, ',') || bytes_equal(x, '"') ||
            bytes_equal(x, '\r') || bytes_equal(x, '\n'))
            break;
        std::memcpy(p, &x, sizeof x);
        p += sizeof x;
    }
    for (; plain && i < stored.size(); ++i) {
        const auto b = static_cast<unsigned char>(stored[i]);
        if (b >= 0x80) {
            const utf8_form& f = utf8_forms[b - 0x80];
            std::memcpy(p, f.bytes, sizeof f.bytes);  // size bytes of them count
            p += f.size;
        } else if (b == ',' || b == '"' || b == '\r' || b == '\n') {
            plain = false;
        } else {
            *p++ = static_cast<char>(b);
        }
    }
    if (plain) return p;
    p = start;
    *p++ = '"';
    for (char c : stored) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            const utf8_form& f = utf8_forms[b - 0x80];
            std::memcpy(p, f.bytes, sizeof f.bytes);
            p += f.size;
            continue;
        }
        if (c == '"') *p++ = '"';
        *p++ = c;
    }
    *p++ = '"';
    return p;
}

char* put_csv_row(char* p, const employee_record& rec, bool all_fields) {
    for (std::size_t i = 0; i < columns_written(all_fields); ++i) {
        if (i > 0) *p++ = ',';
        p = put_csv_cell(p, column_text(rec, exchange_columns[i]));
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

}  // namespace

void append_csv_entry(std::string& out, const employee_record& rec, bool all_fields) {
    const std::size_t used = out.size();
    out.resize(used + longest_csv_row);
    char* end = put_csv_row(out.data() + used, rec, all_fields);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

void append_vcard(std::string& out, const employee_record& rec, bool all_fields,
                  unsigned long long ordinal) {
    const std::string_view last = field_view(rec.last_name);
    const std::string_view first = field_view(rec.first_name);
    out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";
    append_vcard_line(out, "UID:" + entry_uid(rec, ordinal));
    add_vcard_property(out, "FN:", {trimmed(std::string(first) + " " + std::string(last))});
    // N: family name; given name; additional names; prefixes; suffixes.
    add_vcard_property(out, "N:", {last, first, "", "", ""});

    const std::string_view ext = field_view(rec.phone_ext);
    // An extension is no full telephone number, so it stays free text (the
    // TEL value type RFC 6350 keeps for that).
    if (!ext.empty()) add_vcard_property(out, "TEL;VALUE=text;TYPE=work,voice:", {ext});

    // ORG: organization name; organizational unit. The company's name is
    // not in the directory, the department is its unit.
    const std::string dept = trimmed(field_view(rec.dept_code));
    if (!dept.empty()) add_vcard_property(out, "ORG:", {"", dept});

    if (all_fields) {
        const std::string_view street = field_view(rec.home_address);
        const std::string_view city = field_view(rec.city);
        const std::string_view state = field_view(rec.state);
        const std::string_view zip = field_view(rec.zip_code);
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

bool export_directory(const char* path, const export_options& options,
                      const std::function<bool(std::string_view)>& write, std::string& error) {
    std::string out;
    bool written = true;
    if (options.format == export_format::csv) {
        append_csv_header(out, options.all_fields);
        // The rows are written into a buffer kept at its full size, so that
        // no row has to check for room but one: one record's longest row.
        std::size_t used = out.size();
        out.resize(output_piece + longest_csv_row);
        const bool read = read_record_blocks(
            path,
            [&](const employee_record* records, std::size_t n) {
                for (std::size_t i = 0; i < n && written; ++i) {
                    const employee_record& rec = records[i];
                    if (!has_a_name(rec) || !options.dept.admits(rec)) continue;
                    used = static_cast<std::size_t>(
                        put_csv_row(out.data() + used, rec, options.all_fields) - out.data());
                    if (used >= output_piece) {
                        written = write(std::string_view(out.data(), used));
                        used = 0;
                    }
                }
            },
            error);
        if (!read) return false;
        if (written && used > 0) written = write(std::string_view(out.data(), used));
        if (!written) error.clear();
        return written;
    }

    std::unordered_map<std::string, unsigned long long> seen;  // for the vCard UIDs
    const bool read = read_every_record(
        path,
        [&](const employee_record& rec) {
            if (!written || !has_a_name(rec) || !options.dept.admits(rec)) return;
            append_vcard(out, rec, options.all_fields, seen[directory_key(rec)]++);
            if (out.size() >= output_piece) {
                written = write(out);
                out.clear();
            }
        },
        error);
    if (!read) return false;
    if (written && !out.empty()) written = write(out);
    if (!written) error.clear();
    return written;
}
