// Selecting, sorting and preparing the entries of the directory.
#include <algorithm>
#include <cstring>

#include "printer/state.h"

namespace {

const print_entry empty_entry{};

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
    return selection == select_all || field_text(rec.dept_code) == selection;
}

void collect_entry(long slot) {
    if (slot < 0) return;
    const auto index = static_cast<std::size_t>(slot);
    if (state.entry_table.size() <= index) state.entry_table.resize(index + 1, print_entry{});
    print_entry& e = state.entry_table[index];
    const employee_record& r = state.record;
    set_field(e.last_name, field_text(r.last_name));
    set_field(e.first_name, field_text(r.first_name));
    set_field(e.phone_ext, field_text(r.phone_ext));
    set_field(e.dept_code, field_text(r.dept_code));
    e.highlight_flag = r.highlight_flag;
    e.group_mark = r.group_mark;
}

void take_record(const std::string& selection) {
    if (!record_selected(state.record, selection)) return;
    collect_entry(state.entry_count);
    ++state.entry_count;
}

bool select_entries(const char* path, const std::string& selection) {
    return for_each_employee_record(path, state.record, [&] { take_record(selection); });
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
