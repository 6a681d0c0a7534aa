// Looking at eight bytes at once (SWAR): the scans over a million records
// of the shell's look-up and export test eight bytes a step instead of one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::uint64_t every_byte = 0x0101010101010101ull;
constexpr std::uint64_t high_bits = 0x8080808080808080ull;

inline std::uint64_t load_eight(const void* p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

// The bytes of x that are zero have their high bit set in the result. A
// byte above a zero one may show too, never one below the lowest, so the
// lowest one shown is exact.
inline std::uint64_t zero_bytes(std::uint64_t x) { return (x - every_byte) & ~x & high_bits; }

// The bytes of x equal to c, as zero_bytes shows them.
inline std::uint64_t bytes_equal(std::uint64_t x, unsigned char c) {
    return zero_bytes(x ^ (c * every_byte));
}

// The place (0 to 7) of the lowest byte shown in a non-zero mask.
inline std::size_t lowest_byte(std::uint64_t mask) {
    return static_cast<std::size_t>(__builtin_ctzll(mask)) / 8;
}

// The length of the text in a field of `width` bytes: up to its first NUL,
// or the whole width when there is none.
inline std::size_t text_length(const char* field, std::size_t width) {
    std::size_t i = 0;
    for (; i + 8 <= width; i += 8)
        if (const std::uint64_t z = zero_bytes(load_eight(field + i))) return i + lowest_byte(z);
    while (i < width && field[i] != '\0') ++i;
    return i;
}
