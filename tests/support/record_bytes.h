// Employee records for tests: built from their directory fields, and as the
// data file holds them, for tests that check files byte for byte.
#pragma once

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/record.h"

// A record's size, as the tests count records in a file's bytes.
inline constexpr std::size_t SIZE = employee_record_size;

// The text and the NUL that ends it, as a field's bytes begin.
inline std::string with_nul(const std::string& s) { return s + std::string(1, '\0'); }

// A record as the entry form leaves it: the four directory fields, the
// highlight flag ('*' or a blank) and the deletion mark, every other byte
// zero.
inline employee_record employee(const std::string& last, const std::string& first, const std::string& ext = "",
                                const std::string& dept = "", char highlight = ' ', char mark = 0) {
    employee_record r;
    clear_employee_record(r);
    set_field(r.last_name, last);
    set_field(r.first_name, first);
    set_field(r.phone_ext, ext);
    set_field(r.dept_code, dept);
    r.highlight_flag = highlight;
    r.delete_mark = mark;
    return r;
}

// The i-th of a run of numbered last names: the letter and i in `digits`
// places ("N007"), so that they sort as they are numbered.
inline std::string numbered_name(char letter, int digits, int i) {
    std::string number = std::to_string(i);
    if (static_cast<int>(number.size()) < digits) number.insert(0, digits - number.size(), '0');
    return letter + number;
}

// count entries named numbered_name(letter, digits, i), with i as the
// extension, stored last first, so that printing has to sort them.
inline std::vector<employee_record> numbered_entries(int count, char letter, int digits,
                                                     const std::string& first = "") {
    std::vector<employee_record> records;
    for (int i = count - 1; i >= 0; --i)
        records.push_back(employee(numbered_name(letter, digits, i), first, std::to_string(i)));
    return records;
}

// The fields a patterned record is given; those left out keep the pattern.
struct patterned_fields {
    std::optional<std::string> first{}, last{}, ext{}, dept{};
    std::optional<char> highlight{}, group{}, mark{};
};

// A record whose every byte follows a pattern of its own (seed), so that a
// record out of place or a byte changed where it should have been kept
// shows, with the fields given set as the entry form sets them:
//
//     patterned_record('a', {.first = "Ann", .last = "Lee", .mark = '*'})
inline employee_record patterned_record(char seed, const patterned_fields& set = {}) {
    employee_record r;
    auto* p = reinterpret_cast<unsigned char*>(&r);
    for (std::size_t i = 0; i < SIZE; ++i) p[i] = static_cast<unsigned char>('A' + (seed + i) % 26);
    if (set.first) set_field(r.first_name, *set.first);
    if (set.last) set_field(r.last_name, *set.last);
    if (set.ext) set_field(r.phone_ext, *set.ext);
    if (set.dept) set_field(r.dept_code, *set.dept);
    if (set.highlight) r.highlight_flag = *set.highlight;
    if (set.group) r.group_mark = *set.group;
    if (set.mark) r.delete_mark = *set.mark;
    return r;
}

// A record's 221 bytes.
inline std::string record_bytes(const employee_record& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof rec);
}

// The record at an index of a file's bytes; an emptied record when the
// file is shorter.
inline employee_record record_at(const std::string& file, std::size_t index) {
    employee_record r;
    clear_employee_record(r);
    if (file.size() >= (index + 1) * sizeof r) std::memcpy(&r, file.data() + index * sizeof r, sizeof r);
    return r;
}

// Several records, one after another.
inline std::string bytes_of(const std::vector<employee_record>& records) {
    std::string s;
    for (const employee_record& r : records) s += record_bytes(r);
    return s;
}

// What Import ASCII File appends for one line: the two names and the
// extension, five blanks for the department code, blanks in the highlight
// flag and group mark, 0 in the deletion mark, and every other byte zero.
inline std::string imported_record_bytes(const std::string& first, const std::string& last, const std::string& phone) {
    employee_record r;
    clear_employee_record(r);
    set_field(r.first_name, first);
    set_field(r.last_name, last);
    set_field(r.phone_ext, phone);
    set_field(r.dept_code, "     ");
    r.highlight_flag = ' ';
    r.group_mark = ' ';
    r.delete_mark = 0;
    return record_bytes(r);
}
