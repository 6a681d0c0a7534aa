// Looking entries up with letters in any case: every way a letter can be
// typed finds every way the code page can store it, in each of the four
// searched fields, at the start, the end and the inside of a word.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    {"K", "k"}, {"Ç", "ç"}, {"Ü", "ü"}, {"É", "é"}, {"Ä", "ä"}, {"Å", "å"}, {"Æ", "æ"},
    {"Ö", "ö"}, {"Ñ", "ñ"}, {"Σ", "σ"}, {"Φ", "φ"}, {"Á", "á"}, {"Ÿ", "ÿ"}, {"Α", "α"},
    {"Γ", "γ"},
};

enum class field { last_name, first_name, extension, department };
constexpr field fields[] = {field::last_name, field::first_name, field::extension,
                            field::department};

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
            for (const field f : fields) {
                // The letter first and last: the bytes a look-up may test
                // before it compares the whole word.
                write_file_bytes("emplist.dat", bytes_of({entry_with(f, s + "zz" + s)}));
                for (const char* typed : {l.capital, l.small}) {
                    const char* other = typed == l.capital ? l.small : l.capital;
                    const std::string t = typed;
                    for (const std::string& word :
                         {t, t + "zz", "ZZ" + t, t + "zZ" + other, t + "zz" + t}) {
                        const shell_result r = run_shell({"--find", word});
                        EXPECT_EQ(r.status, 0)
                            << "typed " << word << ", stored case of " << l.small << " in field "
                            << static_cast<int>(f);
                        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << word;
                    }
                }
            }
        }
    }
}

TEST(FindLetterCase, AnotherLetterWithTheSameBaseIsNoMatch) {
    temp_work_dir dir;
    // E, É and Ê are three letters, not three cases of one.
    write_file_bytes("emplist.dat", bytes_of({entry("\x90va", "Ww")}));  // Éva
    for (const char* word : {"eva", "EVA", "êva", "èva"})
        EXPECT_EQ(run_shell({"--find", word}).status, 1) << word;
    EXPECT_EQ(run_shell({"--find", "ÉVA"}).status, 0);
}

}  // namespace
