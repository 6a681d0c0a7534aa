// Sorting the entry table by last name.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "printer/scrivo_state.h"
#include "printer/sorting.h"

namespace {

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
    std::vector<print_entry>& table = scrivo.entry_table;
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
    const auto count = static_cast<std::size_t>(scrivo.entry_count < 0 ? 0 : scrivo.entry_count);
    if (count < 2) return;
    if (count > UINT32_MAX) {
        // Far beyond any employee file; a comparison sort keeps the order.
        auto first = scrivo.entry_table.begin();
        std::stable_sort(first, first + scrivo.entry_count, [](const print_entry& a, const print_entry& b) {
            return sort_key(a) < sort_key(b);
        });
        return;
    }
    std::vector<name_key> keys(count);
    for (std::size_t i = 0; i < count; ++i) keys[i] = sort_key(scrivo.entry_table[i]);
    std::vector<std::uint32_t> order(count), spare(count);
    for (std::uint32_t i = 0; i < count; ++i) order[i] = i;
    sort_from_byte(order, spare, keys, 0, count, 0);
    permute_entries(order);
}

