#include "printer/big_arrays.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

std::size_t rounded_to_huge_pages(std::size_t bytes) {
    return (bytes + huge_page_size - 1) / huge_page_size * huge_page_size;
}

}  // namespace

void* allocate_big(std::size_t bytes) {
    if (bytes < big_array_bytes) return ::operator new(bytes == 0 ? 1 : bytes);
    const std::size_t size = rounded_to_huge_pages(bytes);
    // One huge page more than needed, so that a start on a huge page
    // boundary lies inside; the rest is given back at once.
    const std::size_t mapped = size + huge_page_size;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = (start + huge_page_size - 1) / huge_page_size * huge_page_size;
    if (aligned > start) munmap(p, aligned - start);
    const std::uintptr_t end = start + mapped;
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    // Only advice: a system without huge pages keeps ordinary ones.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void free_big(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < big_array_bytes) {
        ::operator delete(p);
        return;
    }
    munmap(p, rounded_to_huge_pages(bytes));
}
