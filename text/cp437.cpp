// Code page 437, the character set of the stored text and of the text
// screen, and its conversion to and from Unicode and UTF-8.
#include "text/cp437.h"

#include <unictype.h>
#include <uninorm.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>

// Maps bytes to characters through this one table, whose index is the byte value; the reverse
// lookup is built from it, so the two directions cannot drift apart. Going out,
// append_cp437_as_utf8 looks up bytes from 0x80 and hands the characters to append_utf8. Coming
// in, utf8_to_cp437 decodes one character, lets take_combining_mark fold a following mark into it,
// then asks the reverse lookup for the byte. The reverse lookup relies on bytes 1 to 255 having no
// character in common.
const char32_t cp437_table[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20-27
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28-2F
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30-37
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38-3F
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40-47
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48-4F
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50-57
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58-5F
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60-67
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68-6F
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70-77
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78-7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

namespace {

// The table's inverse, sorted by Unicode character. Byte 0 is left out so
// that a blank maps back to 0x20.
struct reverse_table {
    // Holds bytes 1 to 255, so byte b is filled in at index b - 1 until the sort moves it.
    std::array<std::pair<char32_t, unsigned char>, 255> entries{};
    reverse_table() {
        for (int byte = 1; byte < 256; ++byte)
            entries[byte - 1] = {cp437_table[byte], static_cast<unsigned char>(byte)};
        // Pairs compare by character first, which is the order the binary search in
        // unicode_to_cp437 needs.
        std::sort(entries.begin(), entries.end());
    }
};

}  // namespace

int unicode_to_cp437(char32_t ch) {
    static const reverse_table reverse;
    auto it =
        std::lower_bound(reverse.entries.begin(), reverse.entries.end(), std::pair<char32_t, unsigned char>{ch, 0});
    if (it == reverse.entries.end() || it->first != ch) return -1;
    return it->second;
}

int unicode_to_cp437_text(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return static_cast<int>(ch);
    const int byte = unicode_to_cp437(ch);
    // The bound drops -1 and the control glyphs together: U+263A gives byte 1 and U+2302 gives
    // 0x7F, both refused, while U+00E9 gives 0x82 and is kept.
    return byte >= 0x80 ? byte : -1;
}

// The character is not checked: a surrogate or a value above 0x10FFFF would be written as bytes
// that decode_utf8 refuses.
void append_utf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        // U+00E9 shows the split: the top bits give 0xC0 | 3 = 0xC3, the low six give 0x80 | 0x29
        // = 0xA9.
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// The caller must keep pos below in.size(), because the lead byte is read before any length check.
// ch, like pos, is written only on success.
bool decode_utf8(std::string_view in, std::size_t& pos, char32_t& ch) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(in[i]); };
    const unsigned char lead = byte(pos);
    std::size_t length;
    char32_t value;
    char32_t least;  // the smallest value the length may carry
    if (lead < 0x80) {
        ch = lead;
        ++pos;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // Leads 0xC0 and 0xC1 are left out since they could only start overlong forms; 0x80 to
        // 0xBF are continuation bytes and fall through to the refusal.
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        return false;
    }
    // Must come before the loop, which reads up to pos + length - 1 without a check of its own.
    if (in.size() - pos < length) return false;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return false;
        value = (value << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 AF carries 0x2F, below 0x800, F4 90 80 80
    // carries 0x110000, and ED A0 80 carries the surrogate 0xD800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    ch = value;
    pos += length;
    return true;
}

// text must not view out's own storage, as appending may move it.
void append_cp437_as_utf8(std::string& out, std::string_view text) {
    // Runs of ASCII (control bytes included, which stay themselves) are
    // appended whole; only the bytes 128 to 255 are converted one by one.
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) continue;
        // Flushes the ASCII run before the converted byte to keep the order: in "Jos\x82 M" the
        // byte at 3 first appends "Jos", then é, and the next run starts at 4.
        out.append(text.data() + start, i - start);
        append_utf8(out, cp437_table[byte]);
        start = i + 1;
    }
    // The run after the last converted byte, or the whole text when there was none.
    out.append(text.data() + start, text.size() - start);
}

