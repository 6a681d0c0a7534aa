// The terminal's input bytes as keys: a table of what terminals send and
// the keys, clicks and refusals it gives, read as the terminal backend
// reads it (settled when the input goes quiet).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/key_decoder.h"
#include "screen/keys.h"

#include "tests/support/case_names.h"

namespace {

// What the decoder gave, one line per event, so that a failing case shows
// the whole list: "key 1C0D", "click 3,10", "refused".
std::string describe(const wn_event& e) {
    char text[32];
    switch (e.kind) {
    case wn_event::key: std::snprintf(text, sizeof text, "key %04X", e.code); break;
    case wn_event::click: std::snprintf(text, sizeof text, "click %d,%d", e.row, e.col); break;
    case wn_event::refused: std::snprintf(text, sizeof text, "refused"); break;
    }
    return text;
}

// Decodes the whole input as the backend does: what is incomplete at the
// end is settled as if the input went quiet.
std::vector<std::string> decode_all(std::string_view bytes, const wn_input_charset& charset = wn_input_charset()) {
    std::vector<std::string> out;
    while (!bytes.empty()) {
        wn_decoded d = wn_decode_key(bytes, false, charset);
        if (d.status == wn_decode_status::need_more) d = wn_decode_key(bytes, true, charset);
        EXPECT_GT(d.length, 0u) << "settled input always moves on";
        EXPECT_LE(d.length, bytes.size());
        if (d.length == 0) break;
        if (d.status == wn_decode_status::event) out.push_back(describe(d.event));
        bytes.remove_prefix(d.length);
    }
    return out;
}

std::string key(int code) {
    wn_event e;
    e.code = code;
    return describe(e);
}

std::string click(int row, int col) {
    wn_event e;
    e.kind = wn_event::click;
    e.row = row;
    e.col = col;
    return describe(e);
}

const std::string refused = "refused";

struct decode_case {
    const char* name;
    std::string bytes;
    std::vector<std::string> events;
};

const decode_case decode_cases[] = {
    // The numeric keypad in application mode gives what its keys show.
    {"KeypadDigits",
     "\eOp\eOq\eOr\eOs\eOt\eOu\eOv\eOw\eOx\eOy",
     {key('0'), key('1'), key('2'), key('3'), key('4'), key('5'), key('6'), key('7'), key('8'), key('9')}},
    {"KeypadEnter", "\eOM", {key(WN_KEY_ENTER)}},
    {"KeypadOperators",
     "\eOk\eOm\eOj\eOo\eOn\eOX\eOl",
     {key('+'), key('-'), key('*'), key('/'), key('.'), key('='), key(',')}},
    // With NumLock off its cursor keys give the cursor keys; its 5 nothing.
    {"KeypadCursorKeys",
     "\eOA\eOB\eOC\eOD\eOH\eOF\e[2~\e[3~\e[5~\e[6~",
     {key(WN_KEY_UP), key(WN_KEY_DOWN), key(WN_KEY_RIGHT), key(WN_KEY_LEFT), key(WN_KEY_HOME), key(WN_KEY_END),
      key(WN_KEY_INSERT), key(WN_KEY_DELETE), key(WN_KEY_PAGE_UP), key(WN_KEY_PAGE_DOWN)}},
    {"KeypadFiveWithoutNumLock", "\eOE\e[E\e[G", {}},
    // Cursor and editing keys as xterm, VT220, rxvt, screen and tmux send them.
    {"CsiCursorKeys",
     "\e[A\e[B\e[C\e[D\e[H\e[F\e[1A",
     {key(WN_KEY_UP), key(WN_KEY_DOWN), key(WN_KEY_RIGHT), key(WN_KEY_LEFT), key(WN_KEY_HOME), key(WN_KEY_END),
      key(WN_KEY_UP)}},
    {"Vt220EditingKeys",
     "\e[1~\e[4~\e[7~\e[8~",
     {key(WN_KEY_HOME), key(WN_KEY_END), key(WN_KEY_HOME), key(WN_KEY_END)}},
    {"ShiftTab", "\e[Z", {key(WN_KEY_SHIFT_TAB)}},
    {"FunctionKeys",
     "\eOP\eOQ\eOR\eOS\e[15~\e[17~\e[18~\e[19~\e[20~\e[21~\e[23~\e[24~",
     {key(WN_KEY_F1), key(0x3C00), key(0x3D00), key(0x3E00), key(0x3F00), key(0x4000), key(0x4100), key(0x4200),
      key(0x4300), key(0x4400), key(WN_KEY_F11), key(WN_KEY_F12)}},
    {"Vt220FunctionKeys", "\e[11~\e[12~\e[13~\e[14~", {key(WN_KEY_F1), key(0x3C00), key(0x3D00), key(0x3E00)}},
    {"LinuxConsoleFunctionKeys", "\e[[A\e[[B\e[[E", {key(WN_KEY_F1), key(0x3C00), key(0x3F00)}},
    // Sequences the program does not know are taken whole and ignored:
    // never Escape and then letters.
    {"ModifiedKeysAreIgnored", "\e[1;5A\e[1;2Q\e[3;5~\eO5P\e[1;3q", {}},
    {"FocusReportsAreIgnored", "\e[I\e[O", {}},
    {"UnknownSequencesAreIgnored", "\e[99~\e[?1;2c\e[>0;276;0c\eOz\e[ q\e[q", {}},
    // The terminal's string replies are taken whole up to ST or BEL.
    {"DcsReplyIsIgnored", "\eP1+r524742=382F382F38\e\\", {}},
    {"OscColourReplyIsIgnored", "\e]11;rgb:0000/0000/0000\e\\", {}},
    {"OscEndedByBel", "\e]0;Caf\xC3\xA9\a", {}},
    {"ApcPmAndSosAreIgnored", "\e_Gi=1;OK\e\\\e^note\e\\\eXany text\e\\", {}},
    {"KeysAroundStrings", "\eP1$r0m\e\\q\e]10;rgb:ffff/ffff/ffff\aP", {key('q'), key('P')}},
    {"StringEndedByCancel", "\eP1+r\x18x", {key('x')}},
    {"StringBrokenByASequence", "\e]11;rgb\e[A", {key(WN_KEY_UP)}},
    {"CutOffStringIsDropped", "\e]11;rgb:00", {}},
    {"PasteIsTypedAsItsCharacters",
     "\e[200~Ann\rBo\e[201~",
     {key('A'), key('n'), key('n'), key(WN_KEY_ENTER), key('B'), key('o')}},
    // Escape alone, when the input goes quiet, or before a key that starts
    // no sequence (a second Escape, a letter typed quickly, Alt and a key).
    {"LoneEscape", "\e", {key(WN_KEY_ESC)}},
    {"TwoEscapes", "\e\e", {key(WN_KEY_ESC), key(WN_KEY_ESC)}},
    {"EscapeThenALetter", "\ey", {key(WN_KEY_ESC), key('y')}},
    {"EscapeThenEnter", "\e\r", {key(WN_KEY_ESC), key(WN_KEY_ENTER)}},
    {"EscapeBeforeASequence", "\e\eOq", {key(WN_KEY_ESC), key('1')}},
    // A sequence cut short is dropped; what broke it is read afresh.
    {"CutOffSequencesAreDropped", "\e[1;5", {}},
    {"CutOffIntroducersAreDropped", "\e[", {}},
    {"SequenceBrokenByAControl", "\e[1;\rx", {key(WN_KEY_ENTER), key('x')}},
    {"SequenceBrokenByEscape", "\e[1\e[B", {key(WN_KEY_DOWN)}},
    {"OverlongSequenceIsDropped", "\e[" + std::string(100, '1'), {}},
    // Single bytes.
    {"EnterAsCarriageReturnOrLineFeed", "\r\n", {key(WN_KEY_ENTER), key(WN_KEY_ENTER)}},
    {"TabAndBackspaces", "\t\b\x7F", {key(WN_KEY_TAB), key(WN_KEY_BACKSPACE), key(WN_KEY_BACKSPACE)}},
    {"ControlsAsTheirCodes", "\x01\x1F", {key(0x01), key(0x1F)}},
    {"NulIsIgnored", std::string("\0a", 2), {key('a')}},
    {"PrintableAscii", " ~", {key(' '), key('~')}},
    // UTF-8 text: code page 437's characters as their bytes, others refused.
    {"AccentedLetters",
     "Jos\u00E9 M\u00FCller",
     {key('J'), key('o'), key('s'), key(0x82), key(' '), key('M'), key(0x81), key('l'), key('l'), key('e'), key('r')}},
    {"CodePageLettersAndSigns",
     "\u00C7\u00E5\u00DF\u00A3\u00D1\u00C4\u00BD\u2592",
     {key(0x80), key(0x86), key(0xE1), key(0x9C), key(0xA5), key(0x8E), key(0xAB), key(0xB1)}},
    {"CharactersOutsideTheCodePageAreRefused", "\u20AC\u0153\U0001F600x", {refused, refused, refused, key('x')}},
    {"ControlGlyphsAreRefused", "\u263A\u2302", {refused, refused}},
    {"MalformedUtf8IsRefused", "\x80\xC3(\xFF", {refused, refused, key('('), refused}},
    {"CutOffUtf8IsRefused", "\xE2\x82", {refused}},
    // Mouse reports: a left press is a click at its 0-based cell.
    {"X10Click", "\e[M\x20\x2B\x24\e[M\x23\x2B\x24", {click(3, 10)}},
    {"X10OtherButtonsAndWheelAreIgnored", "\e[M\x21\x2B\x24\e[M\x60\x2B\x24\e[M\x40\x2B\x24", {}},
    {"X10ClickWithShift", "\e[M\x24\x21\x21", {click(0, 0)}},
    {"X10ClickOffTheScreenIsIgnored", "\e[M\x20\x80\x21", {}},
    {"SgrClick", "\e[<0;11;4M\e[<0;11;4m", {click(3, 10)}},
    {"SgrOtherReportsAreIgnored", "\e[<2;1;1M\e[<32;5;5M\e[<64;5;5M\e[<0;81;1M\e[<0;1;26M", {}},
    {"SgrLastCell", "\e[<0;80;25M", {click(24, 79)}},
    {"SgrMalformedIsIgnored", "\e[<0;1M\e[<;1;1M\e[<0;1;1;1M", {}},
};

class DecodeTable : public ::testing::TestWithParam<decode_case> {};

TEST_P(DecodeTable, GivesTheKeys) {
    const decode_case& c = GetParam();
    EXPECT_EQ(decode_all(c.bytes), c.events);
}

INSTANTIATE_TEST_SUITE_P(Bytes, DecodeTable, ::testing::ValuesIn(decode_cases), by_case_name);

// Every sequence that arrives in pieces waits for its rest: no start of it
// is read as a key before the input goes quiet.
TEST(KeyDecoder, EveryStartOfASequenceNeedsMore) {
    for (const char* seq : {"\eOq", "\eOM", "\e[1;5A", "\e[200~", "\e[M\x20\x2B\x24", "\e[<0;11;4M", "\e[[A",
                            "\xE2\x82\xAC", "\xC3\xA9"}) {
        const std::string bytes = seq;
        for (std::size_t n = 1; n < bytes.size(); ++n) {
            const wn_decoded d = wn_decode_key(std::string_view(bytes).substr(0, n), false);
            EXPECT_EQ(d.status, wn_decode_status::need_more)
                << describe(d.event) << " after " << n << " bytes of " << bytes.substr(1);
            EXPECT_EQ(d.length, 0u);
        }
        const wn_decoded whole = wn_decode_key(bytes, false);
        EXPECT_NE(whole.status, wn_decode_status::need_more) << bytes.substr(1);
        EXPECT_EQ(whole.length, bytes.size()) << bytes.substr(1);
    }
    EXPECT_EQ(wn_decode_key("", true).status, wn_decode_status::need_more);
}

TEST(KeyDecoder, ASequenceIsTakenWithoutWhatFollows) {
    const wn_decoded d = wn_decode_key("\eOqabc", false);
    ASSERT_EQ(d.status, wn_decode_status::event);
    EXPECT_EQ(d.length, 3u);
    EXPECT_EQ(d.event.code, '1');
}

// Any bytes at all: every answer takes bytes that are there, only input
// that may still grow needs more, and settled input always moves on. The
// bytes are drawn mostly from those that start and continue sequences.
TEST(KeyDecoder, AnyBytesAreTakenInStepsThatFit) {
    const char chosen[] = "\e\e\e[[OOM<;;0159~~Aqy\x80\xBF\xC3\xE2\xF0\xFF\r";
    const std::string alphabet(chosen, sizeof chosen);  // the closing NUL too
    std::mt19937 random(437);                           // fixed seed: the same cases every run
    constexpr int cases = 3000;
    constexpr int longest = 48;
    for (int n = 0; n < cases; ++n) {
        std::string bytes(random() % longest, ' ');
        for (char& b : bytes) b = alphabet[random() % alphabet.size()];
        for (bool quiet : {false, true}) {
            std::string_view rest = bytes;
            while (!rest.empty()) {
                const wn_decoded d = wn_decode_key(rest, quiet);
                ASSERT_LE(d.length, rest.size());
                if (d.status == wn_decode_status::need_more) {
                    ASSERT_FALSE(quiet);
                    ASSERT_EQ(d.length, 0u);
                    break;
                }
                ASSERT_GT(d.length, 0u);
                if (d.status == wn_decode_status::event && d.event.kind == wn_event::click) {
                    ASSERT_TRUE(d.event.row >= 0 && d.event.row < WN_ROWS);
                    ASSERT_TRUE(d.event.col >= 0 && d.event.col < WN_COLS);
                }
                rest.remove_prefix(d.length);
            }
        }
    }
}

// rxvt ends its shifted editing and function keys with '$' (Shift-Home
// ESC [ 7 $, Shift-Delete ESC [ 3 $, Shift-F12 ESC [ 24 $), a byte that is
// otherwise an intermediate: read so, the sequence took the key typed next
// as its final byte, and that key was lost.
TEST(KeyDecoder, RxvtShiftedKeysLeaveTheKeyTypedNext) {
    struct shifted_case {
        const char* what;
        std::string bytes;
        std::vector<std::string> events;
    } cases[] = {
        {"Shift-End, q", "\e[8$q", {key('q')}},
        {"Shift-Delete, d", "\e[3$d", {key('d')}},
        {"Shift-F12, x", "\e[24$x", {key('x')}},
        {"Shift-Home, Up", "\e[7$\e[A", {key(WN_KEY_UP)}},
    };
    for (const shifted_case& c : cases) EXPECT_EQ(decode_all(c.bytes), c.events) << c.what;
    // Arriving alone, the sequence is whole: nothing more is awaited.
    const wn_decoded alone = wn_decode_key("\e[3$", false);
    EXPECT_EQ(alone.status, wn_decode_status::ignored);
    EXPECT_EQ(alone.length, 4u);
}

// Text typed in the locale's character set: its letters as the code
// page's bytes, the rest refused, never a letter that was not typed. The C
// and POSIX locales name plain ASCII, and terminals send UTF-8 there.
struct charset_case {
    const char* name;
    const char* codeset;
    std::string bytes;
    std::vector<std::string> events;
};

const charset_case charset_cases[] = {
    {"CLocaleReadsUtf8",
     "ANSI_X3.4-1968",
     "M\xC3\xBCller \xC3\xB1",
     {key('M'), key(0x81), key('l'), key('l'), key('e'), key('r'), key(' '), key(0xA4)}},
    {"CLocaleRefusesWhatIsNoUtf8", "ANSI_X3.4-1968", "\xFC\xBC\xE9x", {refused, refused, refused, key('x')}},
    {"CLocaleTakesAPasteOfThreeLetters",
     "ANSI_X3.4-1968",
     "\xC3\xA9\xC3\x9C\xC3\xB1",
     {key(0x82), key(0x9A), key(0xA4)}},
    {"PosixLocaleReadsUtf8", "ASCII", "\xC3\xA9", {key(0x82)}},
    {"Latin1",
     "ISO-8859-1",
     "Jos\xE9\xFC\xA4\xBC",
     {key('J'), key('o'), key('s'), key(0x82), key(0x81), refused, key(0xAC)}},
    // The euro sign and the ligature where Latin-1 has the currency sign
    // and a fraction.
    {"Latin9", "ISO-8859-15", "\xE9\xA4\xBC", {key(0x82), refused, refused}},
    {"Cyrillic", "KOI8-R", "\xC1x", {refused, key('x')}},
    // One refusal for a character of two bytes, not two.
    {"MultibyteSet", "EUC-JP", "\xA4\xA2x\xA4", {refused, key('x'), refused}},
    {"CodePage437Itself", "IBM437", "\x81\x9A\xB3", {key(0x81), key(0x9A), key(0xB3)}},
    {"UnknownSetReadsUtf8", "NO-SUCH-SET", "\xC3\xA9\xE9", {key(0x82), refused}},
};

class CharsetTable : public ::testing::TestWithParam<charset_case> {};

TEST_P(CharsetTable, GivesTheLettersTyped) {
    const charset_case& c = GetParam();
    EXPECT_EQ(decode_all(c.bytes, wn_input_charset(c.codeset)), c.events) << c.codeset;
}

INSTANTIATE_TEST_SUITE_P(Charsets, CharsetTable, ::testing::ValuesIn(charset_cases), by_case_name);

// A refused character carries what it is, so that a field can make a
// combining mark one letter with the letter before it.
TEST(KeyDecoder, ARefusedCharacterCarriesItsValue) {
    const wn_decoded mark = wn_decode_key("\xCC\x81", false);
    ASSERT_EQ(mark.event.kind, wn_event::refused);
    EXPECT_EQ(mark.event.code, 0x301);
    EXPECT_EQ(wn_decode_key("\xFF", true).event.code, 0);
}

// A character's bytes cannot be the start of anything else: over a slow
// link they are waited for far longer than the rest of an escape sequence,
// which a terminal sends in one write.
TEST(KeyDecoder, ACharacterStartedIsWaitedForLongerThanASequence) {
    EXPECT_EQ(wn_settle_wait_ms(""), -1);
    EXPECT_EQ(wn_settle_wait_ms("\e"), WN_ESCAPE_WAIT_MS);
    EXPECT_EQ(wn_settle_wait_ms("\e[1;"), WN_SEQUENCE_WAIT_MS);
    for (const char* start : {"\xC3", "\xE2\x82", "\xF0\x9F\x98"}) {
        EXPECT_GE(wn_settle_wait_ms(start), 1000) << start;
        EXPECT_EQ(wn_decode_key(start, false).status, wn_decode_status::need_more);
    }
    // The same through the reader, also for a set iconv reads.
    const wn_key_reader reader(wn_input_charset("EUC-JP"));
    EXPECT_GE(reader.settle_wait_ms("\xA4"), 1000);
    EXPECT_EQ(wn_decode_key("\xA4", false, wn_input_charset("EUC-JP")).status, wn_decode_status::need_more);
}

}  // namespace

