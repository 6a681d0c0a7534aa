// Data-entry fields and forms on the test backend: what a field shows, how
// its keys edit it, what reaches its buffer, the checks of number and
// patterned fields, and how wm_frmget walks the slots.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "screen/kit.h"
#include "screen/test_backend.h"
#include "tests/support/case_names.h"
#include "tests/support/form_handle.h"
#include "tests/support/screen_frames.h"
#include "tests/support/screen_picture.h"

namespace {

// The window every test works in: interior row 0 is screen row 6, interior
// column 0 is screen column 11.
constexpr int win_row = 5;
constexpr int win_col = 10;
// The frame takes one row and one column of the window, so the interior begins one further in: row
// 6 and column 11. Positions given to the field calls count from the interior, those read back
// from the screen count from the screen, and top and left convert between them.
constexpr int top = win_row + 1;
constexpr int left = win_col + 1;
// The two attributes differ only in the foreground, white against yellow on the same blue, which
// is enough for the colour pictures to tell a window cell (W) from a field cell (Y).
constexpr int win_attr = 0x1F;
constexpr int field_attr = 0x1E;

// A prompt of 6 characters at interior (2, 1): the input area starts at
// screen column left + 7.
constexpr const char* prompt = "Name: ";
constexpr int field_row = top + 2;
// With the values above the input area starts at screen row 8, column 11 + 1 + 6 = 18. The 6 is
// the length of the prompt, so a change to the prompt's text must change it too.
constexpr int input_col = left + 1 + 6;

// Compared with the screen character by character. Some tests look for this text and others for
// its absence; the latter would pass for nothing if the wording here drifted from the kit's, which
// is what AcceptPromptShowsOnRow24 guards against.
const char* const accept_text = "[Press ENTER or ESCAPE to Accept, any other key to Edit]";

// Base of all tests here. A test queues keys on the backend and then runs a field or form. When
// the kit waits for a key and the queue is empty, the wait throws wn_script_exhausted; the tests
// use this to stop in the middle of editing and look at the frame that was up at that moment.
class Form : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend goes in before any other kit call, so that clearing the screen and creating
        // the window already work on the test's own screen.
        wn_set_backend(&keys);
        wn_clear_screen();
        w = wn_create(WN_STYLE_FRAME, win_row, win_col, 60, 12, win_attr, 0x70);
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // with a null window.
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override {
        wn_clear_screen();
        // The kit was given a pointer to the member keys, which is destroyed with the fixture soon
        // after this. Taking it back here keeps the kit from holding a pointer to a dead object.
        wn_set_backend(nullptr);
    }

    // A buffer of `size` bytes filled with '#' so that stray writes show,
    // starting with `text` and its NUL.
    static std::vector<char> buffer(const std::string& text, std::size_t size = 32) {
        std::vector<char> b(size, '#');
        // Copies the NUL as well, so the text must be shorter than size. "Jo" in the default 32
        // bytes gives J, o, NUL and 29 times '#'. A field of width n writes n characters and a
        // NUL, so size must also be at least n + 1.
        std::memcpy(b.data(), text.c_str(), text.size() + 1);
        return b;
    }

    int run_text(char* buf, int width, const char* help = "", const char* error = "") {
        // WN_FIELD_RUN edits the field at once, without a form, which is why the form is null and
        // the slot 0. The result is the key that left the field.
        return wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', width, buf, help, error);
    }

    // Where text starts on row 24 of the screen as it now stands, or npos.
    static std::size_t status_pos(const std::string& text) { return wn_screen_row(24).find(text); }

    // The screen as it was shown while the kit waited for its last key.
    std::string shown_row(int r) const {
        std::string s;
        // Reads the frame kept at the last wait, not the screen as it stands now. A cell holds a
        // code page byte, so the string can be compared with ASCII text directly.
        for (const wn_cell& c : keys.last_frame().cells[r]) s += static_cast<char>(c.ch);
        return s;
    }
    int shown_attr(int r, std::size_t c) const { return keys.last_frame().cells[r][c].attr; }
    // A message on row 24 is up only while the kit waits for the key that closes it, so tests that
    // expect one search this frame. After a call has returned, status_pos on the live screen tells
    // whether the message is gone again.
    std::size_t shown_status_pos(const std::string& text) const { return shown_row(24).find(text); }
    const wn_frame& shown() const { return keys.last_frame(); }

    wn_test_backend keys;
    wn_window* w = nullptr;
};

// ---------------------------------------------------------------------------
// What a field shows

TEST_F(Form, PromptInWindowAttributeThenTextThenFillInFieldAttribute) {
    auto b = buffer("Jo");
    keys.key(WN_KEY_ENTER);
    run_text(b.data(), 5);

    // From interior column 0; nothing beyond the input area.
    EXPECT_TRUE(shows(wn_screen(), field_row, left, "| Name: Jo___ |"));
    // Seven W cells are the blank interior column 0 and the six characters of the prompt, then
    // come the five cells of the input area, filled or not, and one window cell behind them that
    // must keep its colour.
    EXPECT_TRUE(coloured(wn_screen(), field_row, left, "|WWWWWWWYYYYYW|"));
}

TEST_F(Form, BufferIsShownUpToWidthAndBlanksShowAsBlanks) {
    auto b = buffer("a b abcdefgh");
    // No key is queued, so the throw comes at the first wait, when the field has been drawn but
    // nothing typed.
    EXPECT_THROW(run_text(b.data(), 6), wn_script_exhausted);
    // Width 6 shows the first six characters, "a b ab". Seven cells are read so that the blank in
    // the seventh proves that the rest of the buffer does not spill over the input area.
    EXPECT_EQ(at(field_row, input_col, 7), "a b ab ");
}

TEST_F(Form, CursorIsShownAtTheEditingPlaceAndHiddenAfterLeaving) {
    auto b = buffer("");
    keys.text("ab");
    EXPECT_THROW(run_text(b.data(), 5), wn_script_exhausted);
    EXPECT_TRUE(shown().cursor_visible);
    EXPECT_EQ(shown().cursor_row, field_row);
    EXPECT_EQ(shown().cursor_col, input_col + 2);

    // Editing starts on the first place, so these five letters fill all five places whatever the
    // field held before. A sixth place does not exist: the cursor stays at input_col + 4, column
    // 22, instead of moving to 23.
    keys.text("defgh");  // a full field keeps the cursor on its last place
    EXPECT_THROW(run_text(b.data(), 5), wn_script_exhausted);
    EXPECT_EQ(shown().cursor_col, input_col + 4);

    keys.key(WN_KEY_ENTER);
    run_text(b.data(), 5);
    EXPECT_FALSE(wn_screen().cursor_visible);
}

