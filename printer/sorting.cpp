// Sorting the entry table by last name.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "printer/scrivo_state.h"
#include "printer/selection.h"
#include "printer/sorting.h"

namespace {

// The bytes of a sort key: a last name and the NUL bytes behind it.
constexpr std::size_t key_width = sizeof(print_entry::last_name);
static_assert(key_width == 16, "a sort key is a 16-byte field");

// Eight bytes of text as a number whose first byte is the most significant,
// so that numbers compare as the bytes do, unsigned.
std::uint64_t big_endian_word(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

// The bytes of the key carried in a sort item; the rest (bytes 12 to 15,
// which only the longest names fill) are read from the table.
constexpr std::size_t carried_bytes = 12;

// One slot to sort with the first bytes of its key beside it: bytes 0 to 7
// and 8 to 11 of the last name's field, NUL bytes and all, as numbers whose
// first byte is the most significant. Comparing them compares the names
// byte by byte as unsigned values and puts a name that is a prefix of
// another first, since its NUL is less than any byte of the longer name.
// The sort moves these whole, 16 bytes each, so it reads and writes memory
// in order instead of looking each key up in the table. (All 16 key bytes
// carried, 24 bytes an item: 31.1 M instructions and 491,000 first-level
// data cache misses for a whole run on 32,767 records, 2-column Epson;
// with 12 carried 29.9 M and 417,000.)
struct sort_item {
    std::uint64_t head;
    std::uint32_t tail;
    std::uint32_t slot;

    unsigned carried_byte(std::size_t p) const {
        return static_cast<unsigned>(p < 8 ? head >> (56 - 8 * p) : tail >> (88 - 8 * p)) & 0xff;
    }
    // Byte p of the key.
    unsigned byte(std::size_t p) const {
        if (p < carried_bytes) return carried_byte(p);
        return static_cast<unsigned char>(scrivo.entry_table[slot].last_name[p]);
    }
    // Whether the name sorts before other's; equal names by their slots.
    bool before(const sort_item& other) const {
        if (head != other.head) return head < other.head;
        if (tail != other.tail) return tail < other.tail;
        // A name that ends within the carried bytes has only NUL bytes
        // behind them: the names are equal.
        if ((tail & 0xff) != 0) {
            const int rest = std::memcmp(scrivo.entry_table[slot].last_name + carried_bytes,
                                         scrivo.entry_table[other.slot].last_name + carried_bytes,
                                         key_width - carried_bytes);
            if (rest != 0) return rest < 0;
        }
        return slot < other.slot;
    }
};

sort_item sort_item_of(const print_entry& e, std::uint32_t slot) {
    return {big_endian_word(e.last_name), static_cast<std::uint32_t>(big_endian_word(e.last_name + 8) >> 32), slot};
}

// Moves the entries into order in place: slot i receives the entry that
// was in slot order[i], one cycle of the permutation at a time; order is
// used up on the way. Each step's source is the last step's target, so the
// fetches wait on one another: cheap while the table is in the cache, and
// it needs no second table, whose fresh pages would cost more there.
void permute_entries(big_array<std::uint32_t>& order) {
    big_array<print_entry>& table = scrivo.entry_table;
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
            table[to] = table[from];
            to = from;
        }
    }
}

// The same into a new table: slot i of it receives the entry in slot
// order[i] of the old, and the new table takes the old one's place. It
// needs a second table for a while, but the writes go in order and the
// fetches do not wait on one another, which is what counts once the table
// is larger than the cache (1,000,000 records, 2-column Epson: the run's
// CPU time 0.52 -> 0.43 s).
void gather_entries(const big_array<std::uint32_t>& order) {
    const big_array<print_entry>& table = scrivo.entry_table;
    // Far enough ahead for a fetch from memory to be done in time.
    constexpr std::size_t fetch_ahead = 16;
    // Filled by push_back into reserved room: a table made at its full size
    // would first be written with zeros.
    big_array<print_entry> sorted;
    sorted.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + fetch_ahead < order.size()) __builtin_prefetch(&table[order[i + fetch_ahead]]);
        sorted.push_back(table[order[i]]);
    }
    scrivo.entry_table.swap(sorted);
}

// Buckets this small are finished by a comparison sort: for fewer items a
// distribution, with its 256 counters, costs more than it saves (32,767
// records, 2-column Epson: 28.1 M instructions a run with buckets of 24,
// 25.9 M with 96; the sort's median time 2.92 -> 2.74 ms).
constexpr std::size_t small_bucket = 96;

// Sorts items[first, last), whose names agree in the bytes before position
// p, by their bytes from p on, keeping equal names in the order they come
// in; spare has room for as many items.
void sort_from_byte(sort_item* items, sort_item* spare, std::size_t first, std::size_t last, std::size_t p) {
    for (;;) {
        const std::size_t n = last - first;
        if (n < 2 || p == key_width) return;
        if (n <= small_bucket) {
            // The slot numbers, all different, settle equal names in the
            // order they came in.
            std::sort(items + first, items + last, [](const sort_item& a, const sort_item& b) { return a.before(b); });
            return;
        }
        std::array<std::uint32_t, 256> tally{};
        for (std::size_t i = first; i < last; ++i) ++tally[items[i].byte(p)];
        const unsigned shared = items[first].byte(p);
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
        std::array<std::size_t, 256> next;
        std::copy(bucket_start.begin(), bucket_start.end() - 1, next.begin());
        for (std::size_t i = first; i < last; ++i) spare[next[items[i].byte(p)]++] = items[i];
        std::copy(spare + first, spare + last, items + first);
        for (std::size_t b = 1; b < 256; ++b)
            if (tally[b] > 1) sort_from_byte(items, spare, bucket_start[b], bucket_start[b + 1], p + 1);
        return;
    }
}

// The slot numbers in the order of their last names: a stable radix sort
// over the bytes of the names, from the first byte on. The items are
// distributed by their first byte, and each bucket with more than one item
// by the next byte, and so on, until the names of a bucket end or differ no
// more; small buckets are finished by a comparison sort. The items go when it
// is done, before the entries move.
big_array<std::uint32_t> sorted_order(std::size_t count) {
    big_array<std::uint32_t> order;
    {
        // The items and the spare room of the distributions in one array,
        // left as allocated (a vector would first fill it with zeros): for
        // 32,767 names 1 MB, one huge page instead of 256 small ones.
        const big_buffer<sort_item> both(2 * count);
        sort_item* const items = both.get();
        for (std::uint32_t i = 0; i < count; ++i) items[i] = sort_item_of(scrivo.entry_table[i], i);
        sort_from_byte(items, items + count, 0, count, 0);
        order.reserve(count);
        for (std::size_t i = 0; i < count; ++i) order.push_back(items[i].slot);
    }
    return order;
}

}  // namespace

void sort_entries() {
    const auto count = static_cast<std::size_t>(scrivo.entry_count < 0 ? 0 : scrivo.entry_count);
    if (count < 2) return;
    // The selection takes at most most_entries, so every slot has a 32-bit
    // number.
    big_array<std::uint32_t> order = sorted_order(count);
    if (count * sizeof(print_entry) > table_cache_bytes) {
        try {
            gather_entries(order);
            return;
        } catch (const std::bad_alloc&) {
            // No room for a second table: the entries move in place.
        }
    }
    permute_entries(order);
}