// The reader of a paste: the text typed, escape bytes and what they start
// dropped until the end marker; a lone Escape once the input is quiet is
// the key all the same and ends the paste, so a lost end marker does not
// keep Escape away.
namespace {

// The key codes the reader gives for the bytes, read as one input that
// then goes quiet; -1 for a click or a refused character.
std::vector<int> codes_read(wn_key_reader& reader, std::string_view bytes) {
    std::vector<int> codes;
    while (!bytes.empty()) {
        const wn_decoded d = reader.next(bytes, true);
        if (d.status == wn_decode_status::event) codes.push_back(d.event.kind == wn_event::key ? d.event.code : -1);
        bytes.remove_prefix(d.length);
    }
    return codes;
}

}  // namespace

TEST(KeyReader, APasteIsItsTextWithoutEscapes) {
    struct paste_case {
        const char* what;
        std::string bytes;
        std::vector<int> codes;
    } cases[] = {
        {"text and an accent", "\x1B[200~Zo\xC3\xAB\x1B[201~", {'Z', 'o', 0x89}},
        {"a lone ESC and letters",
         "\x1B[200~a\x1B"
         "dy\x1B[201~",
         {'a', 'd', 'y'}},
        {"cursor and function keys", "\x1B[200~\x1B[A\x1BOP\x1B[15~b\x1B[201~", {'b'}},
        {"line break and tab as typed", "\x1B[200~a\rb\tc\x1B[201~", {'a', WN_KEY_ENTER, 'b', WN_KEY_TAB, 'c'}},
        {"keys again after the end",
         "\x1B[200~\x1B[201~\x1B[A\x1B"
         "d",
         {WN_KEY_UP, WN_KEY_ESC, 'd'}},
    };
    for (const paste_case& c : cases) {
        wn_key_reader reader;
        EXPECT_EQ(codes_read(reader, c.bytes), c.codes) << c.what;
        EXPECT_FALSE(reader.in_paste()) << c.what;
    }
}