TEST_F(Form, EnteringAFieldPutsTheCursorOnItsFirstPlace) {
    auto b = buffer("abc");
    EXPECT_THROW(run_text(b.data(), 5), wn_script_exhausted);
    EXPECT_EQ(shown().cursor_col, input_col);
}

// ---------------------------------------------------------------------------
// Editing keys

struct edit_case {
    // by_case_name turns this into the name of the test instance, and googletest takes only unique
    // names made of letters, digits and underscores.
    const char* name;
    const char* initial;
    std::vector<int> keys;  // then Enter
    // Padded with blanks to the width, where the shown column has the fill character in the same
    // empty places.
    const char* stored;     // the buffer after leaving (width 5)
    const char* shown;      // the input area after leaving
};

std::vector<int> chars(const char* s) {
    std::vector<int> v;
    // The cast keeps bytes from 0x80 up positive. Where char is signed, a plain conversion would
    // give a negative number that equals no key code.
    for (; *s; ++s) v.push_back(static_cast<unsigned char>(*s));
    return v;
}

// Takes the first list by value and extends that copy, so a case can be written as typed text
// followed by editing keys, as in cat(chars("abcde"), {BS, BS}).
std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const int L = WN_KEY_LEFT, R = WN_KEY_RIGHT, BS = WN_KEY_BACKSPACE, DEL = WN_KEY_DELETE, HOME = WN_KEY_HOME,
          END = WN_KEY_END;

// All cases run at width 5. Typing replaces the character at the cursor, while Backspace and
// Delete close up. After a full field the cursor shows on the last place but counts as behind it
// for Backspace: "abcde", End, Backspace gives "abcd", deleting the e and not the d. Left from
// there goes to the fourth place, so X gives "abcXe". Further letters keep replacing the last
// place: "abcdefg" ends as "abcdg".
const edit_case edit_cases[] = {
    {"TypingIntoEmpty", "", chars("abc"), "abc  ", "abc__"},
    {"TypingOverwritesFromTheStart", "hello", chars("J"), "Jello", "Jello"},
    {"TypingAppendsAtTheEnd", "ab", {END, 'c'}, "abc  ", "abc__"},
    {"FullFieldOverwritesTheLastPlace", "", chars("abcdefg"), "abcdg", "abcdg"},
    {"BlanksTypedStayBlanks", "", chars(" a "), " a   ", " a __"},
    {"BackspaceAtTheStartDoesNothing", "abc", {BS}, "abc  ", "abc__"},
    {"BackspaceDeletesBeforeTheCursorClosingUp", "abcde", {R, R, BS}, "acde ", "acde_"},
    {"BackspaceAfterTheEndOfAFullField", "abcde", {END, BS}, "abcd ", "abcd_"},
    {"BackspaceAfterTypingAFullField", "", cat(chars("abcde"), {BS, BS}), "abc  ", "abc__"},
    {"DeleteAtTheCursorClosingUp", "abcde", {R, DEL}, "acde ", "acde_"},
    {"DeleteAtTheEndDoesNothing", "abc", {END, DEL}, "abc  ", "abc__"},
    {"LeftFromTheEnd", "abc", {END, L, 'X'}, "abX  ", "abX__"},
    {"LeftFromAfterAFullField", "abcde", {END, L, 'X'}, "abcXe", "abcXe"},
    {"LeftAtTheStartStays", "abc", {L, 'X'}, "Xbc  ", "Xbc__"},
    {"RightStopsAtTheEndOfTheText", "ab", {R, R, R, R, 'X'}, "abX  ", "abX__"},
    {"RightStopsAtTheLastPlace", "abcde", {R, R, R, R, R, R, 'X'}, "abcdX", "abcdX"},
    {"HomeGoesToTheStart", "abc", {END, HOME, 'X'}, "Xbc  ", "Xbc__"},
    {"EndGoesAfterTheLastCharacter", "a c", {END, 'X'}, "a cX ", "a cX_"},
    {"OtherKeysAreIgnored", "abc", {WN_KEY_INSERT, 0x3C00, 0x4900, 1, 31}, "abc  ", "abc__"},
    // The code page's letters and signs beyond ASCII are typed as their
    // bytes: here Ç, à, ß and the block ▓.
    {"CodePageLettersAreTyped", "", {0x80, 0x85, 0xE1, 0xB2}, "\x80\x85\xE1\xB2 ", "\x80\x85\xE1\xB2_"},
    {"ClearingAFieldWithDelete", "Y", {DEL}, "     ", "_____"},
    // Only the empty places come back as blanks: an underscore typed, or one
    // the buffer held, is a character like any other and stays.
    {"TypedUnderscoresAreKept", "", chars("_a_b"), "_a_b ", "_a_b_"},
    {"UnderscoresFromTheBufferAreKept", "x_", {}, "x_   ", "x____"},
};

// Form already derives from testing::Test, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class EditKeys : public Form, public ::testing::WithParamInterface<edit_case> {};

