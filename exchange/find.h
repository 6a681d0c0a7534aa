// Looking entries up from the shell: every word of a query, without regard
// to letter case, in the first name, last name, extension or department.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/record.h"
#include "exchange/directory_file.h"

// One entry found, its texts in code page 437.
struct found_entry {
    std::string last_name;
    std::string first_name;
    std::string phone_ext;
    std::string dept_code;
    bool marked = false;  // marked for deletion
};

// A query made of words typed in UTF-8.
class entry_query {
public:
    // False, with the reason in error, when the words are not UTF-8 or hold
    // no word at all. Words are split at blanks; a word with a character
    // code page 437 does not hold can match nothing.
    bool set_words(const std::vector<std::string>& texts, std::string& error);
    bool matches(const employee_record& rec) const;

    // A word folded, with its first eight bytes (or fewer) as a number
    // and the mask of them, for comparing it eight bytes at a time.
    struct word {
        std::string text;
        std::uint64_t head = 0;
        std::uint64_t head_mask = 0;
        // Two of its bytes looked for before the word itself: the first
        // and the last, each at its place in the word (at), as the stored
        // bytes that fold to it (a letter's two cases, the same byte twice
        // for anything else), each form sixteen times over for comparing
        // sixteen bytes at once. A byte with more forms than two is not
        // looked for: where one of the two is not, both are the other,
        // and where neither is, looks_for_bytes is false.
        struct looked_for {
            std::size_t at = 0;
            std::array<unsigned char, 16> forms[2]{};
        };
        looked_for looked[2];
        bool looks_for_bytes = false;
    };

    // The words, for the look-up's own loop over many records, and whether
    // one of them can match nothing.
    const std::vector<word>& words() const { return words_; }
    bool impossible() const { return impossible_; }

private:
    std::vector<word> words_;
    bool impossible_ = false;  // a word no entry can hold
};

// Letter case folded for comparison: A to Z and the capitals of code page
// 437 whose small letters it holds (Ç, Ü, É, Ä, Å, Æ, Ö, Ñ, Σ, Φ) become
// those small letters.
unsigned char fold_case(unsigned char byte);

// The entries of the file that the query and the department admit, sorted
// by last name, then first name, as people read them: by the letters
// without their accents and letter case (É with E and e), then by the
// accents, then by the bytes; equal names keep their file order. Entries without a name are
// never listed. The failure when the file cannot be read (read_record_units).
failure find_entries(const char* path, const entry_query& query, const department_filter& dept,
                     std::vector<found_entry>& found);

// The aligned table of found entries in UTF-8, with a heading line; every
// code page 437 character takes one column.
std::string format_found_table(const std::vector<found_entry>& found);