// The keys of a paste say so; those typed before and after it do not.
TEST(KeyReader, ThePastesKeysAreMarkedPasted) {
    wn_key_reader reader;
    std::string_view bytes =
        "a\x1B[200~b\r\x1B"
        "c\x1B[201~d";
    std::vector<std::pair<int, bool>> keys;
    while (!bytes.empty()) {
        const wn_decoded d = reader.next(bytes, true);
        if (d.status == wn_decode_status::event) keys.emplace_back(d.event.code, d.event.pasted);
        bytes.remove_prefix(d.length);
    }
    EXPECT_EQ(keys, (std::vector<std::pair<int, bool>>{
                        {'a', false}, {'b', true}, {WN_KEY_ENTER, true}, {'c', true}, {'d', false}}));
}

// A terminal's reply inside a paste was an escape byte, dropped, and then
// the reply's text typed into the field.
TEST(KeyReader, AStringReplyInAPasteIsTakenWhole) {
    wn_key_reader reader;
    EXPECT_EQ(codes_read(reader,
                         "\x1B[200~a\x1B]11;rgb:0000/0000/0000\x1B\\b\x1BP1+r\x07"
                         "c\x1B[201~\x1B[A"),
              (std::vector<int>{'a', 'b', 'c', WN_KEY_UP}));
    EXPECT_FALSE(reader.in_paste());
}