TEST_P(EditKeys, StoresAndShows) {
    const edit_case& c = GetParam();
    auto b = buffer(c.initial);
    for (int k : c.keys) keys.key(k);
    keys.key(WN_KEY_ENTER);
    EXPECT_EQ(run_text(b.data(), 5), WN_KEY_ENTER);
    EXPECT_EQ(std::string(b.data()), c.stored);
    // Places 0 to 4 hold the text and 5 the NUL, so 6 is the first byte the field must leave
    // alone.
    EXPECT_EQ(b[6], '#') << "nothing written after the NUL";
    EXPECT_EQ(at(field_row, input_col, 5), c.shown);
    // Keys left in the queue would mean that the field was left too early, by a key that should
    // have edited it or been ignored.
    EXPECT_EQ(keys.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, EditKeys, ::testing::ValuesIn(edit_cases), by_case_name);

TEST_F(Form, UpperCaseFieldUpperCasesLettersAsTyped) {
    auto b = buffer("");
    keys.text("aBz1-y").key(WN_KEY_ENTER);
    wn_gutext(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', 8, b.data(), "", "");
    EXPECT_EQ(std::string(b.data()), "ABZ1-Y  ");
    EXPECT_EQ(at(field_row, input_col, 8), "ABZ1-Y__");
}

// Beyond a to z nothing is upper-cased: é stays é (0x82), not É (0x90).
TEST_F(Form, UpperCaseFieldLeavesLettersBeyondAToZAsTyped) {
    auto b = buffer("");
    // bytes() feeds UTF-8 as a terminal sends it, in contrast to key(), which takes a finished key
    // code. The letters arrive in the buffer as single code page bytes, é as 0x82 and ñ as 0xA4.
    keys.bytes("\u00E9a\u00F1").key(WN_KEY_ENTER);
    wn_gutext(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', 4, b.data(), "", "");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x82A"
    // would be read as one number.
    EXPECT_EQ(std::string(b.data()),
              "\x82"
              "A\xA4 ");
}

// A character the code page does not hold rings the bell, once, and the
// field goes on as it was; so does it at any other wait.
TEST_F(Form, RefusedCharacterRingsTheBellAndLeavesTheFieldUnchanged) {
    auto b = buffer("ab");
    keys.key(WN_KEY_END).bytes("\u20AC").text("c").bytes("\u4E2D\U0001F600").key(WN_KEY_ENTER);
    wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', 5, b.data(), "", "");
    EXPECT_EQ(std::string(b.data()), "abc  ");
    // One bell each for the euro sign, the Chinese character and the emoji. The count goes by
    // characters and not by their three or four bytes.
    EXPECT_EQ(keys.bells, 3);

    keys.bytes("\u20ACx");
    // The wait passes over the refused euro sign and returns the next key. The bell count runs on
    // from the 3 above.
    EXPECT_EQ(wn_getkey(), 'x');
    EXPECT_EQ(keys.bells, 4);
}

// A letter and the combining mark typed after it (as input methods and
// pastes of decomposed text send them) are the one letter they spell where
// the code page holds it; a mark that spells nothing rings the bell.
struct mark_case {
    const char* name;
    bool upper;
    std::string typed;   // the keys, as the terminal sends them
    // Its length is also the width the field is run with, so the trailing blanks matter: "Jos\x82
    // " makes a field of five places.
    std::string stored;  // the buffer afterwards, blanks to the width
    int bells;
};

// In the upper-case field the e has become E by the time its mark arrives, so the two spell É,
// 0x90; an é sent as one character stays 0x82 there. The paste case wraps its text in the
// terminal's bracketed paste sequences, ESC [200~ and ESC [201~. A second acute on é spells
// nothing: it rings once, é stays, and the x goes into the next place.
const mark_case mark_cases[] = {
    {"AcuteAfterE", false, "Jose\u0301", "Jos\x82 ", 0},
    {"DiaeresisAfterU", false, "Mu\u0308ller", "M\x81ller", 0},
    {"UpperCaseFieldComposesTheCapital", true, "ve\u0301nt", "V\x90NT ", 0},
    {"PasteOfDecomposedLetters", false, "\x1B[200~e\u0301U\u0308n\u0303\x1B[201~", "\x82\x9A\xA4   ", 0},
    {"MarkOnALetterAlreadyAccented", false, "e\u0301\u0301x", "\x82x    ", 1},
    {"MarkSpellingNothing", false, "x\u0301y", "xy    ", 1},
    {"MarkAtTheStart", false, "\u0301ab", "ab    ", 1},
    // The mark goes to the letter before the cursor, not the text's end.
    {"MarkAfterACursorMove", false, "ab\x1B[D\x1B[Da\u0300",
     "\x85"
     "b    ",
     0},
};

class CombiningMarks : public Form, public ::testing::WithParamInterface<mark_case> {};

TEST_P(CombiningMarks, MakeOneLetterWithTheLetterBefore) {
    const mark_case& c = GetParam();
    auto b = buffer("");
    keys.bytes(c.typed).key(WN_KEY_ENTER);
    // Taken from the expected text, so the comparison below covers the whole field, blanks
    // included.
    const int width = static_cast<int>(c.stored.size());
    (c.upper ? wn_gutext : wn_gtext)(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', width, b.data(), "",
                                     "");
    EXPECT_EQ(std::string(b.data()), c.stored);
    EXPECT_EQ(keys.bells, c.bells);
}

INSTANTIATE_TEST_SUITE_P(Typed, CombiningMarks, ::testing::ValuesIn(mark_cases), by_case_name);

// Outside a text field a combining mark is a character the code page
// lacks: the bell, and nothing typed.
TEST_F(Form, AMarkInADateOrAtAKeyWaitRingsTheBell) {
    auto b = buffer("");
    int m = 0, d = 0, y = 0;
    // The mark comes between the first and the second digit. It must neither alter the 1 nor take
    // up a place, so the digits 1 and 20101 still make 12/01/01.
    keys.text("1").bytes("\u0301").text("20101").key(WN_KEY_ENTER);
    wn_gdate(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', &m, &d, &y, b.data(), "", "");
    EXPECT_EQ(std::string(b.data()), "12/01/01");
    EXPECT_EQ(keys.bells, 1);
    keys.bytes("\u0301q");
    EXPECT_EQ(wn_getkey(), 'q');
    EXPECT_EQ(keys.bells, 2);
}

TEST_F(Form, EmptyPlacesShowTheFillAndComeBackAsBlanksWhateverTheFill) {
    auto b = buffer("");
    keys.text("a.").key(WN_KEY_ENTER);
    wn_gtext(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '.', 5, b.data(), "", "");
    EXPECT_EQ(std::string(b.data()), "a.   ");
    // The typed full stop and the three fill characters look the same on the screen, yet the
    // buffer above holds "a." and three blanks. What is empty must therefore be known apart from
    // what the cells show.
    EXPECT_EQ(at(field_row, input_col, 5), "a....");
}

TEST_F(Form, WidthOneFieldTakesOneCharacter) {
    auto b = buffer("");
    // The only place is also the last one, so the n replaces the y instead of being refused.
    keys.text("yn").key(WN_KEY_ENTER);
    wn_gutext(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', 1, b.data(), "", "");
    EXPECT_EQ(std::string(b.data()), "N");
}

// ---------------------------------------------------------------------------
// Leaving a field run at once

class LeavingKeys : public Form, public ::testing::WithParamInterface<int> {};

TEST_P(LeavingKeys, ReturnsTheKeyAndCopiesTheText) {
    auto b = buffer("old");
    keys.text("ne").key(GetParam());
    EXPECT_EQ(run_text(b.data(), 4), GetParam());
    // "ne" replaces the first two letters of "old" and the d stays, then one blank fills width 4.
    // The same holds for Escape: it too copies the text to the buffer.
    EXPECT_EQ(std::string(b.data()), "ned ");
    EXPECT_EQ(keys.pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, LeavingKeys,
                         ::testing::Values(WN_KEY_ENTER, WN_KEY_TAB, WN_KEY_DOWN, WN_KEY_UP, WN_KEY_SHIFT_TAB,
                                           WN_KEY_ESC));

TEST_F(Form, AFieldRunAgainShowsWhatItStored) {
    auto b = buffer("");
    keys.text(" 5").key(WN_KEY_ENTER);
    run_text(b.data(), 2);
    ASSERT_EQ(std::string(b.data()), " 5");
    EXPECT_THROW(run_text(b.data(), 2), wn_script_exhausted);
    // The blank stands before the last character and so counts as typed: it comes back as a blank
    // and not as the fill. Only the empty places behind the text show the fill.
    EXPECT_EQ(at(field_row, input_col, 2), " 5");
}

// ---------------------------------------------------------------------------
// Help on F1

TEST_F(Form, HelpShowsOnRow24UntilAKey) {
    auto b = buffer("");
    keys.key(WN_KEY_F1);
    // F1 is the last key queued, so the throw comes from the wait that would close the help. The
    // frame looked at below is therefore the one with the help on it.
    EXPECT_THROW(run_text(b.data(), 5, "Enter In First Name."), wn_script_exhausted);
    const auto pos = shown_status_pos("Enter In First Name.");
    ASSERT_NE(pos, std::string::npos);
    EXPECT_EQ(shown_attr(24, pos), 0x70);
    EXPECT_FALSE(shown().cursor_visible);
}

TEST_F(Form, HelpKeyIsConsumedAndRow24Restored) {
    const std::string before = wn_screen_row(24);
    auto b = buffer("");
    // The x closes the help and must not reach the field; the a is the first character typed into
    // it.
    keys.key(WN_KEY_F1).key('x').text("a").key(WN_KEY_ENTER);
    EXPECT_EQ(run_text(b.data(), 5, "Enter In First Name."), WN_KEY_ENTER);
    EXPECT_EQ(std::string(b.data()), "a    ");
    EXPECT_EQ(wn_screen_row(24), before);
}

TEST_F(Form, EmptyHelpShowsNothingOnF1) {
    const std::string before = wn_screen_row(24);
    auto b = buffer("");
    // Without a help text there is no message to close, so the x after F1 is typed into the field
    // instead of being swallowed.
    keys.key(WN_KEY_F1).text("x");
    EXPECT_THROW(run_text(b.data(), 5, ""), wn_script_exhausted);
    EXPECT_EQ(wn_screen_row(24), before);
    EXPECT_EQ(at(field_row, input_col, 5), "x____");
}

// ---------------------------------------------------------------------------
// Number fields

struct int_case {
    const char* name;
    const char* typed;
    int width;
    int min;
    int max;
    bool passes;
    int value;  // when it passes
    // Expected for refused entries too: the text reaches the buffer whether or not the number
    // passes.
    const char* stored;
};

// An empty or blank field passes as 0 even when 0 is out of range, as with 1 to 15 in the first
// two cases, while a typed 0 is refused for the same range. A sign counts as one of the places, so
// "-99999" needs width 6. Blanks may stand before the number but not inside it, and letters never
// get into the field: "a5b" leaves 5.
const int_case int_cases[] = {
    {"EmptyCountsAsZero", "", 2, 1, 15, true, 0, "  "},
    {"BlanksOnlyCountAsZero", "  ", 2, 1, 15, true, 0, "  "},
    {"InRange", "7", 2, 0, 15, true, 7, "7 "},
    {"UpperBound", "15", 2, 0, 15, true, 15, "15"},
    {"LowerBound", "0", 2, 0, 15, true, 0, "0 "},
    {"AboveMax", "16", 2, 0, 15, false, 0, "16"},
    {"BelowMin", "0", 2, 1, 15, false, 0, "0 "},
    {"Negative", "-5", 2, -9, 9, true, -5, "-5"},
    {"PlusSign", "+3", 2, 0, 9, true, 3, "+3"},
    {"LeadingBlank", " 5", 2, 0, 9, true, 5, " 5"},
    {"SignAlone", "-", 2, -9, 9, false, 0, "- "},
    {"BlankInside", "1 2", 3, 0, 999, false, 0, "1 2"},
    {"SignAfterDigit", "1-", 2, -9, 99, false, 0, "1-"},
    {"LettersAreNotTaken", "a5b", 2, 0, 9, true, 5, "5 "},
    {"SixDigits", "-99999", 6, -100000, 100000, true, -99999, "-99999"},
};

class IntField : public Form, public ::testing::WithParamInterface<int_case> {};

TEST_P(IntField, ChecksRangeAndStoresValue) {
    const int_case& c = GetParam();
    auto b = buffer("");
    // A value that no case expects, so that a refused entry can be seen to have left it alone.
    int value = 4242;
    keys.text(c.typed).key(WN_KEY_ENTER);
    auto run = [&] {
        return wn_gint(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', &value, c.width, c.min, c.max,
                       b.data(), "", "Number Must Be Between 1 And 15.");
    };
    if (c.passes) {
        EXPECT_EQ(run(), WN_KEY_ENTER);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(status_pos("Number Must Be"), std::string::npos);
    } else {
        // The error waits for a key, and the script has none left.
        EXPECT_THROW(run(), wn_script_exhausted);
        const auto pos = shown_status_pos("Number Must Be Between 1 And 15.");
        ASSERT_NE(pos, std::string::npos);
        EXPECT_EQ(shown_attr(24, pos), 0x70);
        EXPECT_EQ(value, 4242) << "a refused number is not stored";
    }
    EXPECT_EQ(std::string(b.data()), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Values, IntField, ::testing::ValuesIn(int_cases), by_case_name);

TEST_F(Form, RefusedNumberIsEditedAgainAfterTheErrorKey) {
    auto b = buffer("");
    int value = -1;
    const std::string before = wn_screen_row(24);
    // 16 refused; the key after the error is consumed; the same field is
    // edited again with its text, cursor on the first place.
    keys.text("16").key(WN_KEY_ENTER).key('z').keys({WN_KEY_DELETE, WN_KEY_DELETE}).text("9");
    keys.key(WN_KEY_TAB);
    EXPECT_EQ(wn_gint(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', &value, 2, 0, 15, b.data(), "",
                      "Number Must Be Between 1 And 15."),
              WN_KEY_TAB);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(std::string(b.data()), "9 ");
    EXPECT_EQ(wn_screen_row(24), before);
}

TEST_F(Form, EscapeLeavesANumberFieldWithoutTheCheck) {
    auto b = buffer("");
    int value = -1;
    keys.text("99").key(WN_KEY_ESC);
    EXPECT_EQ(wn_gint(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', &value, 2, 0, 15, b.data(), "",
                      "Number Must Be Between 1 And 15."),
              WN_KEY_ESC);
    // 99 lies outside 0 to 15, and with Enter the field would show the error and go on. Escape
    // returns at once and still leaves the typed text in the buffer.
    EXPECT_EQ(std::string(b.data()), "99");
    EXPECT_EQ(keys.pending(), 0u);
}

// ---------------------------------------------------------------------------
// Patterned fields

enum class pattern { date, phone, ssn };

struct pattern_case {
    const char* name;
    pattern kind;
    const char* initial;
    std::vector<int> keys;  // then Enter
    bool passes;
    const char* stored;  // the buffer after leaving, also on refusal
    int n1, n2, n3;      // the numbers when it passes
};

// n must point to three numbers. They are written only when the entry passes, in the order in
// which the groups stand in the field. The help is empty for all three kinds.
int run_pattern(wn_window* w, pattern kind, char* buf, int* n, const char* error) {
    switch (kind) {
    case pattern::date:
        return wn_gdate(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', &n[0], &n[1], &n[2], buf, "",
                        error);
    case pattern::phone:
        return wn_gphone(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', &n[0], &n[1], &n[2], buf, "",
                         error);
    case pattern::ssn: break;
    }
    return wn_gssn(WN_FIELD_RUN, nullptr, 0, w, 2, 1, prompt, field_attr, '_', &n[0], &n[1], &n[2], buf, "", error);
}

// Unlike in text fields, digits keep their places: Delete and Backspace empty a place without
// closing up, so 12/25/99 with the 2 of the day deleted reads "12/ 5/99", day 5. The cursor steps
// over literals, so after 123 two Backspaces empty the 3 and then the 2 across the slash. An entry
// with no digits passes as zeros, but once a digit is there each group needs at least one: "12/25/
// " is refused, while "1 /2 / 9" passes as 1, 2 and 9.
const pattern_case pattern_cases[] = {
    {"DateTyped", pattern::date, "", chars("122599"), true, "12/25/99", 12, 25, 99},
    {"DateEmptyPasses", pattern::date, "", {}, true, "  /  /  ", 0, 0, 0},
    {"DateFromBuffer", pattern::date, "01/02/03", {}, true, "01/02/03", 1, 2, 3},
    {"DateBufferNonDigitsAreEmpty", pattern::date, "1x-2_/a3", {}, true, "1 /2 / 3", 1, 2, 3},
    {"DateMonth13Refused", pattern::date, "", chars("132599"), false, "13/25/99", 0, 0, 0},
    {"DateMonth0Refused", pattern::date, "", chars("002599"), false, "00/25/99", 0, 0, 0},
    {"DateDay0Refused", pattern::date, "", chars("120099"), false, "12/00/99", 0, 0, 0},
    {"DateDay32Refused", pattern::date, "", chars("013200"), false, "01/32/00", 0, 0, 0},
    {"DateDay31Year00", pattern::date, "", chars("013100"), true, "01/31/00", 1, 31, 0},
    {"DateMissingGroupRefused", pattern::date, "", chars("1225"), false, "12/25/  ", 0, 0, 0},
    {"DatePartialGroupsReadTheirDigits", pattern::date, "", {'1', R, '2', R, R, '9'}, true, "1 /2 / 9", 1, 2, 9},
    {"DateNonDigitsIgnored", pattern::date, "", chars("1a2/ 2-5x99"), true, "12/25/99", 12, 25, 99},
    {"DateFullKeepsLastPlace", pattern::date, "", chars("12259987"), true, "12/25/97", 12, 25, 97},
    {"DateBackspaceEmptiesThePlaceBefore",
     pattern::date,
     "12/25/99",
     {END, BS, BS, '0', '1'},
     true,
     "12/25/01",
     12,
     25,
     1},
    {"DateBackspaceAcrossALiteral", pattern::date, "", cat(chars("123"), {BS, BS, '5'}), false, "15/  /  ", 0, 0, 0},
    {"DateDeleteEmptiesThePlace", pattern::date, "12/25/99", {R, R, DEL}, true, "12/ 5/99", 12, 5, 99},
    {"DateLeftRightOverAllPlaces",
     pattern::date,
     "",
     {R, R, R, R, '7', L, L, '3', HOME, R, '1'},
     true,
     " 1/ 3/7 ",
     1,
     3,
     7},
    {"DateEndAfterTheLastFilledPlace", pattern::date, "01/  /  ", {END, '2'}, false, "01/2 /  ", 0, 0, 0},
    {"DateClearedPasses", pattern::date, "12/25/99", {END, BS, BS, BS, BS, BS, BS}, true, "  /  /  ", 0, 0, 0},
    {"PhoneTyped", pattern::phone, "", chars("5551234567"), true, "(555) 123-4567", 555, 123, 4567},
    {"PhoneEmptyPasses", pattern::phone, "", {}, true, "(   )    -    ", 0, 0, 0},
    {"PhoneMissingNumberRefused", pattern::phone, "", chars("555123"), false, "(555) 123-    ", 0, 0, 0},
    {"PhonePartialGroups", pattern::phone, "", {'5', R, R, '1', R, R, '4', '5'}, true, "(5  ) 1  -45  ", 5, 1, 45},
    {"SsnTyped", pattern::ssn, "", chars("123456789"), true, "123-45-6789", 123, 45, 6789},
    {"SsnEmptyPasses", pattern::ssn, "", {}, true, "   -  -    ", 0, 0, 0},
    {"SsnMissingNumberRefused", pattern::ssn, "", chars("12345"), false, "123-45-    ", 0, 0, 0},
    {"SsnZerosPass", pattern::ssn, "", chars("000000000"), true, "000-00-0000", 0, 0, 0},
};

class PatternField : public Form, public ::testing::WithParamInterface<pattern_case> {};

TEST_P(PatternField, ChecksAndStores) {
    const pattern_case& c = GetParam();
    auto b = buffer(c.initial);
    // -7 cannot come from digits, so it shows whether a number was written.
    int n[3] = {-7, -7, -7};
    for (int k : c.keys) keys.key(k);
    keys.key(WN_KEY_ENTER);
    if (c.passes) {
        EXPECT_EQ(run_pattern(w, c.kind, b.data(), n, "Bad Entry."), WN_KEY_ENTER);
        EXPECT_EQ(n[0], c.n1);
        EXPECT_EQ(n[1], c.n2);
        EXPECT_EQ(n[2], c.n3);
        EXPECT_EQ(status_pos("Bad Entry."), std::string::npos);
    } else {
        EXPECT_THROW(run_pattern(w, c.kind, b.data(), n, "Bad Entry."), wn_script_exhausted);
        const auto pos = shown_status_pos("Bad Entry.");
        ASSERT_NE(pos, std::string::npos);
        EXPECT_EQ(shown_attr(24, pos), 0x70);
        EXPECT_EQ(n[0], -7) << "a refused entry stores no numbers";
    }
    const std::string stored = c.stored;
    EXPECT_EQ(std::string(b.data()), stored);
    // The NUL stands at stored.size(), for a date at index 8, so the next byte must still be the
    // filler.
    EXPECT_EQ(b[stored.size() + 1], '#') << "nothing written after the NUL";
    // The field shows the stored text with the fill in empty digit places
    // and the literals in place.
    std::string shown = stored;
    const char* pat = c.kind == pattern::date    ? "##/##/##"
                      : c.kind == pattern::phone ? "(###) ###-####"
                                                 : "###-##-####";
    // Only digit places show the fill. The blank after the closing bracket of a phone number is a
    // literal, so testing for a blank alone would wrongly expect an underscore there.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (pat[i] == '#' && shown[i] == ' ') shown[i] = '_';
    EXPECT_EQ(at(field_row, input_col, static_cast<int>(shown.size())), shown);
    // The literals are drawn in the field's attribute like the digits, so the whole input area has
    // one colour.
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(attr(field_row, input_col + static_cast<int>(i)), field_attr);
}

INSTANTIATE_TEST_SUITE_P(Fields, PatternField, ::testing::ValuesIn(pattern_cases), by_case_name);

TEST_F(Form, EmptyPatternShowsLiteralsAndFill) {
    auto b = buffer("");
    int n[3];
    EXPECT_THROW(run_pattern(w, pattern::phone, b.data(), n, ""), wn_script_exhausted);
    EXPECT_TRUE(shows(wn_screen(), field_row, left, "| Name: (___) ___-____|"));
    // The cursor skips the literal at the start.
    EXPECT_EQ(shown().cursor_col, input_col + 1);
    // Counted from input_col, the three fives go to places 1 to 3. The cursor then passes the
    // bracket and the blank at 4 and 5, the 1 goes to place 6, and the cursor ends on 7.
    keys.text("5551");
    EXPECT_THROW(run_pattern(w, pattern::phone, b.data(), n, ""), wn_script_exhausted);
    EXPECT_EQ(shown().cursor_col, input_col + 7) << "past \") \"";
}

TEST_F(Form, RefusedDateIsEditedAgainAfterTheErrorKey) {
    auto b = buffer("");
    int n[3] = {};
    const std::string before = wn_screen_row(24);
    // The q only closes the message. The cursor is back on the first digit, so "12" replaces the
    // 13 and the rest, 25/99, is kept from the refused entry.
    keys.text("132599").key(WN_KEY_ENTER).key('q').text("12").key(WN_KEY_ENTER);
    EXPECT_EQ(run_pattern(w, pattern::date, b.data(), n, "Invalid Date."), WN_KEY_ENTER);
    EXPECT_EQ(std::string(b.data()), "12/25/99");
    EXPECT_EQ(n[0], 12);
    EXPECT_EQ(wn_screen_row(24), before);
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(Form, RefusalWithoutErrorTextShowsNothingAndEditsAgain) {
    auto b = buffer("");
    int n[3] = {};
    const std::string before = wn_screen_row(24);
    // No message waits for a key: the digits after Up go into the field.
    keys.text("132599").key(WN_KEY_UP);
    // The wait that runs dry is the field's own: after the silent refusal it is being edited
    // again, and row 24 was never touched.
    EXPECT_THROW(run_pattern(w, pattern::date, b.data(), n, ""), wn_script_exhausted);
    EXPECT_EQ(wn_screen_row(24), before);
    // Six digits fill all the places, so it does not matter what the first run left in the buffer.
    // The 11 then replaces the refused month, and the second Up, now passing the check, is the key
    // returned.
    keys.text("132599").key(WN_KEY_UP).text("11").key(WN_KEY_UP);
    EXPECT_EQ(run_pattern(w, pattern::date, b.data(), n, ""), WN_KEY_UP);
    EXPECT_EQ(std::string(b.data()), "11/25/99");
}

TEST_F(Form, EscapeLeavesAPatternWithoutTheCheck) {
    auto b = buffer("");
    int n[3] = {};
    keys.text("13").key(WN_KEY_ESC);
    EXPECT_EQ(run_pattern(w, pattern::date, b.data(), n, "Invalid Date."), WN_KEY_ESC);
    // Month 13 and two empty groups would each be refused on Enter. Escape stores them as they
    // are.
    EXPECT_EQ(std::string(b.data()), "13/  /  ");
    EXPECT_EQ(keys.pending(), 0u);
}

// ---------------------------------------------------------------------------
// Forms

class FormRun : public Form {
protected:
    // Three text fields of width 4 at interior rows 1, 2, 3, column 2.
    void define_three(wn_form* f) {
        // Defining a field only records it in its slot, and 0 means it was taken. Nothing is drawn
        // or edited until wm_frmget runs the form.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(
                wn_gtext(WN_FIELD_DEFINE, f, i, w, 1 + i, 2, prompts[i], field_attr, '_', 4, bufs[i].data(), "", ""),
                0);
    }
    std::string stored(int i) const { return bufs[i].data(); }
    // The input area of slot i on screen.
    std::string area(int i) const { return at(top + 1 + i, left + 2 + 3, 4); }

    const char* prompts[3] = {"A: ", "B: ", "C: "};
    // wm_frmget is given only the form, yet it reads and writes these buffers, so the form works
    // through the addresses passed when the fields were defined. They must stay valid and unmoved
    // until it is done. The three different letters show which slot a text came from.
    std::vector<char> bufs[3] = {buffer("a"), buffer("b"), buffer("c")};
};

TEST_F(FormRun, ShowsEveryFieldBeforeEditing) {
    form_ptr f(wn_frmnew(3));
    define_three(f.get());
    EXPECT_TRUE(shows(wn_screen(), top + 1, left + 2, "|       |")) << "defining draws nothing";
    // The throw comes at the first wait, in slot 0, and by then all three fields must be on the
    // screen.
    EXPECT_THROW(wm_frmget(f.get()), wn_script_exhausted);
    // From interior row 1, column 2.
    EXPECT_TRUE(shows(wn_screen(), top + 1, left + 2, R"(
        |A: a___|
        |B: b___|
        |C: c___|
    )"));
    EXPECT_TRUE(coloured(wn_screen(), top + 1, left + 2, R"(
        |WWWYYYY|
        |WWWYYYY|
        |WWWYYYY|
    )"));
    // Editing starts in slot 0.
    EXPECT_TRUE(shown().cursor_visible);
    EXPECT_EQ(shown().cursor_row, top + 1);
    EXPECT_EQ(shown().cursor_col, left + 5);
}

TEST_F(FormRun, ForwardKeysWalkTheSlotsAndEnterAccepts) {
    form_ptr f(wn_frmnew(3));
    define_three(f.get());
    // Enter, Tab and Down each go on to the next slot. Down on the last slot leads to the accept
    // prompt, and the Enter on the next line answers that one.
    keys.text("x").key(WN_KEY_ENTER).text("y").key(WN_KEY_TAB).text("z").key(WN_KEY_DOWN);
    keys.key(WN_KEY_ENTER);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ACCEPTED);
    EXPECT_EQ(stored(0), "x   ");
    EXPECT_EQ(stored(1), "y   ");
    EXPECT_EQ(stored(2), "z   ");
    // The fields stay drawn; the prompt row is restored; no cursor.
    EXPECT_EQ(area(0), "x___");
    EXPECT_EQ(area(2), "z___");
    EXPECT_EQ(status_pos(accept_text), std::string::npos);
    EXPECT_FALSE(wn_screen().cursor_visible);
}

// A paste fills the fields, line ends going on as Enter does, but answers
// no prompt: its Enter after the last field accepts nothing, its letters
// send nobody back to editing, and a key typed after it decides.
TEST_F(FormRun, APasteTypesIntoTheFieldsButNeverAcceptsTheForm) {
    form_ptr f(wn_frmnew(3));
    define_three(f.get());
    // The first three line ends leave the three fields, the third one bringing up the prompt. The
    // rest of the paste, a line end and the q, is dropped there, and the Enter typed afterwards
    // accepts. If the q had counted as an answer, slot 0 would be in editing again.
    keys.bytes("\x1B[200~x\ry\rz\r\rq\x1B[201~").key(WN_KEY_ENTER);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ACCEPTED);
    EXPECT_EQ(stored(0), "x   ");
    EXPECT_EQ(stored(1), "y   ");
    EXPECT_EQ(stored(2), "z   ");
    EXPECT_EQ(keys.pending(), 0u);
    // The paste alone leaves the form waiting at the prompt.
    form_ptr g(wn_frmnew(3));
    define_three(g.get());
    keys.bytes("\x1B[200~a\rb\rc\r\r\x1B[201~");
    EXPECT_THROW(wm_frmget(g.get()), wn_script_exhausted);
    EXPECT_NE(shown_status_pos(accept_text), std::string::npos);
}

TEST_F(FormRun, BackKeysGoToThePreviousSlotAndStayOnTheFirst) {
    form_ptr f(wn_frmnew(3));
    define_three(f.get());
    // Up and Shift-Tab in the first slot leave it and enter it again with the cursor on its first
    // place, so the 1 replaces the a and the 2 replaces the 1.
    keys.key(WN_KEY_UP).text("1").key(WN_KEY_SHIFT_TAB).text("2");  // both in slot 0
    keys.key(WN_KEY_ENTER).text("3").key(WN_KEY_ENTER);             // slot 1
    keys.text("4").key(WN_KEY_UP);                                  // slot 2, back
    keys.text("5").key(WN_KEY_SHIFT_TAB);                           // slot 1, back
    // The slot now holds "2" and three blanks. End takes those blanks for empty places and stops
    // right after the 2, so the 6 makes "26".
    keys.key(WN_KEY_END).text("6").key(WN_KEY_ENTER);               // slot 0 again
    keys.key(WN_KEY_ENTER).key(WN_KEY_ENTER);                       // slots 1, 2
    keys.key(WN_KEY_ENTER);                                         // accept
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ACCEPTED);
    EXPECT_EQ(stored(0), "26  ");
    EXPECT_EQ(stored(1), "5   ");
    EXPECT_EQ(stored(2), "4   ");
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(FormRun, EscapeReturnsAtOnceAfterCopyingAndLeavesUnreachedFieldsAlone) {
    // Replaced before the fields are defined: assigning a new vector moves the text to other
    // storage, and a form defined earlier would still hold the old address.
    bufs[2] = buffer("cc");
    bufs[2][5] = '\0';  // "cc\0##\0": every byte must stay
    form_ptr f(wn_frmnew(3));
    define_three(f.get());
    const std::vector<char> untouched = bufs[2];
    keys.text("x").key(WN_KEY_ENTER).text("y").key(WN_KEY_ESC);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ESCAPED);
    EXPECT_EQ(stored(0), "x   ");
    EXPECT_EQ(stored(1), "y   ");
    // Compares all 32 bytes, not just the string, so padding the field to its width or rewriting
    // its NUL would show.
    EXPECT_EQ(bufs[2], untouched);
    EXPECT_EQ(status_pos(accept_text), std::string::npos);
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(FormRun, EscapeSkipsTheCheckOfAFormField) {
    form_ptr f(wn_frmnew(1));
    auto b = buffer("");
    int n[3] = {};
    wn_gdate(WN_FIELD_DEFINE, f.get(), 0, w, 1, 2, "D: ", field_attr, '_', &n[0], &n[1], &n[2], b.data(), "",
             "Invalid Date.");
    keys.text("99").key(WN_KEY_ESC);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ESCAPED);
    // The incomplete month 99 is stored as typed, and the call returned although no key was queued
    // to close an error message.
    EXPECT_EQ(std::string(b.data()), "99/  /  ");
}

TEST_F(FormRun, AcceptPromptShowsOnRow24) {
    form_ptr f(wn_frmnew(3));
    define_three(f.get());
    // One Enter for each of the three slots. Nothing is left to answer the prompt, so its wait
    // throws and the last frame shows it.
    keys.keys({WN_KEY_ENTER, WN_KEY_ENTER, WN_KEY_ENTER});
    EXPECT_THROW(wm_frmget(f.get()), wn_script_exhausted);
    const auto pos = shown_status_pos(accept_text);
    ASSERT_NE(pos, std::string::npos);
    EXPECT_EQ(shown_attr(24, pos), 0x70);
    EXPECT_FALSE(shown().cursor_visible);
}

TEST_F(FormRun, EscapeOnTheAcceptPromptReturnsMinusTwo) {
    form_ptr f(wn_frmnew(3));
    define_three(f.get());
    keys.keys({WN_KEY_ENTER, WN_KEY_ENTER, WN_KEY_ENTER, WN_KEY_ESC});
    // The same result as Escape inside a field, but here all the fields have been left before, so
    // their buffers already hold the padded texts. The caller can't rely on the buffers being
    // unchanged after an escape.
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ESCAPED);
    EXPECT_EQ(stored(2), "c   ");
}

TEST_F(FormRun, OtherKeyOnTheAcceptPromptEditsAgainFromTheFirst) {
    form_ptr f(wn_frmnew(3));
    define_three(f.get());
    const std::string before = wn_screen_row(24);
    keys.keys({WN_KEY_ENTER, WN_KEY_ENTER, WN_KEY_ENTER});
    keys.key('k');  // consumed by the prompt
    // In the second round Q replaces the a in slot 0, slot 1 is passed unchanged, and R replaces
    // the c in slot 2. The k must not show up in slot 0.
    keys.text("Q").key(WN_KEY_ENTER).key(WN_KEY_ENTER).text("R").key(WN_KEY_ENTER);
    keys.key(WN_KEY_ENTER);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ACCEPTED);
    EXPECT_EQ(stored(0), "Q   ");
    EXPECT_EQ(stored(1), "b   ");
    EXPECT_EQ(stored(2), "R   ");
    EXPECT_EQ(wn_screen_row(24), before);
}

TEST_F(FormRun, FieldsReachedAgainKeepTheirFill) {
    form_ptr f(wn_frmnew(3));
    define_three(f.get());
    keys.key(WN_KEY_ENTER).key(WN_KEY_UP);
    EXPECT_THROW(wm_frmget(f.get()), wn_script_exhausted);
    EXPECT_EQ(stored(0), "a   ");
    // The first visit stored "a" with three blanks. On coming back these count as empty places and
    // show the fill again, not blanks.
    EXPECT_EQ(area(0), "a___");
}

TEST_F(FormRun, SlotsNeverDefinedAreSkipped) {
    form_ptr f(wn_frmnew(5));
    auto b0 = buffer(""), b3 = buffer("");
    wn_gtext(WN_FIELD_DEFINE, f.get(), 1, w, 1, 2, "P: ", field_attr, '_', 3, b0.data(), "", "");
    wn_gutext(WN_FIELD_DEFINE, f.get(), 3, w, 2, 2, "Q: ", field_attr, '_', 3, b3.data(), "", "");
    // Only slots 1 and 3 are defined. Enter goes from 1 over 2 to 3, and the first Up goes back to
    // 1. The second Up finds no defined slot before it and stays, so the c replaces the a. On the
    // next line one Enter leaves slot 1, one leaves slot 3 past the undefined 4, and the last
    // accepts.
    keys.text("a").key(WN_KEY_ENTER).text("b").key(WN_KEY_UP).key(WN_KEY_UP).text("c");
    keys.key(WN_KEY_ENTER).key(WN_KEY_ENTER).key(WN_KEY_ENTER);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ACCEPTED);
    EXPECT_EQ(std::string(b0.data()), "c  ");
    EXPECT_EQ(std::string(b3.data()), "B  ");
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(FormRun, AFailedCheckInAFormEditsTheSameSlot) {
    form_ptr f(wn_frmnew(2));
    auto bi = buffer(""), bt = buffer("");
    int value = -1;
    wn_gint(WN_FIELD_DEFINE, f.get(), 0, w, 1, 1, "First Name: ", field_attr, '_', &value, 2, 0, 15, bi.data(),
            "Enter The Length Of Selected Field", "Number Must Be Between 1 And 15.");
    wn_gtext(WN_FIELD_DEFINE, f.get(), 1, w, 2, 1, "File: ", field_attr, '_', 5, bt.data(), "", "");
    keys.text("20").key(WN_KEY_TAB);
    EXPECT_THROW(wm_frmget(f.get()), wn_script_exhausted);
    EXPECT_NE(shown_status_pos("Number Must Be Between 1 And 15."), std::string::npos);

    // This Escape answers only the error message; it does not leave the form. The field is then
    // edited again from its first place, so the 1 typed next turns 20 into 10, which is in range,
    // and Tab goes on to the file name.
    keys.text("20").key(WN_KEY_TAB).key(WN_KEY_ESC);  // the Escape closes the message
    keys.text("1").key(WN_KEY_TAB).text("f").key(WN_KEY_ENTER).key(WN_KEY_ENTER);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ACCEPTED);
    EXPECT_EQ(value, 10);
    EXPECT_EQ(std::string(bi.data()), "10");
    EXPECT_EQ(std::string(bt.data()), "f    ");
}

TEST_F(FormRun, AFileNameWithUnderscoresComesBackWhole) {
    form_ptr f(wn_frmnew(1));
    auto b = buffer("");
    wn_gtext(WN_FIELD_DEFINE, f.get(), 0, w, 4, 1, "Enter File Name: ", field_attr, '_', 25, b.data(),
             "Enter Filename To Load.", "");
    keys.text("_staff_list.txt").key(WN_KEY_ENTER).key(WN_KEY_ENTER);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ACCEPTED);
    // The name has 15 characters and the field 25 places, which leaves ten blanks. The underscores
    // are the same character as the fill, and they must not be turned into blanks with it, neither
    // at the start nor inside the name.
    EXPECT_EQ(std::string(b.data()), "_staff_list.txt" + std::string(10, ' '));
}

TEST_F(FormRun, EmptyFormGoesStraightToTheAcceptPrompt) {
    form_ptr f(wn_frmnew(2));
    // Any key but Enter or Escape goes back to editing, but with no defined slot there is nothing
    // to edit, so the prompt comes up again and takes the Enter.
    keys.key('x').key(WN_KEY_ENTER);
    EXPECT_EQ(wm_frmget(f.get()), WN_FORM_ACCEPTED);
    EXPECT_EQ(keys.pending(), 0u);
}

TEST_F(FormRun, DefiningOutsideTheSlotsIsRefused) {
    form_ptr f(wn_frmnew(1));
    auto b = buffer("");
    // A form made with one slot has only slot 0. The slot equal to the count, a negative slot and
    // a missing form must each give a result other than 0.
    EXPECT_NE(wn_gtext(WN_FIELD_DEFINE, f.get(), 1, w, 1, 2, "P: ", field_attr, '_', 3, b.data(), "", ""), 0);
    EXPECT_NE(wn_gtext(WN_FIELD_DEFINE, f.get(), -1, w, 1, 2, "P: ", field_attr, '_', 3, b.data(), "", ""), 0);
    EXPECT_NE(wn_gtext(WN_FIELD_DEFINE, nullptr, 0, w, 1, 2, "P: ", field_attr, '_', 3, b.data(), "", ""), 0);
    // Freeing no form must simply return. There is no result to compare, so the test shows it by
    // reaching its end.
    wn_frmfree(nullptr);
}

}  // namespace
