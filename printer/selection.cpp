// Selecting, sorting and preparing the entries of the directory.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "printer/state.h"

namespace {

const print_entry empty_entry{};

// Records read from the employee file at one time: about 64 KiB.
constexpr std::size_t records_per_read = 65536 / employee_record_size;
// The most entries the table is made ready for from the file's size; a
// larger file (the manager never writes one) lets the table grow as it goes.
constexpr std::size_t most_reserved_entries = 65536;

// Copies a text field into a field of the same width: the text up to its
// NUL, cut to width − 1 when it has none, then NUL bytes to the end.
template <std::size_t N>
void copy_field(char (&to)[N], const char (&from)[N]) {
    const std::size_t n = strnlen(from, N - 1);
    std::memcpy(to, from, n);
    std::memset(to + n, 0, N - n);
}

// Unsigned byte order up to the first difference; the shorter of two names
// that agree up to its end comes first.
bool name_before(const print_entry& a, const print_entry& b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a.last_name);
    const auto* y = reinterpret_cast<const unsigned char*>(b.last_name);
    for (std::size_t i = 0; i < sizeof a.last_name; ++i) {
        if (x[i] != y[i]) return x[i] < y[i];
        if (x[i] == 0) return false;
    }
    return false;
}

}  // namespace

bool record_selected(const employee_record& rec, const std::string& selection) {
    if (rec.last_name[0] == '\0') return false;
    if (selection == select_all) return true;
    const std::size_t n = strnlen(rec.dept_code, sizeof rec.dept_code);
    return n == selection.size() && std::memcmp(rec.dept_code, selection.data(), n) == 0;
}

void collect_entry(const employee_record& r, long slot) {
    if (slot < 0) return;
    const auto index = static_cast<std::size_t>(slot);
    if (state.entry_table.size() <= index) state.entry_table.resize(index + 1, print_entry{});
    print_entry& e = state.entry_table[index];
    copy_field(e.last_name, r.last_name);
    copy_field(e.first_name, r.first_name);
    copy_field(e.phone_ext, r.phone_ext);
    copy_field(e.dept_code, r.dept_code);
    e.highlight_flag = r.highlight_flag;
    e.group_mark = r.group_mark;
}

void take_record(const employee_record& rec, const std::string& selection) {
    if (!record_selected(rec, selection)) return;
    collect_entry(rec, state.entry_count);
    ++state.entry_count;
}

bool select_entries(const char* path, const std::string& selection) {
    std::FILE* f = open_for_reading(path);
    if (!f) return false;
    // Whole batches of records go straight from the file into the batch.
    std::setvbuf(f, nullptr, _IONBF, 0);
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0) {
        const auto records = static_cast<std::size_t>(st.st_size) / employee_record_size;
        state.entry_table.reserve(std::min(records, most_reserved_entries));
    }
    std::vector<employee_record> batch(records_per_read);
    for (;;) {
        // fread counts whole records only: a short piece at the end is
        // never taken.
        const std::size_t n = std::fread(batch.data(), sizeof(employee_record), batch.size(), f);
        for (std::size_t i = 0; i < n; ++i) take_record(batch[i], selection);
        if (n < batch.size()) break;
    }
    std::fclose(f);
    return true;
}

void sort_entries() {
    auto first = state.entry_table.begin();
    std::stable_sort(first, first + state.entry_count, name_before);
}

char pad_character() { return state.settings.pad_char == '\0' ? ' ' : state.settings.pad_char; }

void pad_extension(print_entry& entry) {
    const char pad = pad_character();
    std::string ext = field_text(entry.phone_ext);
    if (ext.size() < 9) ext.insert(0, 9 - ext.size(), pad);
    if (ext.empty() || ext.back() == pad) ext.clear();
    set_field(entry.phone_ext, ext);
}

void prepare_entries() {
    const printer_settings& s = state.settings;
    const bool pad = s.printer_disk == 0 && s.columns_per_page != 1;
    const long count = state.entry_count;
    if (count > 0) state.entry_table[0].group_mark = '*';
    for (long i = 0; i < count; ++i) {
        // The slot behind the last entry would get the mark too; it is
        // empty, and an empty slot never starts a group.
        if (i + 1 < count && state.entry_table[i].last_name[0] != state.entry_table[i + 1].last_name[0])
            state.entry_table[i + 1].group_mark = '*';
        if (pad) pad_extension(state.entry_table[i]);
    }
    state.rows = s.rows_per_page < 0 ? 1 : s.rows_per_page;
    state.entries_per_page = state.rows * s.columns_per_page;
}

const print_entry& slot_entry(long slot) {
    if (slot < 0 || slot >= state.entry_count) return empty_entry;
    return state.entry_table[static_cast<std::size_t>(slot)];
}

bool holds_entry(long slot) { return slot_entry(slot).last_name[0] != '\0'; }