// A string longer than the decoder reads at once is dropped to its end,
// not read as keys from where it was cut; the input going quiet ends it.
TEST(KeyReader, AnOverlongStringReplyIsDroppedToItsEnd) {
    const std::string body(WN_LONGEST_STRING + 900, 'a');
    wn_key_reader reader;
    EXPECT_EQ(codes_read(reader, "\x1B]52;c;" + body + "\x07q"), std::vector<int>{'q'});
    EXPECT_FALSE(reader.in_string());

    wn_key_reader cut;
    const std::string start = "\x1BP" + body;
    EXPECT_EQ(cut.next(start, false).length, WN_LONGEST_STRING);
    EXPECT_TRUE(cut.in_string());
    EXPECT_EQ(cut.next(std::string_view(start).substr(WN_LONGEST_STRING), false).status, wn_decode_status::need_more);
    const std::string_view rest = std::string_view(start).substr(WN_LONGEST_STRING);
    EXPECT_EQ(codes_read(cut, rest), std::vector<int>{});
    EXPECT_FALSE(cut.in_string());
    EXPECT_EQ(codes_read(cut, "q"), std::vector<int>{'q'});
}

TEST(KeyReader, AQuietLoneEscapeIsTheKeyAndEndsAPaste) {
    wn_key_reader reader;
    EXPECT_EQ(codes_read(reader, "\x1B[200~ab"), (std::vector<int>{'a', 'b'}));
    EXPECT_TRUE(reader.in_paste());
    // Part of a sequence, not yet quiet: more is awaited.
    EXPECT_EQ(reader.next("\x1B", false).status, wn_decode_status::need_more);
    EXPECT_EQ(codes_read(reader, "\x1B"), std::vector<int>{WN_KEY_ESC});
    EXPECT_FALSE(reader.in_paste());
    EXPECT_EQ(codes_read(reader, "\x1B[A"), std::vector<int>{WN_KEY_UP});
}

// Text a program wrote holds ESC [ M (delete a line) as often as any other
// sequence; read as the start of a mouse report it took the three bytes
// behind it, here the start of the paste's end marker, and the paste never
// ended: every cursor key after it was dropped.
TEST(KeyReader, APastedDeleteLineSequenceDoesNotSwallowThePastesEnd) {
    wn_key_reader reader;
    EXPECT_EQ(codes_read(reader, "\x1B[200~ab\x1B[M\x1B[201~"), (std::vector<int>{'a', 'b'}));
    EXPECT_FALSE(reader.in_paste());
    EXPECT_EQ(codes_read(reader, "\x1B[A"), std::vector<int>{WN_KEY_UP});
}
