// The printer's large arrays: ordinary memory below a quarter of a huge
// page, a mapping of their own, aligned to a huge page, from there on; a
// table that grows across the boundary keeps its entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "printer/big_arrays.h"
#include "printer/scrivo_state.h"

namespace {

print_entry numbered(std::size_t i) {
    print_entry e{};
    std::memcpy(e.last_name, &i, sizeof i);
    e.group_mark = static_cast<char>(i % 127);
    return e;
}

TEST(BigArrays, ATableGrowingPastAHugePageKeepsEveryEntry) {
    const std::size_t count = 3 * huge_page_size / sizeof(print_entry);
    big_array<print_entry> table;
    for (std::size_t i = 0; i < count; ++i) table.push_back(numbered(i));
    // The last growth moved the table into a mapping of its own.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(table.data()) % huge_page_size, 0u);
    for (std::size_t i = 0; i < count; ++i) {
        const print_entry expected = numbered(i);
        ASSERT_EQ(std::memcmp(&table[i], &expected, sizeof expected), 0) << "entry " << i;
    }
    big_array<print_entry> other;
    other.swap(table);
    EXPECT_EQ(other.size(), count);
}

TEST(BigArrays, ABufferOfEachSizeCanBeWrittenWhole) {
    for (const std::size_t bytes : {std::size_t{1}, big_array_bytes - 1, big_array_bytes, huge_page_size + 1}) {
        SCOPED_TRACE(bytes);
        const big_buffer<unsigned char> buffer(bytes);
        std::memset(buffer.get(), 0xa5, bytes);
        EXPECT_EQ(buffer.get()[bytes - 1], 0xa5);
        if (bytes >= big_array_bytes) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.get()) % huge_page_size, 0u);
        }
    }
}

}  // namespace
