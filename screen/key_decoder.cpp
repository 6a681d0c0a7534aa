// The terminal's input bytes as the kit's keys and clicks (see the header).
#include "screen/key_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <iconv.h>
#include <langinfo.h>

#include "screen/keys.h"
#include "text/cp437.h"

struct wn_input_charset::converter {
    iconv_t cd;
    explicit converter(iconv_t d) : cd(d) {}
    ~converter() { iconv_close(cd); }
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;
};

wn_input_charset::wn_input_charset(const std::string& codeset) {
    std::string name;
    for (char c : codeset) {
        if (c == '-' || c == '_') continue;
        name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    // glibc names plain ASCII ANSI_X3.4-1968; others use the other names.
    if (name.empty() || name == "UTF8" || name == "ANSIX3.41968" || name == "ASCII" || name == "USASCII" ||
        name == "646")
        return;
    const iconv_t cd = iconv_open("UTF-32LE", codeset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    converter_ = std::make_shared<converter>(cd);
}

wn_input_charset wn_input_charset::of_locale() {
    const char* codeset = nl_langinfo(CODESET);
    return wn_input_charset(codeset != nullptr ? codeset : "");
}

namespace {

constexpr unsigned char ESC = 0x1B;
constexpr unsigned char DEL = 0x7F;
constexpr unsigned char BEL = 0x07;
constexpr unsigned char CAN = 0x18;
constexpr unsigned char SUB = 0x1A;

// X10 mouse reports: ESC [ M and three bytes, each 32 more than its value
// (the columns and rows one more again, since they count from 1).
constexpr std::size_t x10_report_length = 6;
constexpr int x10_offset = 32;

// Mouse button bits, the same in both report forms: the low two bits name
// the button (0 the left one; 3 a release in X10 reports), 4, 8 and 16 are
// Shift, Meta and Control, 32 motion, 64 the wheel, 128 the extra buttons.
constexpr int button_mask = 0x03;
constexpr int modifier_bits = 4 | 8 | 16;

wn_decoded key(std::size_t length, int code) {
    wn_decoded d;
    d.status = wn_decode_status::event;
    d.length = length;
    d.event.kind = wn_event::key;
    d.event.code = code;
    return d;
}

wn_decoded ignored(std::size_t length) {
    wn_decoded d;
    d.status = wn_decode_status::ignored;
    d.length = length;
    return d;
}

wn_decoded need_more() { return wn_decoded{}; }

wn_decoded refused(std::size_t length, char32_t ch = 0) {
    wn_decoded d;
    d.status = wn_decode_status::event;
    d.length = length;
    d.event.kind = wn_event::refused;
    d.event.code = static_cast<int>(ch);
    return d;
}

// A character as the key of its code page 437 byte, or refused.
wn_decoded character(std::size_t length, char32_t ch) {
    const int byte = unicode_to_cp437_text(ch);
    return byte >= 0 ? key(length, byte) : refused(length, ch);
}

// A press of the left button at a 0-based cell is a click; anything else a
// report says is ignored.
wn_decoded mouse_report(std::size_t length, int button, bool press, long long col, long long row) {
    if (!press || (button & ~modifier_bits) != 0 || row < 0 || col < 0 || row >= WN_ROWS || col >= WN_COLS)
        return ignored(length);
    wn_decoded d;
    d.status = wn_decode_status::event;
    d.length = length;
    d.event.kind = wn_event::click;
    d.event.row = static_cast<int>(row);
    d.event.col = static_cast<int>(col);
    return d;
}

bool is_parameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool is_final(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// The cursor and function keys both SS3 (ESC O) and CSI (ESC [) sequences
// give by their final byte alone.
int cursor_or_function_key(unsigned char final) {
    switch (final) {
    case 'A': return WN_KEY_UP;
    case 'B': return WN_KEY_DOWN;
    case 'C': return WN_KEY_RIGHT;
    case 'D': return WN_KEY_LEFT;
    case 'H': return WN_KEY_HOME;
    case 'F': return WN_KEY_END;
    case 'P': return WN_KEY_F1;
    case 'Q': return wn_key_function(2);
    case 'R': return wn_key_function(3);
    case 'S': return wn_key_function(4);
    default: return 0;
    }
}

// The keys of SS3 sequences (ESC O and one final byte, no parameters).
int ss3_key(unsigned char final) {
    switch (final) {
    case 'I': return WN_KEY_TAB;
    // The numeric keypad in application mode: each key as its face shows.
    case 'M': return WN_KEY_ENTER;
    case 'k': return '+';
    case 'm': return '-';
    case 'j': return '*';
    case 'o': return '/';
    case 'n': return '.';
    case 'X': return '=';
    case 'l': return ',';
    default: break;
    }
    if (final >= 'p' && final <= 'y') return '0' + (final - 'p');
    return cursor_or_function_key(final);
}

// The keys of VT220-style sequences, ESC [ number ~.
int tilde_key(int number) {
    switch (number) {
    case 1:
    case 7: return WN_KEY_HOME;  // 7 and 8: rxvt
    case 2: return WN_KEY_INSERT;
    case 3: return WN_KEY_DELETE;
    case 4:
    case 8: return WN_KEY_END;
    case 5: return WN_KEY_PAGE_UP;
    case 6: return WN_KEY_PAGE_DOWN;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return wn_key_function(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return wn_key_function(number - 11);
    case 23:
    case 24: return wn_key_function(number - 12);
    default: return 0;
    }
}

// The keys of CSI sequences with no parameter (or the parameter 1, which
// some terminals send for the unmodified key), by final byte.
int csi_key(unsigned char final) { return final == 'Z' ? WN_KEY_SHIFT_TAB : cursor_or_function_key(final); }

// A parameter string of plain digits as its number; -1 when it is empty,
// holds anything else or is too long to be a key's number.
int plain_number(std::string_view params) {
    constexpr std::size_t most_digits = 4;
    if (params.empty() || params.size() > most_digits) return -1;
    int n = 0;
    for (char c : params) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// The numbers of an SGR mouse report's parameters, "<b;x;y".
bool sgr_numbers(std::string_view params, long long out[3]) {
    if (params.empty() || params[0] != '<') return false;
    constexpr long long most = 1'000'000;  // beyond any screen
    int index = 0;
    long long value = 0;
    bool digits = false;
    for (std::size_t i = 1; i <= params.size(); ++i) {
        const char c = i < params.size() ? params[i] : ';';
        if (c == ';') {
            if (!digits || index >= 3) return false;
            out[index++] = value;
            value = 0;
            digits = false;
        } else if (c >= '0' && c <= '9') {
            if (value < most) value = value * 10 + (c - '0');
            digits = true;
        } else {
            return false;
        }
    }
    return index == 3;
}

// ESC [ ...: bytes holds the whole input, starting with ESC [.
wn_decoded decode_csi(std::string_view bytes, bool quiet) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 3) return quiet ? ignored(bytes.size()) : need_more();

    // The Linux console's F1 to F5: ESC [ [ A to E.
    if (at(2) == '[') {
        if (bytes.size() < 4) return quiet ? ignored(bytes.size()) : need_more();
        const unsigned char f = at(3);
        if (f >= 'A' && f <= 'E') return key(4, wn_key_function(f - 'A' + 1));
        return is_final(f) ? ignored(4) : ignored(3);
    }

    // X10 mouse report: three raw bytes after the M.
    if (at(2) == 'M') {
        if (bytes.size() < x10_report_length) return quiet ? ignored(bytes.size()) : need_more();
        const int button = at(3) - x10_offset;
        const bool press = button >= 0 && (button & button_mask) != button_mask;
        return mouse_report(x10_report_length, button, press, at(4) - x10_offset - 1LL, at(5) - x10_offset - 1LL);
    }

    // Parameters, intermediates, a final byte. A byte that belongs to none
    // ends the sequence there: what came before it is dropped, and the byte
    // is read afresh.
    std::size_t i = 2;
    while (i < bytes.size() && is_parameter(at(i))) ++i;
    const std::size_t params_end = i;
    // rxvt ends its shifted editing and function keys with '$' (ESC [ 3 $,
    // ESC [ 24 $): after plain digits it is their final byte, not an
    // intermediate waiting for one, which would take the next key typed.
    constexpr unsigned char rxvt_shift_final = '$';
    const std::string_view digits = bytes.substr(2, params_end - 2);
    if (params_end < bytes.size() && at(params_end) == rxvt_shift_final && !digits.empty() &&
        digits.find_first_not_of("0123456789") == std::string_view::npos)
        return ignored(params_end + 1);
    while (i < bytes.size() && is_intermediate(at(i))) ++i;
    if (i >= bytes.size()) {
        if (quiet || bytes.size() > WN_LONGEST_SEQUENCE) return ignored(bytes.size());
        return need_more();
    }
    if (!is_final(at(i))) return ignored(i);
    const std::size_t length = i + 1;
    const unsigned char final = at(i);
    if (params_end != i) return ignored(length);  // intermediates: nothing the kit uses
    const std::string_view params = bytes.substr(2, params_end - 2);

    long long sgr[3];
    if ((final == 'M' || final == 'm') && sgr_numbers(params, sgr))
        return mouse_report(length, static_cast<int>(sgr[0]), final == 'M', sgr[1] - 1, sgr[2] - 1);
    if (final == '~') {
        const int code = tilde_key(plain_number(params));
        return code != 0 ? key(length, code) : ignored(length);
    }
    if (params.empty() || params == "1") {
        const int code = csi_key(final);
        if (code != 0) return key(length, code);
    }
    return ignored(length);
}

// ESC O ...: bytes holds the whole input, starting with ESC O.
wn_decoded decode_ss3(std::string_view bytes, bool quiet) {
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 2;
    // Old xterms put a modifier before the final byte (ESC O 5 P).
    while (i < bytes.size() && is_parameter(at(i))) ++i;
    if (i >= bytes.size()) {
        if (quiet || bytes.size() > WN_LONGEST_SEQUENCE) return ignored(bytes.size());
        return need_more();
    }
    if (!is_final(at(i))) return ignored(i);
    const int code = i == 2 ? ss3_key(at(i)) : 0;
    return code != 0 ? key(i + 1, code) : ignored(i + 1);
}

// The body of a string reply from `from` on: up to and with its end (BEL,
// ST, CAN or SUB), or up to an ESC that starts no ST, which is read afresh.
wn_decoded decode_string_body(std::string_view bytes, std::size_t from, bool quiet) {
    const std::size_t scanned = std::min(bytes.size(), WN_LONGEST_STRING);
    for (std::size_t i = from; i < scanned; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == BEL || b == CAN || b == SUB) return ignored(i + 1);
        if (b != ESC) continue;
        if (i + 1 == bytes.size()) break;  // an ST may be under way
        if (bytes[i + 1] == '\\') return ignored(i + 2);
        return ignored(i);
    }
    if (bytes.size() >= WN_LONGEST_STRING) {
        wn_decoded d = ignored(WN_LONGEST_STRING);
        d.string_goes_on = true;
        return d;
    }
    return quiet ? ignored(bytes.size()) : need_more();
}

// DCS, OSC, APC, PM and SOS: ESC and the letter that says which.
bool starts_string(unsigned char second) {
    return second == 'P' || second == ']' || second == '_' || second == '^' || second == 'X';
}

wn_decoded decode_escape(std::string_view bytes, bool quiet) {
    if (bytes.size() == 1) return quiet ? key(1, WN_KEY_ESC) : need_more();
    const unsigned char next = static_cast<unsigned char>(bytes[1]);
    if (next == '[') return decode_csi(bytes, quiet);
    if (next == 'O') return decode_ss3(bytes, quiet);
    if (starts_string(next)) return decode_string_body(bytes, 2, quiet);
    // Escape and then another key, typed quickly (or Alt with a key, which
    // terminals send so): Escape, and the key read afresh.
    return key(1, WN_KEY_ESC);
}

// A character in a set iconv reads: the shortest start of the bytes that
// makes one character. A byte that starts none is refused alone.
wn_decoded decode_with_iconv(std::string_view bytes, bool quiet, const wn_input_charset::converter& c) {
    constexpr std::size_t longest_character = 8;  // beyond any set's
    for (std::size_t n = 1; n <= bytes.size() && n <= longest_character; ++n) {
        iconv(c.cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
        char* in = const_cast<char*>(bytes.data());
        std::size_t in_left = n;
        unsigned char out[8];
        char* out_at = reinterpret_cast<char*>(out);
        std::size_t out_left = sizeof out;
        const std::size_t r = iconv(c.cd, &in, &in_left, &out_at, &out_left);
        if (r == static_cast<std::size_t>(-1) && errno == EINVAL) continue;  // cut off
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return refused(1);
        // One character from all n bytes; a shift byte or two characters
        // from them are no letter typed.
        if (in_left != 0 || sizeof out - out_left != 4) return refused(n);
        char32_t ch = 0;
        for (int k = 3; k >= 0; --k) ch = ch << 8 | out[k];
        return character(n, ch);
    }
    if (bytes.size() < longest_character && !quiet) return need_more();
    return refused(bytes.size() < longest_character ? bytes.size() : 1);
}

// A character beyond ASCII in UTF-8, starting at the first byte.
wn_decoded decode_utf8_character(std::string_view bytes, bool quiet) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    // The length the lead byte announces; a lead byte that is none, or a
    // continuation byte where a character should start, is refused alone.
    std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 1;
    if (length == 1) return refused(1);
    // Bytes that have arrived and continue the character; the first that
    // does not ends a malformed one.
    std::size_t have = 1;
    while (have < length && have < bytes.size() && (static_cast<unsigned char>(bytes[have]) & 0xC0) == 0x80) ++have;
    if (have < length) {
        if (have == bytes.size() && !quiet) return need_more();
        return refused(have);
    }
    std::size_t pos = 0;
    char32_t ch = 0;
    if (!decode_utf8(bytes.substr(0, length), pos, ch)) return refused(length);
    return character(length, ch);
}

}  // namespace

wn_decoded wn_decode_key(std::string_view bytes, bool quiet, const wn_input_charset& charset) {
    if (bytes.empty()) return need_more();
    const auto first = static_cast<unsigned char>(bytes[0]);
    switch (first) {
    case ESC: return decode_escape(bytes, quiet);
    case '\r':
    case '\n': return key(1, WN_KEY_ENTER);
    case '\t': return key(1, WN_KEY_TAB);
    case '\b':
    case DEL: return key(1, WN_KEY_BACKSPACE);
    case 0: return ignored(1);
    default: break;
    }
    // Printable characters as themselves, other controls as their codes.
    if (first < 0x80) return key(1, first);
    if (const wn_input_charset::converter* c = charset.iconv_converter()) return decode_with_iconv(bytes, quiet, *c);
    return decode_utf8_character(bytes, quiet);
}

int wn_settle_wait_ms(std::string_view pending) {
    if (pending.empty()) return -1;
    const auto first = static_cast<unsigned char>(pending[0]);
    if (first >= 0x80) return WN_CHARACTER_WAIT_MS;
    return pending.size() == 1 && first == ESC ? WN_ESCAPE_WAIT_MS : WN_SEQUENCE_WAIT_MS;
}

int wn_key_reader::settle_wait_ms(std::string_view pending) const {
    if (in_string_ && !pending.empty()) return WN_SEQUENCE_WAIT_MS;
    return wn_settle_wait_ms(pending);
}

wn_decoded wn_key_reader::next(std::string_view bytes, bool quiet) {
    constexpr std::string_view paste_start = "\x1B[200~";
    constexpr std::string_view paste_end = "\x1B[201~";
    if (in_string_ && !bytes.empty()) {
        wn_decoded rest = decode_string_body(bytes, 0, quiet);
        if (rest.status == wn_decode_status::need_more) return rest;
        in_string_ = rest.string_goes_on;
        // An ESC that starts no ST ends the string before it.
        if (rest.length > 0) return rest;
    }
    wn_decoded d = wn_decode_key(bytes, quiet, charset_);
    if (d.status == wn_decode_status::need_more) return d;
    if (bytes[0] != ESC) {
        d.event.pasted = in_paste_ && d.status == wn_decode_status::event && d.event.kind == wn_event::key;
        return d;
    }
    in_string_ = d.string_goes_on;
    const std::string_view taken = bytes.substr(0, d.length);
    if (taken.size() >= 2 && starts_string(static_cast<unsigned char>(taken[1]))) {
        // Taken whole in a paste too: it holds no escape byte but its ST.
        return d;
    }
    if (taken == paste_start) {
        in_paste_ = true;
    } else if (taken == paste_end) {
        in_paste_ = false;
    } else if (in_paste_) {
        const bool escape_key_alone = quiet && bytes.size() == 1;
        if (escape_key_alone) {
            in_paste_ = false;
        } else {
            // Dropped up to the next escape byte at most: a pasted ESC [ M
            // reads three bytes on as a mouse report, which may be the
            // start of the paste's end marker, and that must be read anew.
            const std::size_t next_escape = taken.find(static_cast<char>(ESC), 1);
            if (next_escape != std::string_view::npos) d.length = next_escape;
            d.status = wn_decode_status::ignored;
            d.event = wn_event{};
        }
    }
    return d;
}
