// The printer's large arrays (the entry table and the sort's arrays, tens of
// megabytes for a large file) in huge pages where the system has them.
//
// Why: every 4 KiB page of a fresh array costs a page fault when it is
// first written, and the entries written in sorted order are fetched from
// all over the table, each fetch through a page table walk; with 2 MiB
// pages both nearly vanish. Smaller arrays, and a system without huge
// pages, take ordinary memory.
#pragma once

#include <cstddef>
#include <new>
#include <vector>

constexpr std::size_t huge_page_size = std::size_t{2} << 20;
// From this size on an array is mapped on its own, aligned to and advised
// for huge pages, and takes whole ones: from about a quarter of a huge page
// on, the one fault and clearing of a huge page cost less than the faults
// of the small pages.
constexpr std::size_t big_array_bytes = huge_page_size / 4;

// Memory for bytes bytes, aligned for any type; throws std::bad_alloc.
void* allocate_big(std::size_t bytes);
// Gives back what allocate_big gave for the same size.
void free_big(void* p, std::size_t bytes) noexcept;

template <typename T>
struct big_array_allocator {
    using value_type = T;

    big_array_allocator() = default;
    template <typename U>
    big_array_allocator(const big_array_allocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(allocate_big(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { free_big(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const big_array_allocator<U>&) const noexcept {
        return true;
    }
};

template <typename T>
using big_array = std::vector<T, big_array_allocator<T>>;

// Room for count items of a type that needs no construction, left as it
// comes (a vector would first fill it), given back at scope end.
template <typename T>
class big_buffer {
public:
    explicit big_buffer(std::size_t count) : count_(count), items_(big_array_allocator<T>().allocate(count)) {}
    ~big_buffer() { big_array_allocator<T>().deallocate(items_, count_); }
    big_buffer(const big_buffer&) = delete;
    big_buffer& operator=(const big_buffer&) = delete;

    T* get() const { return items_; }

private:
    std::size_t count_;
    T* items_;
};
