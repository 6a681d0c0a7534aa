// Text fields looked at eight bytes at a time.
#pragma once

#include <cstdint>

// Eight bytes of text read as a number with the first byte as the least
// significant (a little-endian load): a flag bit at the top of each NUL
// byte, exact for the first NUL; later flags may be wrong.
inline std::uint64_t nul_flags(std::uint64_t word) {
    constexpr std::uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    return (word - ones) & ~word & highs;
}
