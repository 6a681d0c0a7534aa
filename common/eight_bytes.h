// Text fields looked at eight bytes at a time (SWAR: a 64-bit number holds
// eight bytes, and a few arithmetic steps test all of them at once). Each
// routine says which plain loop it stands for, why it is used and what its
// introduction measured. "Lowest" and "before" read the number as a
// little-endian machine loads it: the first byte in memory is the lowest.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint64_t every_byte = 0x0101010101010101ull;
constexpr std::uint64_t high_bits = 0x8080808080808080ull;

// Eight bytes from p, as the machine loads them.
inline std::uint64_t load_eight(const void* p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// The bytes of x that are zero have their high bit set in the result. A
// byte above a zero one may show too, never one below the lowest, so the
// lowest one shown is exact.
// Plain: a test of each byte for 0.
inline std::uint64_t zero_bytes(std::uint64_t x) { return (x - every_byte) & ~x & high_bits; }

// The bytes of x equal to c, as zero_bytes shows them.
// Plain: a comparison of each byte; used where the export decides whether a
// cell is plain, which a byte loop made most of the export's time.
inline std::uint64_t bytes_equal(std::uint64_t x, unsigned char c) { return zero_bytes(x ^ (c * every_byte)); }

// The place (0 to 7) of the lowest byte shown in a non-zero mask.
inline std::size_t lowest_byte(std::uint64_t mask) { return static_cast<std::size_t>(std::countr_zero(mask)) / 8; }

// One bits in the bytes of x before its lowest zero byte, zero bits from it
// on; all ones when x has no zero byte.
// Plain: a loop to the first NUL. Used by the printer's copy of a record's
// text fields, which clears the bytes from the NUL on without a loop or a
// library call.
inline std::uint64_t before_zero_mask(std::uint64_t x) {
    const std::uint64_t z = zero_bytes(x);
    const std::uint64_t lowest = z & (0 - z);
    return (lowest >> 7) - 1;
}

// x with its bytes from the lowest zero byte on cleared (all of x when it
// has none). Plain: the same loop, clearing. Used by the shell's look-up,
// which folds and searches the fields a word at a time.
inline std::uint64_t before_first_zero(std::uint64_t x) { return x & before_zero_mask(x); }

// The length of the text in a field of `width` bytes: up to its first NUL,
// or the whole width when there is none.
// Plain: strnlen(field, width). A call for each of the few bytes of a name
// cost more than the name (the printer's and the export's column texts).
inline std::size_t text_length(const char* field, std::size_t width) {
    if constexpr (std::endian::native != std::endian::little) return strnlen(field, width);
    std::size_t i = 0;
    for (; i + 8 <= width; i += 8)
        if (const std::uint64_t z = zero_bytes(load_eight(field + i))) return i + lowest_byte(z);
    while (i < width && field[i] != '\0') ++i;
    return i;
}
