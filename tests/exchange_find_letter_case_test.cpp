// Looking entries up with letters in any case: every way a letter can be
// typed finds every way the code page can store it, in each of the four
// searched fields, at the start, the end and the inside of a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <cstdint>
#include <cstring>

#include "exchange/find.h"
#include "tests/support/shell_command.h"
#include "text/cp437.h"

namespace {

struct letter_cases {
    const char* capital;  // UTF-8
    const char* small;
};

// Pairs the code page holds both of, and pairs it holds one case of (Á, Ÿ
// and α only small, Γ only capital).
const letter_cases letters[] = {
    {"K", "k"}, {"Ç", "ç"}, {"Ü", "ü"}, {"É", "é"}, {"Ä", "ä"}, {"Å", "å"}, {"Æ", "æ"}, {"Ö", "ö"},
    {"Ñ", "ñ"}, {"Σ", "σ"}, {"Φ", "φ"}, {"Á", "á"}, {"Ÿ", "ÿ"}, {"Α", "α"}, {"Γ", "γ"},
};

enum class field { last_name, first_name, extension, department };
constexpr field fields[] = {field::last_name, field::first_name, field::extension, field::department};

// The one entry of the file, with text in the given field and names
// elsewhere that hold none of the letters.
employee_record entry_with(field f, const std::string& text) {
    switch (f) {
    case field::last_name: return entry(text, "Ww", "1", "D");
    case field::first_name: return entry("Ww", text, "1", "D");
    case field::extension: return entry("Ww", "Ww", text, "D");
    case field::department: return entry("Ww", "Ww", "1", text);
    }
    return {};
}

std::vector<std::string> stored_forms(const letter_cases& l) {
    std::vector<std::string> forms;
    for (const char* typed : {l.capital, l.small}) {
        std::string bytes;
        if (utf8_to_cp437(typed, bytes) == text_converted) forms.push_back(bytes);
    }
    return forms;
}

TEST(FindLetterCase, EveryTypedCaseFindsEveryStoredCaseInEachField) {
    temp_work_dir dir;
    for (const letter_cases& l : letters) {
        const std::vector<std::string> stored = stored_forms(l);
        ASSERT_FALSE(stored.empty()) << l.small;
        for (const std::string& s : stored) {
            // One entry for each field, the letter first and last in it:
            // the bytes a look-up may test before it compares the whole
            // word.
            std::vector<employee_record> entries;
            for (const field f : fields) entries.push_back(entry_with(f, s + "zz" + s));
            write_file_bytes("emplist.dat", bytes_of(entries));
            for (const char* typed : {l.capital, l.small}) {
                const char* other = typed == l.capital ? l.small : l.capital;
                const std::string t = typed;
                for (const std::string& word : {t, t + "zz", "ZZ" + t, t + "zZ" + other, t + "zz" + t}) {
                    const shell_result r = run_shell({"--find", word});
                    EXPECT_EQ(r.status, 0) << "typed " << word << ", stored case of " << l.small;
                    // The heading and the four entries.
                    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5)
                        << "typed " << word << ", stored case of " << l.small << ":\n"
                        << r.out;
                }
            }
        }
    }
}

TEST(FindLetterCase, AnotherLetterWithTheSameBaseIsNoMatch) {
    temp_work_dir dir;
    // E, É and Ê are three letters, not three cases of one.
    write_file_bytes("emplist.dat", bytes_of({entry("\x90va", "Ww")}));  // Éva
    for (const char* word : {"eva", "EVA", "êva", "èva"}) EXPECT_EQ(run_shell({"--find", word}).status, 1) << word;
    EXPECT_EQ(run_shell({"--find", "ÉVA"}).status, 0);
}

// Records and words drawn from a few letters in both cases (and letters
// with one case only), digits and the bytes behind each text (or a text
// that fills its field), looked up
// both by the query and by a plain search of the folded fields: the two
// agree on every pair.
constexpr unsigned char drawn_bytes[] = {'a',  'A',  'l',  'L',  'c',  'C',  '1', 0x80,
                                         0x87, 0x90, 0x82, 0xE4, 0xE5, 0xE2, 0xE0};
constexpr int drawn_records = 300;
constexpr int drawn_words = 200;