std::string cp437_to_utf8(std::string_view text) {
    std::string out;
    // A lower bound only: each byte from 0x80 grows to two or three.
    out.reserve(text.size());
    append_cp437_as_utf8(out, text);
    return out;
}

namespace {

// Whether the character is a combining mark (general category M), which
// composes with the character before it.
bool is_mark(char32_t ch) { return ch >= 0x300 && uc_is_general_category(ch, UC_CATEGORY_M); }

// The one character the UTF-8 text is in Normalization Form C, or 0 when it
// is none or more than one.
char32_t one_composed(std::string_view utf8) {
    // The result of a character and its marks is short: a buffer on the
    // stack saves the library's allocation.
    std::uint8_t buffer[32];
    std::size_t length = sizeof buffer;
    std::uint8_t* nfc =
        u8_normalize(UNINORM_NFC, reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), buffer, &length);
    if (!nfc) return 0;
    char32_t ch = 0;
    std::size_t pos = 0;
    const std::string_view result(reinterpret_cast<const char*>(nfc), length);
    const bool one = decode_utf8(result, pos, ch) && pos == result.size();
    if (nfc != buffer) std::free(nfc);
    return one ? ch : 0;
}

}  // namespace

char32_t composed_letter(char32_t base, char32_t mark) {
    std::string pair;
    append_utf8(pair, base);
    append_utf8(pair, mark);
    const char32_t letter = one_composed(pair);
    return unicode_to_cp437(letter) >= 0x80 ? letter : 0;
}

bool decode_composed(std::string_view text, std::size_t& pos, char32_t& ch) {
    std::size_t end = pos;
    if (!decode_utf8(text, end, ch)) return false;
    // ASCII followed by ASCII, by far the most text, is its own form.
    if (ch < 0x80 && (end == text.size() || static_cast<unsigned char>(text[end]) < 0x80)) {
        pos = end;
        return true;
    }
    // The character and the marks behind it; the most of them that compose
    // into one character are taken.
    std::size_t ends[8];
    std::size_t count = 0;
    ends[count++] = end;
    for (char32_t mark; count < std::size(ends);) {
        std::size_t next = ends[count - 1];
        if (next == text.size() || !decode_utf8(text, next, mark) || !is_mark(mark)) break;
        ends[count++] = next;
    }
    while (count > 0) {
        const std::size_t taken = ends[count - 1];
        if (const char32_t composed = one_composed(text.substr(pos, taken - pos)); composed != 0) {
            ch = composed;
            pos = taken;
            return true;
        }
        --count;
    }
    pos = end;  // one whose form is more characters (U+0344) stays itself
    return true;
}

base_and_accent split_accent(char32_t ch) {
    std::string utf8;
    append_utf8(utf8, ch);
    std::uint8_t buffer[32];
    std::size_t length = sizeof buffer;
    std::uint8_t* nfd =
        u8_normalize(UNINORM_NFD, reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size(), buffer, &length);
    base_and_accent split{ch, 0};
    if (!nfd) return split;
    const std::string_view result(reinterpret_cast<const char*>(nfd), length);
    std::size_t pos = 0;
    char32_t base = 0, accent = 0;
    if (decode_utf8(result, pos, base)) {
        split.base = base;
        if (pos < result.size() && decode_utf8(result, pos, accent) && is_mark(accent)) split.accent = accent;
    }
    if (nfd != buffer) std::free(nfd);
    return split;
}

std::size_t utf8_to_cp437(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        char32_t ch = 0;
        // Decomposed text (a letter and its combining mark, as some systems
        // write it) and compatible signs (U+212B ANGSTROM SIGN) are the one
        // letter they stand for.
        if (!decode_composed(text, pos, ch)) return start;
        if (ch < 0x80) {
            out += static_cast<char>(ch);
            continue;
        }
        const int byte = unicode_to_cp437(ch);
        if (byte < 0x80) return start;
        out += static_cast<char>(byte);
    }
    return text_converted;
}
