// Code page 437, the character set of the text screen, as Unicode.
#pragma once

// The Unicode character shown for each code page 437 byte. The control
// bytes 1 to 31 and 127 show their code page 437 glyphs (☺ ☻ ♥ ... ⌂);
// byte 0 shows as a blank.
extern const char32_t wn_cp437_table[256];

inline char32_t wn_cp437_to_unicode(unsigned char byte) { return wn_cp437_table[byte]; }

// The code page 437 byte that shows the Unicode character, or -1 when there
// is none. A blank gives 0x20 (not 0), every other character its one byte.
int wn_unicode_to_cp437(char32_t ch);
