// Reading the employee file and selecting the entries of the directory.
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>
#include <sys/stat.h>

#include "common/employee_file.h"
#include "common/eight_bytes.h"
#include "printer/scrivo_state.h"
#include "printer/selection.h"
#include "text/cp437.h"

namespace {

// Copies a text field into a field of the same width: the text up to its
// NUL, cut to width − 1 when it has none, then NUL bytes to the end. On a
// little-endian machine the fields of 9 to 16 bytes go as two numbers of
// eight bytes, read straight from the record, and a shorter one as one
// number, without a loop or a library call: the copy is made for every
// record of the file.
template <std::size_t N>
void copy_field(char (&to)[N], const char (&from)[N]) {
    if constexpr (std::endian::native == std::endian::little && N > 8 && N <= 16) {
        std::uint64_t first, second;
        std::memcpy(&first, from, 8);
        // The last eight bytes of the field, moved down so that the field's
        // ninth byte is the lowest; its last byte is always a NUL.
        std::memcpy(&second, from + N - 8, 8);
        second >>= 8 * (16 - N);
        second &= (std::uint64_t{1} << (8 * (N - 9))) - 1;
        const std::uint64_t keep_first = before_zero_mask(first);
        // The second part counts only when the first holds no NUL.
        const std::uint64_t keep_second = before_zero_mask(second) & (0 - (keep_first >> 63));
        first &= keep_first;
        second &= keep_second;
        std::memcpy(to, &first, 8);
        std::memcpy(to + 8, &second, N - 8);
    } else if constexpr (std::endian::native == std::endian::little && N <= 8) {
        // A short field as one number: its last byte is always a NUL.
        std::uint64_t word = 0;
        std::memcpy(&word, from, N);
        word &= (std::uint64_t{1} << (8 * (N - 1))) - 1;
        word = before_first_zero(word);
        std::memcpy(to, &word, N);
    } else {
        const std::size_t n = strnlen(from, N - 1);
        std::memcpy(to, from, N);
        std::memset(to + n, 0, N - n);
    }
}

// The program's argument, looked at once for a whole file.
class selection_rule {
public:
    explicit selection_rule(const std::string& selection) : all_(selection == select_all), dept_code_(selection) {}

    bool takes(const employee_record& rec) const {
        if (rec.last_name[0] == '\0') return false;
        if (all_) return true;
        const std::size_t n = strnlen(rec.dept_code, sizeof rec.dept_code);
        return n == dept_code_.size() && std::memcmp(rec.dept_code, dept_code_.data(), n) == 0;
    }

private:
    bool all_;
    std::string_view dept_code_;
};

// Takes the record into the next slot when the rule selects it.
void take(const selection_rule& rule, const employee_record& rec) {
    if (!rule.takes(rec)) return;
    collect_entry(rec, scrivo.entry_count);
    ++scrivo.entry_count;
}

}  // namespace

std::string selection_from_argument(std::string_view argument) {
    if (std::all_of(argument.begin(), argument.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::string(argument);
    std::string letters;
    return utf8_to_cp437(argument, letters) == text_converted ? letters : std::string(argument);
}

bool record_selected(const employee_record& rec, const std::string& selection) {
    return selection_rule(selection).takes(rec);
}

void collect_entry(const employee_record& r, long slot) {
    if (slot < 0) return;
    const auto index = static_cast<std::size_t>(slot);
    print_entry e;
    copy_field(e.last_name, r.last_name);
    copy_field(e.first_name, r.first_name);
    copy_field(e.phone_ext, r.phone_ext);
    copy_field(e.dept_code, r.dept_code);
    e.highlight_flag = r.highlight_flag;
    e.group_mark = r.group_mark;
    big_array<print_entry>& table = scrivo.entry_table;
    // The next slot, as the selection fills them, is added whole: growing
    // the table by one would first write the slot with zeros.
    if (index == table.size()) {
        table.push_back(e);
        return;
    }
    if (index > table.size()) table.resize(index + 1);
    table[index] = e;
}

void take_record(const employee_record& rec, const std::string& selection) { take(selection_rule(selection), rec); }

void take_records(std::string_view file_bytes, const std::string& selection) {
    const selection_rule rule(selection);
    employee_record rec;
    for (; file_bytes.size() >= employee_record_size; file_bytes.remove_prefix(employee_record_size)) {
        std::memcpy(&rec, file_bytes.data(), employee_record_size);
        take(rule, rec);
    }
}

failure select_entries(const char* path, const std::string& selection, const lock_wait& wait) {
    employee_file file(path, wait);
    if (failure opened = file.open(employee_access::read)) return opened;
    // Read under the directory's shared lock, so that no writer changes the
    // file meanwhile. It is taken once the file is open: a missing file
    // makes no lock file.
    if (failure locked = file.lock(lock_mode::shared)) return locked;
    struct stat st;
    if (fstat(file.descriptor(), &st) == 0 && st.st_size > 0) {
        const std::size_t records = static_cast<std::size_t>(st.st_size) / employee_record_size;
        if (records > most_entries) return failure_of(failed::read, path, EFBIG);
        // Room for every record the file holds, so that the table is never
        // copied as it grows; what a department leaves unused is never
        // touched and takes no memory.
        try {
            scrivo.entry_table.reserve(records);
        } catch (const std::exception&) {
            // Too large to make room for at once: the table grows as it goes.
        }
    }
    const selection_rule rule(selection);
    return file.read_pieces([&](const employee_record* records, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) take(rule, records[i]);
        return true;
    });
}
