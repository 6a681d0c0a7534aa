#include "exchange/vcard.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#include "common/eight_bytes.h"
#include "exchange/csv_cell.h"
#include "exchange/short_field.h"
#include "text/cp437.h"

namespace {

// RFC 6350 3.2: a line is at most 75 octets without its CR LF; the rest
// goes on continuation lines that start with one blank.
constexpr std::size_t vcard_line_octets = 75;

// How each stored byte goes into a value (RFC 6350 3.4): itself; a
// backslash before a backslash, comma or semicolon; an LF as \n; a CR not
// at all; any other control byte (3.3 allows none) and the bytes from 128
// up as the UTF-8 form of what the screen shows for them.
struct value_form {
    char bytes[4];
    unsigned char size;
};
struct value_forms {
    value_form of[256];
};
value_forms make_value_forms() {
    value_forms f{};
    for (int b = 0; b < 256; ++b) {
        std::string s;
        if (b == '\\' || b == ',' || b == ';') {
            s = {'\\', static_cast<char>(b)};
        } else if (b == '\n') {
            s = "\\n";
        } else if (b == '\r') {
            s = "";
        } else if (b < 0x20 || b >= 0x7F) {
            append_utf8(s, cp437_to_unicode(static_cast<unsigned char>(b)));
        } else {
            s = std::string(1, static_cast<char>(b));
        }
        std::memcpy(f.of[b].bytes, s.data(), s.size());
        f.of[b].size = static_cast<unsigned char>(s.size());
    }
    return f;
}
const value_forms forms = make_value_forms();

char* put_text(char* p, std::string_view stored) {
    for (const char c : stored) {
        const value_form& f = forms.of[static_cast<unsigned char>(c)];
        std::memcpy(p, f.bytes, sizeof f.bytes);  // size bytes of them count
        p += f.size;
    }
    return p;
}

// The same for a text of a directory field, with 16 bytes of the record
// from its start: a text of printable ASCII that needs no escape, the
// common case, is looked at and stored sixteen bytes at once (the bytes
// stored past its end are written over by what follows).
char* put_short_text(char* p, std::string_view stored) {
    if (stored.size() <= short_field::bytes) {
        const short_field::vector v = short_field::load(stored.data());
        const short_field::vector escaped = short_field::not_printable_ascii(v) | (v == '\\') | (v == ',') | (v == ';');
        if (!short_field::any(escaped & short_field::first_bytes(stored.size()))) {
            std::memcpy(p, &v, sizeof v);
            return p + stored.size();
        }
    }
    return put_text(p, stored);
}

char* put_literal(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

// Ends the content line that starts at line and has been written up to p:
// folded where it is longer than a line may be, a break falling only
// between whole UTF-8 characters, and CR LF. Returns its end.
char* end_line(char* line, char* p) {
    const auto size = static_cast<std::size_t>(p - line);
    if (size > vcard_line_octets) {
        char copy[longest_vcard];
        std::memcpy(copy, line, size);
        const std::string_view text(copy, size);
        p = line;
        std::size_t pos = 0;
        std::size_t room = vcard_line_octets;
        while (size - pos > room) {
            std::size_t cut = pos + room;
            while (cut > pos && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            p = put_literal(p, text.substr(pos, cut - pos));
            p = put_literal(p, "\r\n ");
            pos = cut;
            room = vcard_line_octets - 1;  // the leading blank counts
        }
        p = put_literal(p, text.substr(pos));
    }
    return put_literal(p, "\r\n");
}

std::string_view without_leading_blanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::string_view without_blanks_around(std::string_view s) {
    s = without_leading_blanks(s);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A field's text as a person sees it (shown_field_text).
template <std::size_t N>
std::string_view shown(const char (&field)[N]) {
    return shown_field_text(field, N);
}

// A directory field's text with zero bytes behind, as one vector. Every
// directory field has 16 bytes of the record from its start.
template <std::size_t N>
short_field::vector masked(const char (&field)[N]) {
    static_assert(N <= short_field::bytes);
    const short_field::vector v = short_field::load(field);
    return v & short_field::first_bytes(short_field::text_length(v, field, N));
}

// The key's six words, made from the fields' vectors in registers: the
// last and first names' halves, the extension's first eight bytes, and its
// last two with the department's six.
struct key_words {
    std::uint64_t w[6];
};
key_words words_of(const employee_record& rec) {
    key_words k;
    const short_field::vector last = masked(rec.last_name), first = masked(rec.first_name), ext = masked(rec.phone_ext),
                              dept = masked(rec.dept_code);
    std::uint64_t e[2], d[2];
    std::memcpy(&k.w[0], &last, 16);
    std::memcpy(&k.w[2], &first, 16);
    std::memcpy(e, &ext, 16);
    std::memcpy(d, &dept, 16);
    k.w[4] = e[0];
    if constexpr (std::endian::native == std::endian::little) {
        k.w[5] = (e[1] & 0xFFFF) | (d[0] << 16);
    } else {
        char tail[8];
        std::memcpy(tail, reinterpret_cast<const char*>(e) + 8, 2);
        std::memcpy(tail + 2, d, 6);
        std::memcpy(&k.w[5], tail, 8);
    }
    return k;
}

std::uint64_t hash_words(const std::uint64_t (&w)[6]) {
    // The six words multiplied each by its own odd number, independently of
    // one another, so that the multiplications run side by side.
    std::uint64_t h = (w[0] * 0x9E3779B97F4A7C15ull) ^ std::rotl(w[1] * 0xC2B2AE3D27D4EB4Full, 21) ^
                      (w[2] * 0x165667B19E3779F9ull) ^ std::rotl(w[3] * 0xD6E8FEB86659FD93ull, 43) ^
                      (w[4] * 0xFF51AFD7ED558CCDull) ^ std::rotl(w[5] * 0xC4CEB9FE1A85EC53ull, 13);
    // Half of MurmurHash3's finalizer: the low bits moved into the high
    // ones that choose a bucket, and back.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 33);
}

constexpr std::size_t key_widths[] = {sizeof(employee_record::last_name), sizeof(employee_record::first_name),
                                      sizeof(employee_record::phone_ext), sizeof(employee_record::dept_code)};

// FNV-1a's prime, its own offset basis and a second start value: two
// hashes of the same bytes make the UUID's 128 bits.
constexpr std::uint64_t fnv_prime = 0x100000001B3ull;
constexpr std::uint64_t fnv_offset = 0xCBF29CE484222325ull;
constexpr std::uint64_t second_offset = 0x84222325CBF29CE4ull;

constexpr char hex_digits[] = "0123456789abcdef";

char* put_hex(char* p, std::uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = hex_digits[value & 0xF];
        value >>= 4;
    }
    return p + digits;
}

}  // namespace

static_assert(sizeof(directory_key::bytes) == key_widths[0] + key_widths[1] + key_widths[2] + key_widths[3]);

directory_key key_of(const employee_record& rec) {
    const key_words k = words_of(rec);
    directory_key key;
    std::memcpy(key.bytes.data(), k.w, sizeof key.bytes);
    return key;
}

std::uint64_t key_hash(const employee_record& rec) { return hash_words(words_of(rec).w); }

std::uint64_t key_hash(const directory_key& key) {
    std::uint64_t w[6];
    std::memcpy(w, key.bytes.data(), sizeof w);
    return hash_words(w);
}

namespace {

// The UUID from the four fields' texts: the hashed bytes are each text with
// a NUL behind it, then the ordinal in decimal; the two hashes run side by
// side.
void put_uuid_of(char* p, const std::string_view (&texts)[4], unsigned long long ordinal) {
    std::uint64_t hi = fnv_offset, lo = second_offset;
    const auto add = [&](unsigned char b) {
        hi = (hi ^ b) * fnv_prime;
        lo = (lo ^ b) * fnv_prime;
    };
    for (const std::string_view text : texts) {
        for (const char c : text) add(static_cast<unsigned char>(c));
        add(0);
    }
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + ordinal % 10);
        ordinal /= 10;
    } while (ordinal > 0);
    while (n > 0) add(static_cast<unsigned char>(digits[--n]));
    // Version 8 in bits 48 to 51, the RFC 9562 variant (binary 10) in the
    // top bits of the low half.
    hi = (hi & ~0xF000ull) | 0x8000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    p = put_hex(p, hi >> 32, 8);
    *p++ = '-';
    p = put_hex(p, hi >> 16, 4);
    *p++ = '-';
    p = put_hex(p, hi, 4);
    *p++ = '-';
    p = put_hex(p, lo >> 48, 4);
    *p++ = '-';
    put_hex(p, lo, 12);
}

}  // namespace

