// A stored field of at most 16 bytes looked at as one 16-byte vector (GCC's
// vector types: one instruction for each step where the processor has
// them), for the export's writers, which take most fields this way. The
// field must have 16 bytes of memory from its start; the bytes behind its
// text are looked at but never count.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace short_field {

constexpr std::size_t bytes = 16;

typedef unsigned char vector __attribute__((vector_size(bytes)));
typedef signed char signed_vector __attribute__((vector_size(bytes)));

// Each byte's place in the field.
constexpr vector places = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

inline vector load(const char* field) {
    vector v;
    std::memcpy(&v, field, sizeof v);
    return v;
}

// The length of the text of a field `width` bytes wide: to its first NUL
// or its width. Without a branch on where the text ends, which differs
// from record to record.
inline std::size_t text_length(const vector& v, const char* field, std::size_t width) {
    if constexpr (std::endian::native != std::endian::little) return strnlen(field, width);
    std::uint64_t zero[2];
    const vector nul = v == 0;
    std::memcpy(zero, &nul, sizeof zero);
    // countr_zero of a half without a zero byte is 64: eight bytes.
    const std::size_t in_low = static_cast<std::size_t>(std::countr_zero(zero[0])) / 8;
    const std::size_t in_high = static_cast<std::size_t>(std::countr_zero(zero[1])) / 8;
    const std::size_t length = in_low < 8 ? in_low : 8 + in_high;
    return length < width ? length : width;
}

// All ones in the first n bytes, zero behind.
inline vector first_bytes(std::size_t n) { return places < static_cast<unsigned char>(n); }

// Whether any byte set in the mask is set.
inline bool any(const vector& mask) {
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// The bytes that are a control byte (below 32, or 127) or above 127.
inline vector not_printable_ascii(const vector& v) {
    // Signed, the bytes from 128 up are below zero, so one compare finds
    // them and the control bytes.
    return reinterpret_cast<vector>(reinterpret_cast<signed_vector>(v) < ' ') | (v == 0x7F);
}

}  // namespace short_field
