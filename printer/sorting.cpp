// Sorting the entries by last name.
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

// The bytes of the key carried in a sort key; the rest (bytes 12 to 15,
// which only the longest names fill) are read from the table.
constexpr std::size_t carried_bytes = 12;

unsigned carried_byte(const sort_key& k, std::size_t p) {
    return static_cast<unsigned>(p < 8 ? k.head >> (56 - 8 * p) : k.tail >> (88 - 8 * p)) & 0xff;
}

// Byte p of the key.
unsigned key_byte(const sort_key& k, std::size_t p) {
    if (p < carried_bytes) return carried_byte(k, p);
    return static_cast<unsigned char>(scrivo.entry_table[k.slot].last_name[p]);
}

// Whether a's name sorts before b's; equal names by their slots. The carried
// numbers compare the names byte by byte as unsigned values and put a name
// that is a prefix of another first, since its NUL is less than any byte of
// the longer name.
bool before(const sort_key& a, const sort_key& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.tail != b.tail) return a.tail < b.tail;
    // A name that ends within the carried bytes has only NUL bytes behind
    // them: the names are equal.
    if ((a.tail & 0xff) != 0) {
        const int rest = std::memcmp(scrivo.entry_table[a.slot].last_name + carried_bytes,
                                     scrivo.entry_table[b.slot].last_name + carried_bytes, key_width - carried_bytes);
        if (rest != 0) return rest < 0;
    }
    return a.slot < b.slot;
}

sort_key sort_key_of(const print_entry& e, std::uint32_t slot) {
    return {big_endian_word(e.last_name), static_cast<std::uint32_t>(big_endian_word(e.last_name + 8) >> 32), slot};
}

// Buckets this small are finished by a comparison sort: for fewer keys a
// distribution, with its 256 counters, costs more than it saves.
constexpr std::size_t small_bucket = 96;

// Sorts keys[first, last), whose names agree in the bytes before position
// p, by their bytes from p on, keeping equal names in the order they come
// in; spare has room for as many keys.
void sort_from_byte(sort_key* keys, sort_key* spare, std::size_t first, std::size_t last, std::size_t p) {
    for (;;) {
        const std::size_t n = last - first;
        if (n < 2 || p == key_width) return;
        if (n <= small_bucket) {
            // The slot numbers, all different, settle equal names in the
            // order they came in.
            std::sort(keys + first, keys + last, before);
            return;
        }
        std::array<std::uint32_t, 256> tally{};
        for (std::size_t i = first; i < last; ++i) ++tally[key_byte(keys[i], p)];
        const unsigned shared = key_byte(keys[first], p);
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
        for (std::size_t i = first; i < last; ++i) spare[next[key_byte(keys[i], p)]++] = keys[i];
        std::copy(spare + first, spare + last, keys + first);
        for (std::size_t b = 1; b < 256; ++b)
            if (tally[b] > 1) sort_from_byte(keys, spare, bucket_start[b], bucket_start[b + 1], p + 1);
        return;
    }
}

}  // namespace

void sort_entries() {
    const auto count = static_cast<std::size_t>(scrivo.entry_count < 0 ? 0 : scrivo.entry_count);
    big_array<sort_key>& keys = scrivo.sorted;
    keys.clear();
    // Filled by push_back into reserved room: an array made at its full
    // size would first be written with zeros. The selection takes at most
    // most_entries, so every slot has a 32-bit number.
    keys.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) keys.push_back(sort_key_of(scrivo.entry_table[i], i));
    if (count < 2) return;
    // The spare room of the distributions, left as allocated (a vector
    // would first fill it with zeros) and given back before the report is
    // written.
    const big_buffer<sort_key> spare(count);
    sort_from_byte(keys.data(), spare.get(), 0, count, 0);
}
