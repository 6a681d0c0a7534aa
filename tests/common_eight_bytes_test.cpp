// The eight-bytes-at-a-time routines give what the plain loops they stand
// for give: for every place of the first NUL, with and without bytes that
// would be zero only after a borrow (0x01 behind a NUL, 0x80 and above).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/eight_bytes.h"

namespace {

// The fillers put around the NUL: plain text, bytes that borrow (0x01 after
// a 0x00 is where the trick can show a false zero) and high bytes.
const char* const fillers[] = {"ABCDEFGHIJKLMNOPQRSTUVWX",
                               "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01"
                               "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x01",
                               "\x80\xff\x81\xfe\x80\xff\x81\xfe\x80\xff\x81\xfe\x80\xff\x81\xfe\x80\xff\x81\xfe\x80"
                               "\xff\x81\xfe"};

TEST(EightBytes, TextLengthIsStrnlenForEveryPlaceOfTheNul) {
    for (const char* filler : fillers) {
        for (const std::size_t width : {std::size_t{6}, std::size_t{10}, std::size_t{16}, std::size_t{24}}) {
            // nul_at == width: a field with no NUL at all.
            for (std::size_t nul_at = 0; nul_at <= width; ++nul_at) {
                char field[24];
                std::memcpy(field, filler, sizeof field);
                if (nul_at < width) field[nul_at] = '\0';
                EXPECT_EQ(text_length(field, width), strnlen(field, width)) << width << " " << nul_at;
            }
        }
    }
}

TEST(EightBytes, BeforeFirstZeroClearsFromTheFirstNulOn) {
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "the routines read little-endian";
    for (const char* filler : fillers) {
        for (std::size_t nul_at = 0; nul_at <= 8; ++nul_at) {
            unsigned char bytes[8];
            std::memcpy(bytes, filler, sizeof bytes);
            if (nul_at < 8) bytes[nul_at] = 0;
            unsigned char expected[8] = {};
            for (std::size_t i = 0; i < nul_at; ++i) expected[i] = bytes[i];
            const std::uint64_t kept = before_first_zero(load_eight(bytes));
            EXPECT_EQ(std::memcmp(&kept, expected, sizeof expected), 0) << nul_at;
        }
    }
}

TEST(EightBytes, BytesEqualFindsTheFirstMatch) {
    if constexpr (std::endian::native != std::endian::little) GTEST_SKIP() << "the routines read little-endian";
    const std::string text = "ab,cd\"e\x80";
    for (const unsigned char c :
         {static_cast<unsigned char>(','), static_cast<unsigned char>('"'), static_cast<unsigned char>(0x80)}) {
        const std::uint64_t hits = bytes_equal(load_eight(text.data()), c);
        ASSERT_NE(hits, 0u);
        EXPECT_EQ(lowest_byte(hits), text.find(static_cast<char>(c)));
    }
    EXPECT_EQ(bytes_equal(load_eight("abcdefgh"), '\r'), 0u);
}

}  // namespace
