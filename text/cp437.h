// Code page 437, the character set of the stored text and of the text
// screen, and its conversion to and from Unicode and UTF-8. This layer knows
// nothing of employees or of the screen: both the kit and the exchange of
// the directory with other programs rest on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The Unicode character shown for each code page 437 byte. The control
// bytes 1 to 31 and 127 show their code page 437 glyphs (☺ ☻ ♥ ... ⌂);
// byte 0 shows as a blank.
extern const char32_t cp437_table[256];

inline char32_t cp437_to_unicode(unsigned char byte) { return cp437_table[byte]; }

// The code page 437 byte that shows the Unicode character, or -1 when there
// is none. A blank gives 0x20 (not 0), every other character its one byte.
int unicode_to_cp437(char32_t ch);

// The byte that stores the character in text: printable ASCII (32 to 126)
// as itself and the code page's letters and signs (128 to 255); -1 for
// anything else, the control glyphs (☺ for byte 1 and the like) included.
int unicode_to_cp437_text(char32_t ch);

// Appends the UTF-8 form of a Unicode character.
void append_utf8(std::string& out, char32_t ch);

// Decodes one UTF-8 character at pos and moves pos past it. False, with pos
// unchanged, on a malformed, overlong or cut-off sequence or a surrogate.
bool decode_utf8(std::string_view in, std::size_t& pos, char32_t& ch);

// Stored text as UTF-8: bytes below 128 stay themselves, the bytes 128 to
// 255 become the characters the screen shows for them.
std::string cp437_to_utf8(std::string_view text);
// The same, appended to out.
void append_cp437_as_utf8(std::string& out, std::string_view text);

// The accented letter of code page 437 that a base letter and a combining
// mark spell in decomposed text, or 0 when there is none.
char32_t composed_letter(char32_t base, char32_t mark);

// Decodes the character at pos as Unicode's Normalization Form C has it
// (libunistring's u8_normalize): a letter and the combining marks behind it
// are the one character they compose into (the most of the marks that
// compose), and a character with a canonical equivalent is that (U+212B
// ANGSTROM SIGN is Å, U+2126 OHM SIGN is Ω). Moves pos past what it took.
// False, with pos unchanged, on a malformed character at pos.
bool decode_composed(std::string_view text, std::size_t& pos, char32_t& ch);

// A character as its base and its accent, by Unicode's canonical
// decomposition: É is E and U+0301 COMBINING ACUTE ACCENT, Å is A and
// U+030A; a character without an accent is its own base, with accent 0.
struct base_and_accent {
    char32_t base;
    char32_t accent;
};
base_and_accent split_accent(char32_t ch);

// What utf8_to_cp437 returns when every character converted.
constexpr std::size_t text_converted = static_cast<std::size_t>(-1);

// UTF-8 text as code page 437 bytes, into out, in Normalization Form C
// (decode_composed): a letter and a combining mark that spell one of the
// code page's letters count as that letter.
// Returns text_converted, or the byte offset of the first character that is
// malformed or that the code page does not hold (out then holds the bytes
// before it).
std::size_t utf8_to_cp437(std::string_view text, std::string& out);