void put_uuid(char* p, const employee_record& rec, unsigned long long ordinal) {
    const std::string_view texts[4] = {
        {rec.last_name, text_length(rec.last_name, key_widths[0])},
        {rec.first_name, text_length(rec.first_name, key_widths[1])},
        {rec.phone_ext, text_length(rec.phone_ext, key_widths[2])},
        {rec.dept_code, text_length(rec.dept_code, key_widths[3])},
    };
    put_uuid_of(p, texts, ordinal);
}

void put_uuid(char* p, const directory_key& key, unsigned long long ordinal) {
    std::string_view texts[4];
    const char* k = key.bytes.data();
    for (int i = 0; i < 4; ++i) {
        texts[i] = {k, text_length(k, key_widths[i])};
        k += key_widths[i];
    }
    put_uuid_of(p, texts, ordinal);
}

char* put_vcard(char* p, const employee_record& rec, bool all_fields, unsigned long long ordinal) {
    p = put_literal(p, "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:");
    put_uuid(p, rec, ordinal);
    p = put_literal(p + uuid_length, "\r\n");

    const std::string_view last = shown(rec.last_name);
    const std::string_view first = shown(rec.first_name);
    // FN: the names with a blank between, without blanks around them
    // (neither has blanks at its end).
    char* line = p;
    p = put_literal(p, "FN:");
    const std::string_view given = without_leading_blanks(first);
    if (given.empty()) {
        p = put_short_text(p, without_leading_blanks(last));
    } else {
        p = put_short_text(p, given);
        if (!last.empty()) {
            *p++ = ' ';
            p = put_short_text(p, last);
        }
    }
    p = end_line(line, p);
    // N: family name; given name; additional names; prefixes; suffixes.
    line = p;
    p = put_literal(p, "N:");
    p = put_short_text(p, last);
    *p++ = ';';
    p = put_short_text(p, first);
    p = end_line(line, put_literal(p, ";;;"));

    // An extension is no full telephone number, so it stays free text (the
    // TEL value type RFC 6350 keeps for that).
    const std::string_view ext = shown(rec.phone_ext);
    if (!ext.empty()) {
        line = p;
        p = put_literal(p, "TEL;VALUE=text;TYPE=work,voice:");
        p = end_line(line, put_short_text(p, ext));
    }
    // ORG: organization name; organizational unit. The company's name is
    // not in the directory, the department is its unit.
    const std::string_view dept = without_blanks_around(shown(rec.dept_code));
    if (!dept.empty()) {
        line = p;
        p = put_literal(p, "ORG:;");
        p = end_line(line, put_short_text(p, dept));
    }

    if (all_fields) {
        // Blanks around an address's parts are no part of it: an address
        // of blanks alone is none.
        const std::string_view street = without_blanks_around(shown(rec.home_address));
        const std::string_view city = without_blanks_around(shown(rec.city));
        const std::string_view state = without_blanks_around(shown(rec.state));
        const std::string_view zip = without_blanks_around(shown(rec.zip_code));
        // ADR: post office box; extended address; street; locality;
        // region; postal code; country.
        if (!street.empty() || !city.empty() || !state.empty() || !zip.empty()) {
            line = p;
            p = put_literal(p, "ADR;TYPE=home:;;");
            p = put_text(p, street);
            *p++ = ';';
            p = put_text(p, city);
            *p++ = ';';
            p = put_text(p, state);
            *p++ = ';';
            p = put_text(p, zip);
            p = end_line(line, put_literal(p, ";"));
        }
        const std::string_view home_phone = without_blanks_around(shown(rec.home_phone));
        if (home_phone.find_first_of("0123456789") != std::string_view::npos) {
            line = p;
            p = put_literal(p, "TEL;VALUE=text;TYPE=home,voice:");
            p = end_line(line, put_text(p, home_phone));
        }
    }
    return put_literal(p, "END:VCARD\r\n");
}
