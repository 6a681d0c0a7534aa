// The code page 437 table the terminal shows the screen's bytes through,
// and the conversion of stored text to and from UTF-8.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "text/cp437.h"

namespace {

// Checks the code page 437 table and the conversions built on it, from single characters up to
// whole strings. The table tests compare cp437_table with hand-written pairs, then check its
// inverse, unicode_to_cp437, against the table itself. The text tests send stored bytes and UTF-8
// through utf8_to_cp437 and its helpers for decoding, composing and splitting accents. The tests
// share only constant data and can run in any order.
struct cp437_case {
    unsigned char byte;
    char32_t unicode;
};

// The frame and line bytes the windows draw with, and a selection across
// the rest of the table.
const cp437_case known_bytes[] = {
    // double frame
    {0xC9, U'╔'},
    {0xCD, U'═'},
    {0xBB, U'╗'},
    {0xBA, U'║'},
    {0xC8, U'╚'},
    {0xBC, U'╝'},
    {0xCC, U'╠'},
    {0xB9, U'╣'},
    {0xCB, U'╦'},
    {0xCA, U'╩'},
    {0xCE, U'╬'},
    // single lines, 0xDA .. 0xD9 and the rest of their set
    {0xDA, U'┌'},
    {0xC4, U'─'},
    {0xBF, U'┐'},
    {0xB3, U'│'},
    {0xC0, U'└'},
    {0xD9, U'┘'},
    {0xC3, U'├'},
    {0xB4, U'┤'},
    {0xC2, U'┬'},
    {0xC1, U'┴'},
    {0xC5, U'┼'},
    // mixed single and double
    {0xD5, U'╒'},
    {0xB8, U'╕'},
    {0xD6, U'╓'},
    {0xB7, U'╖'},
    {0xD8, U'╪'},
    {0xD7, U'╫'},
    // shades and blocks
    {0xB0, U'░'},
    {0xB1, U'▒'},
    {0xB2, U'▓'},
    {0xDB, U'█'},
    {0xDC, U'▄'},
    {0xDF, U'▀'},
    {0xDD, U'▌'},
    {0xDE, U'▐'},
    {0xFE, U'■'},
    // letters and signs above 127
    {0x80, U'Ç'},
    {0x81, U'ü'},
    {0x82, U'é'},
    {0x84, U'ä'},
    {0x8E, U'Ä'},
    {0x94, U'ö'},
    {0x99, U'Ö'},
    {0x9A, U'Ü'},
    {0x9C, U'£'},
    {0x9E, U'₧'},
    {0x9F, U'ƒ'},
    {0xA4, U'ñ'},
    {0xA5, U'Ñ'},
    {0xA8, U'¿'},
    {0xAB, U'½'},
    {0xE0, U'α'},
    {0xE1, U'ß'},
    {0xE3, U'π'},
    {0xE6, U'µ'},
    {0xEA, U'Ω'},
    {0xF1, U'±'},
    {0xF8, U'°'},
    {0xFB, U'√'},
    {0xFD, U'²'},
    {0xFF, U'\u00A0'},
    // control bytes show their glyphs, byte 0 a blank
    {0x00, U' '},
    {0x01, U'☺'},
    {0x02, U'☻'},
    {0x03, U'♥'},
    {0x04, U'♦'},
    {0x07, U'•'},
    {0x0D, U'♪'},
    {0x10, U'►'},
    {0x11, U'◄'},
    {0x14, U'¶'},
    {0x15, U'§'},
    {0x18, U'↑'},
    {0x19, U'↓'},
    {0x1A, U'→'},
    {0x1B, U'←'},
    {0x1E, U'▲'},
    {0x1F, U'▼'},
    {0x7F, U'⌂'},
};

TEST(Cp437Table, KnownBytesShowTheirCharacters) {
    for (const auto& c : known_bytes) {
        // The cast to int makes a failure print the byte as a hex number; an unsigned char would
        // be streamed as a raw character.
        EXPECT_EQ(cp437_to_unicode(c.byte), c.unicode) << "byte 0x" << std::hex << int(c.byte);
    }
}

TEST(Cp437Table, PrintableAsciiShowsItself) {
    // Stops before 0x7F because that byte shows the glyph U+2302, not U+007F.
    for (int byte = 0x20; byte < 0x7F; ++byte) {
        EXPECT_EQ(cp437_to_unicode(static_cast<unsigned char>(byte)), char32_t(byte)) << byte;
    }
}

TEST(Cp437Table, EveryByteShowsAVisibleCharacterAndOnlyBlankRepeats) {
    std::set<char32_t> seen;
    // Starts at 1 because byte 0 shares U+0020 with byte 0x20 and would fail the repeat check. The
    // counter is an int, since an unsigned char would wrap at 255 and the loop would not end.
    for (int byte = 1; byte < 256; ++byte) {
        char32_t u = cp437_table[byte];
        EXPECT_GE(u, char32_t(0x20)) << "byte " << byte << " shows a control character";
        EXPECT_NE(u, char32_t(0x7F)) << "byte " << byte;
        // The bound is 0xA0 and not above it because byte 0xFF shows U+00A0, the no-break space.
        EXPECT_TRUE(u < 0x80 || u >= 0xA0) << "byte " << byte << " shows a C1 control";
        // insert reports false when the character is already in the set. A repeat would leave the
        // inverse with two bytes for one character, so one of them could not come back.
        EXPECT_TRUE(seen.insert(u).second) << "byte " << byte << " repeats U+" << std::hex << unsigned(u);
    }
    // Byte 0 is the one duplicate: a blank like 0x20.
    EXPECT_EQ(cp437_table[0], cp437_table[0x20]);
}

TEST(Cp437Table, InverseGivesBackEveryByteButZero) {
    for (int byte = 1; byte < 256; ++byte) {
        EXPECT_EQ(unicode_to_cp437(cp437_table[byte]), byte) << byte;
    }
    // Byte 0 is left out of the inverse, so the search for U+0020 can only find 0x20.
    EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
}

TEST(Cp437Table, InverseRefusesCharactersOutsideTheCodePage) {
    // These miss in different ways. U+00A9 falls between held characters, so the binary search
    // stops at U+00AA and the comparison rejects it; the emoji lies beyond the largest entry, so
    // the search reaches the end. U+0001 is refused although byte 1 exists, because that byte is
    // listed under its glyph, U+263A.
    for (char32_t u : {U'€', U'Ł', U'ř', U'\u0001', U'\u001B', U'\u0080', U'\u00A9', U'😀'}) {
        EXPECT_EQ(unicode_to_cp437(u), -1) << "U+" << std::hex << unsigned(u);
    }
}

TEST(Cp437Text, StoredBytesBecomeUtf8AndComeBackUnchanged) {
    std::string all;
    for (int byte = 0x20; byte < 0x100; ++byte)
        if (byte != 0x7F) all += static_cast<char>(byte);
    // The table holds no combining marks, so neighbouring characters of this string cannot merge
    // when it is converted back.
    const std::string utf8 = cp437_to_utf8(all);
    EXPECT_EQ(cp437_to_utf8("Jos\x82 M\x81"
                            "ller"),
              "José Müller");
    std::string back;
    EXPECT_EQ(utf8_to_cp437(utf8, back), text_converted);
    EXPECT_EQ(back, all);
}

struct utf8_case {
    const char* name;
    std::string input;
    // Counted in bytes of the UTF-8 input, not in characters or output bytes: é followed by a
    // stray mark gives 2, though only one byte was converted.
    std::size_t bad_at;     // text_converted when the whole text converts
    std::string converted;  // the bytes before the first bad character
};

TEST(Cp437Text, Utf8InputConvertsOrNamesItsFirstBadCharacter) {
    // Some expected strings are split because a hex escape takes in every hex digit after it: \xA5
    // directly followed by "and" would swallow the a. In "two marks, the first composes", the
    // candidates end at bytes 1, 3 and 5. All five bytes do not form one character, the first
    // three form é (0x82), and the second mark is then refused at offset 3.
    const utf8_case cases[] = {
        {"ascii", "Carol Baker", text_converted, "Carol Baker"},
        {"accents", "Ñandú Ärger ß £", text_converted,
         "\xA5"
         "and\xA3 \x8E"
         "rger \xE1 \x9C"},
        {"outside the code page", "Łukasz", 0, ""},
        {"euro after text", "ab€", 2, "ab"},
        {"emoji", "x😀", 1, "x"},
        {"cut-off sequence", "ab\xC3", 2, "ab"},
        {"stray continuation", "a\x80", 1, "a"},
        {"overlong slash", "\xC0\xAF", 0, ""},
        {"surrogate", "\xED\xA0\x80", 0, ""},
        {"empty", "", text_converted, ""},
        // Decomposed text: a letter and its combining mark are one letter.
        {"decomposed accents", "Jose\u0301 Mu\u0308ller, N\u0303, c\u0327a", text_converted,
         "Jos\x82 M\x81ller, \xA5, \x87"
         "a"},
        {"mark the code page cannot join", "x\u0301", 1, "x"},
        {"mark on a letter that has its accent", "\u00E9\u0301", 2, "\x82"},
        {"lone mark", "\u0308", 0, ""},
        {"mark not joined with a blank", "a \u0301", 2, "a "},
        // Canonical equivalents: the signs that are letters, and marks in
        // any number, the most that compose taken.
        {"angstrom sign", "\u212Bberg", text_converted,
         "\x8F"
         "berg"},
        {"ohm sign", "10 \u2126", text_converted, "10 \xEA"},
        {"kelvin sign", "\u212Aim", text_converted, "Kim"},
        {"two marks, the first composes", "e\u0301\u0301", 3, "\x82"},
        {"a letter the code page lacks, composed", "xa\u0323\u0301", 1, "x"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(utf8_to_cp437(c.input, out), c.bad_at) << c.name;
        // Checked for failing inputs too: the bytes converted before the bad character must remain
        // in out.
        EXPECT_EQ(out, c.converted) << c.name;
    }
}

TEST(Cp437Text, EveryComposedLetterIsOneTheCodePageHolds) {
    // Each precomposed letter of the code page, decomposed by hand, comes
    // back as its byte; each composition names a letter the code page holds.
    const struct {
        char32_t base, mark;
        unsigned char byte;
    } letters[] = {{U'C', 0x327, 0x80}, {U'u', 0x308, 0x81}, {U'e', 0x301, 0x82}, {U'a', 0x302, 0x83},
                   {U'a', 0x308, 0x84}, {U'a', 0x300, 0x85}, {U'a', 0x30A, 0x86}, {U'c', 0x327, 0x87},
                   {U'e', 0x302, 0x88}, {U'e', 0x308, 0x89}, {U'e', 0x300, 0x8A}, {U'i', 0x308, 0x8B},
                   {U'i', 0x302, 0x8C}, {U'i', 0x300, 0x8D}, {U'A', 0x308, 0x8E}, {U'A', 0x30A, 0x8F},
                   {U'E', 0x301, 0x90}, {U'o', 0x302, 0x93}, {U'o', 0x308, 0x94}, {U'o', 0x300, 0x95},
                   {U'u', 0x302, 0x96}, {U'u', 0x300, 0x97}, {U'y', 0x308, 0x98}, {U'O', 0x308, 0x99},
                   {U'U', 0x308, 0x9A}, {U'a', 0x301, 0xA0}, {U'i', 0x301, 0xA1}, {U'o', 0x301, 0xA2},
                   {U'u', 0x301, 0xA3}, {U'n', 0x303, 0xA4}, {U'N', 0x303, 0xA5}};
    for (const auto& l : letters) {
        // The pair is spelled out as decomposed UTF-8. For C and U+0327 that is 43 CC A7, which
        // composes to U+00C7 and so to byte 0x80.
        std::string utf8;
        append_utf8(utf8, l.base);
        append_utf8(utf8, l.mark);
        std::string out;
        EXPECT_EQ(utf8_to_cp437(utf8, out), text_converted) << std::hex << l.byte;
        EXPECT_EQ(out, std::string(1, static_cast<char>(l.byte))) << std::hex << int{l.byte};
        EXPECT_EQ(composed_letter(l.base, l.mark), cp437_to_unicode(l.byte));
    }
}

TEST(Cp437Text, EveryCharacterOfTheCodePageIsItsOwnComposedForm) {
    for (int byte = 0x20; byte < 0x100; ++byte) {
        std::string utf8;
        // Looks the byte up directly, so 0x7F is tested as U+2302 here, whereas cp437_to_utf8
        // would leave it as U+007F.
        append_utf8(utf8, cp437_to_unicode(static_cast<unsigned char>(byte)));
        std::size_t pos = 0;
        char32_t ch = 0;
        // Composed input must come out unchanged. A table entry with a canonical equivalent, such
        // as U+2126 in place of U+03A9 for 0xEA, would fail the next check, and utf8_to_cp437
        // could not find its byte.
        ASSERT_TRUE(decode_composed(utf8, pos, ch)) << byte;
        EXPECT_EQ(ch, cp437_to_unicode(static_cast<unsigned char>(byte))) << byte;
        EXPECT_EQ(pos, utf8.size()) << byte;
    }
    // Starts at the lone lead byte C3, whose second byte is absent; a failed decode must leave pos
    // where it was.
    std::size_t pos = 1;
    char32_t ch = 0;
    EXPECT_FALSE(decode_composed("a\xC3", pos, ch));
    EXPECT_EQ(pos, 1u);
}

TEST(Cp437Text, AccentsSplitFromTheirLetters) {
    const struct {
        char32_t ch, base, accent;
    } cases[] = {{U'É', U'E', 0x301}, {U'å', U'a', 0x30A}, {U'ç', U'c', 0x327}, {U'ÿ', U'y', 0x308},
                 {U'E', U'E', 0},     {U'ß', U'ß', 0},     {U'Σ', U'Σ', 0},     {U'▒', U'▒', 0}};
    for (const auto& c : cases) {
        // É decomposes to E and U+0301, which become base and accent. ß, Σ and ▒ have no canonical
        // decomposition, so they come back whole with accent 0.
        const base_and_accent split = split_accent(c.ch);
        EXPECT_EQ(split.base, c.base) << unsigned(c.ch);
        EXPECT_EQ(split.accent, c.accent) << unsigned(c.ch);
    }
}

TEST(Cp437Text, TextBytesAreOnlyPrintableOnes) {
    EXPECT_EQ(unicode_to_cp437_text(U'A'), 'A');
    EXPECT_EQ(unicode_to_cp437_text(U'é'), 0x82);
    // The inverse does find byte 1 here, but results below 0x80 are turned into -1, so a glyph
    // cannot put a control byte into stored text.
    EXPECT_EQ(unicode_to_cp437_text(U'☺'), -1);  // glyph of control byte 1
    EXPECT_EQ(unicode_to_cp437_text(U'⌂'), -1);  // glyph of byte 127
    EXPECT_EQ(unicode_to_cp437_text(U'\t'), -1);
    EXPECT_EQ(unicode_to_cp437_text(U'€'), -1);
}

TEST(Cp437Text, EncodesEveryLengthOfUtf8) {
    // One character for each encoded length, one to four bytes: U+20A7, for example, becomes E2 82
    // A7.
    for (char32_t ch : {U'A', U'é', U'₧', U'😀'}) {
        std::string s;
        append_utf8(s, ch);
        std::size_t pos = 0;
        char32_t back = 0;
        ASSERT_TRUE(decode_utf8(s, pos, back));
        EXPECT_EQ(back, ch);
        // pos must land exactly on the end, which shows that the decoder consumed as many bytes as
        // the encoder wrote.
        EXPECT_EQ(pos, s.size());
    }
}

}  // namespace
