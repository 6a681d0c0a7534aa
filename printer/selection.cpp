// Selecting, sorting and preparing the entries of the directory.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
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

// Of eight bytes of text read as a number with the first byte as the least
// significant: all one bits in the bytes before the first NUL, zero from it
// on (all ones when there is none).
std::uint64_t before_nul(std::uint64_t word) {
    const std::uint64_t flags = nul_flags(word);
    const std::uint64_t first_flag = flags & (0 - flags);
    return (first_flag >> 7) - 1;
}

// Copies a text field into a field of the same width: the text up to its
// NUL, cut to width − 1 when it has none, then NUL bytes to the end. On a
// little-endian machine the fields of 9 to 16 bytes go as two numbers of
// eight bytes, read straight from the record, without a loop.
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
        const std::uint64_t keep_first = before_nul(first);
        // The second part counts only when the first holds no NUL.
        const std::uint64_t keep_second = before_nul(second) & (0 - (keep_first >> 63));
        first &= keep_first;
        second &= keep_second;
        std::memcpy(to, &first, 8);
        std::memcpy(to + 8, &second, N - 8);
    } else {
        const std::size_t n = strnlen(from, N - 1);
        std::memcpy(to, from, N);
        std::memset(to + n, 0, N - n);
    }
}

// The bytes of a sort key: a last name and the NUL bytes behind it.
constexpr std::size_t key_width = sizeof(print_entry::last_name);
using name_key = std::array<unsigned char, key_width>;

// The last name's text with the NUL bytes behind it, which is what the
// field holds. Comparing such keys byte by byte as unsigned values puts a
// name that is a prefix of another first, since its NUL is less than any
// byte of the longer name.
name_key sort_key(const print_entry& e) {
    name_key key;
    std::memcpy(key.data(), e.last_name, key_width);
    return key;
}

// Moves the entries of the table so that slot i receives the entry that was
// in slot order[i], one cycle of the permutation at a time; order is used
// up on the way.
void permute_entries(std::vector<std::uint32_t>& order) {
    std::vector<print_entry>& table = state.entry_table;
    for (std::uint32_t i = 0; i < order.size(); ++i) {
        if (order[i] == i) continue;
        const print_entry held = table[i];
        std::uint32_t to = i;
        for (;;) {
            const std::uint32_t from = order[to];
            order[to] = to;  // in its place
            if (from == i) {
                table[to] = held;
                break;
            }
            // The entries a few steps on in the cycle are asked for
            // ahead, so that the memory fetches overlap.
            std::uint32_t ahead = order[from];
            for (int step = 0; step < 3 && ahead != i; ++step) ahead = order[ahead];
            __builtin_prefetch(&table[ahead]);
            table[to] = table[from];
            to = from;
        }
    }
}

// The program's argument, looked at once for a whole file.
class selection_rule {
public:
    explicit selection_rule(const std::string& selection)
        : all_(selection == select_all), dept_code_(selection) {}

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
    collect_entry(rec, state.entry_count);
    ++state.entry_count;
}

}  // namespace

bool record_selected(const employee_record& rec, const std::string& selection) {
    return selection_rule(selection).takes(rec);
}

void collect_entry(const employee_record& r, long slot) {
    if (slot < 0) return;
    const auto index = static_cast<std::size_t>(slot);
    std::vector<print_entry>& table = state.entry_table;
    if (index >= table.size()) table.resize(index + 1);
    print_entry& e = table[index];
    copy_field(e.last_name, r.last_name);
    copy_field(e.first_name, r.first_name);
    copy_field(e.phone_ext, r.phone_ext);
    copy_field(e.dept_code, r.dept_code);
    e.highlight_flag = r.highlight_flag;
    e.group_mark = r.group_mark;
}

void take_record(const employee_record& rec, const std::string& selection) {
    take(selection_rule(selection), rec);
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
    const selection_rule rule(selection);
    std::vector<employee_record> batch(records_per_read);
    for (;;) {
        // fread counts whole records only: a short piece at the end is
        // never taken.
        const std::size_t n = std::fread(batch.data(), sizeof(employee_record), batch.size(), f);
        for (std::size_t i = 0; i < n; ++i) take(rule, batch[i]);
        if (n < batch.size()) break;
    }
    std::fclose(f);
    return true;
}