struct draw {
    std::uint32_t state = 12345;  // a fixed start: every run draws the same
    std::uint32_t below(std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
    unsigned char byte() { return drawn_bytes[below(sizeof drawn_bytes)]; }
    std::string text(std::size_t longest) {
        std::string t(1 + below(static_cast<std::uint32_t>(longest)), ' ');
        for (char& c : t) c = static_cast<char>(byte());
        return t;
    }
};

// A field holding text, a NUL, and drawn bytes behind it; or, as in a
// damaged record, text to its last byte and no NUL.
template <std::size_t N>
void fill(char (&field)[N], const std::string& text, draw& d) {
    for (std::size_t i = 0; i < N; ++i) field[i] = static_cast<char>(d.byte());
    std::memcpy(field, text.data(), text.size());
    if (text.size() < N) field[text.size()] = '\0';
}

std::string folded(const std::string& text) {
    std::string f = text;
    for (char& c : f) c = static_cast<char>(fold_case(static_cast<unsigned char>(c)));
    return f;
}

// Drawn records, each with its four texts as stored and folded.
struct drawn_directory {
    std::vector<employee_record> records;
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<std::string>> folded_texts;
};

drawn_directory draw_directory(draw& d) {
    drawn_directory dir;
    dir.records.resize(drawn_records);
    for (employee_record& r : dir.records) {
        clear_employee_record(r);
        fill(r.last_name, d.text(sizeof r.last_name), d);
        fill(r.first_name, d.text(sizeof r.first_name), d);
        fill(r.phone_ext, d.text(sizeof r.phone_ext), d);
        fill(r.dept_code, d.text(sizeof r.dept_code), d);
        dir.texts.push_back(
            {field_text(r.last_name), field_text(r.first_name), field_text(r.phone_ext), field_text(r.dept_code)});
        std::vector<std::string> f;
        for (const std::string& text : dir.texts.back()) f.push_back(folded(text));
        dir.folded_texts.push_back(f);
    }
    return dir;
}

// In how many records the look-up finds the word, each checked against a
// plain search of the folded texts; the first record where the two differ
// fails the test.
int checked_matches(const std::string& word, const drawn_directory& dir) {
    entry_query q;
    std::string error;
    if (!q.set_words({cp437_to_utf8(word)}, error)) {
        ADD_FAILURE() << error;
        return 0;
    }
    const std::string key = folded(word);
    int matched = 0;
    for (std::size_t i = 0; i < dir.records.size(); ++i) {
        bool plain = false;
        for (const std::string& text : dir.folded_texts[i]) plain = plain || text.find(key) != std::string::npos;
        if (q.matches(dir.records[i]) != plain) {
            const std::vector<std::string>& t = dir.texts[i];
            ADD_FAILURE() << "word " << cp437_to_utf8(word) << " (" << word.size() << " bytes) "
                          << (plain ? "not found" : "found") << " in record " << i << ": " << cp437_to_utf8(t[0])
                          << " / " << cp437_to_utf8(t[1]) << " / " << cp437_to_utf8(t[2]) << " / "
                          << cp437_to_utf8(t[3]);
            return matched;
        }
        matched += plain;
    }
    return matched;
}

TEST(FindLetterCase, TheQueryFindsWhatAPlainSearchOfTheFoldedFieldsFinds) {
    draw d;
    const drawn_directory dir = draw_directory(d);
    int matched = 0;
    for (int w = 0; w < drawn_words; ++w) matched += checked_matches(d.text(4), dir);
    // Enough of both answers that a wrong one would show.
    EXPECT_GT(matched, drawn_records * drawn_words / 50);
    EXPECT_LT(matched, drawn_records * drawn_words / 2);
}

// The look-up first passes over records without the word's first byte
// at a place a word may start and its last byte the word's length on:
// words of every length, drawn and cut from the records' own texts (so
// that many are found, the longest filling a field), are found exactly
// where a plain search of the folded fields finds them.
TEST(FindLetterCase, WordsOfEveryLengthAreFoundWhereAPlainSearchFindsThem) {
    draw d;
    const drawn_directory dir = draw_directory(d);
    constexpr std::size_t longest_word = sizeof(employee_record::last_name) + 1;
    constexpr int words_per_length = 40;
    for (std::size_t length = 1; length <= longest_word; ++length) {
        int matched = 0;
        for (int w = 0; w < words_per_length; ++w) {
            std::string word = d.text(1);
            word.resize(length);
            for (char& c : word) c = static_cast<char>(d.byte());
            // Every second word cut from a text long enough, drawn until
            // one is.
            constexpr int tries = 1000;
            for (int t = 0; w % 2 == 1 && t < tries; ++t) {
                const std::string& text = dir.texts[d.below(drawn_records)][d.below(4)];
                if (text.size() < length) continue;
                word = text.substr(d.below(static_cast<std::uint32_t>(text.size() - length + 1)), length);
                break;
            }
            matched += checked_matches(word, dir);
        }
        // Words cut from the texts are found, up to the widest field.
        if (length <= sizeof(employee_record::last_name)) {
            EXPECT_GT(matched, 0) << length;
        }
    }
}

}  // namespace