namespace {

// Buckets this small are finished by insertion sort.
constexpr std::size_t small_bucket = 24;

// Sorts the slots order[first, last), whose names agree in the bytes before
// position p, by their bytes from p on, keeping equal names in the order
// they come in. keys[slot] is the slot's sort key; spare has the size of
// order.
void sort_from_byte(std::vector<std::uint32_t>& order, std::vector<std::uint32_t>& spare,
                    const std::vector<name_key>& keys, std::size_t first, std::size_t last, std::size_t p) {
    for (;;) {
        const std::size_t n = last - first;
        if (n < 2 || p == key_width) return;
        if (n <= small_bucket) {
            // Stable: a slot moves only in front of greater names.
            for (std::size_t i = first + 1; i < last; ++i) {
                const std::uint32_t slot = order[i];
                const unsigned char* key = keys[slot].data() + p;
                std::size_t j = i;
                for (; j > first && std::memcmp(keys[order[j - 1]].data() + p, key, key_width - p) > 0; --j)
                    order[j] = order[j - 1];
                order[j] = slot;
            }
            return;
        }
        std::array<std::uint32_t, 256> tally{};
        for (std::size_t i = first; i < last; ++i) ++tally[keys[order[i]][p]];
        const unsigned char shared = keys[order[first]][p];
        if (tally[shared] == n) {
            // All alike at p: names that end here are equal, the others go
            // on to the next byte.
            if (shared == 0) return;
            ++p;
            continue;
        }
        // A stable distribution by byte p, then each bucket by the bytes
        // after it; the names of bucket 0 end at p and are equal.
        std::array<std::size_t, 257> bucket_start;
        bucket_start[0] = first;
        for (std::size_t b = 0; b < 256; ++b) bucket_start[b + 1] = bucket_start[b] + tally[b];
        std::array<std::size_t, 256> next = {};
        std::copy(bucket_start.begin(), bucket_start.end() - 1, next.begin());
        for (std::size_t i = first; i < last; ++i) spare[next[keys[order[i]][p]]++] = order[i];
        std::copy(spare.begin() + static_cast<std::ptrdiff_t>(first), spare.begin() + static_cast<std::ptrdiff_t>(last),
                  order.begin() + static_cast<std::ptrdiff_t>(first));
        for (std::size_t b = 1; b < 256; ++b)
            if (tally[b] > 1) sort_from_byte(order, spare, keys, bucket_start[b], bucket_start[b + 1], p + 1);
        return;
    }
}

}  // namespace

// A stable radix sort over the bytes of the last names, from the first byte
// on: the slots are distributed by their first byte, and each bucket with
// more than one slot by the next byte, and so on, until the names of a
// bucket end or differ no more; small buckets are finished by insertion
// sort. The sort moves 32-bit slot numbers; the entries are moved once, at
// the end.
void sort_entries() {
    const auto count = static_cast<std::size_t>(state.entry_count < 0 ? 0 : state.entry_count);
    if (count < 2) return;
    if (count > UINT32_MAX) {
        // Far beyond any employee file; a comparison sort keeps the order.
        auto first = state.entry_table.begin();
        std::stable_sort(first, first + state.entry_count, [](const print_entry& a, const print_entry& b) {
            return sort_key(a) < sort_key(b);
        });
        return;
    }
    std::vector<name_key> keys(count);
    for (std::size_t i = 0; i < count; ++i) keys[i] = sort_key(state.entry_table[i]);
    std::vector<std::uint32_t> order(count), spare(count);
    for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
    sort_from_byte(order, spare, keys, 0, count, 0);
    permute_entries(order);
}

char pad_character() { return state.settings.pad_char == '\0' ? ' ' : state.settings.pad_char; }

void pad_extension(print_entry& entry) {
    constexpr std::size_t width = 9;
    char* ext = entry.phone_ext;
    const char pad = pad_character();
    const std::size_t n = strnlen(ext, sizeof entry.phone_ext);
    if (n == 0 || ext[n - 1] == pad) {
        std::memset(ext, 0, sizeof entry.phone_ext);
        return;
    }
    if (n < width) {
        std::memmove(ext + width - n, ext, n);
        std::memset(ext, pad, width - n);
    }
    ext[width] = '\0';  // a longer text is cut to the nine characters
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
