#pragma once
// Large mesh arrays: reserved in blocks the kernel is asked to back with huge pages.
//
// A mesh of a million facets needs 96 MB of vertices and normals. On the virtual machines we run
// on, faulting that in 4 KB pages costs about 400 ms -- more than reading the file -- against
// about 20 ms in 2 MB pages. The advice is only a hint: without transparent huge pages (or
// outside Linux) nothing changes.

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

// Reserves room for n entries, advising huge pages for the whole 2 MB pages inside the block.
// Call it before writing the entries: the advice only helps pages not yet touched.
template <class T>
void reserve_huge(std::vector<T>& v, std::size_t n) {
    v.reserve(n);
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kPage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(v.data());
    const std::uintptr_t end = start + v.capacity() * sizeof(T);
    const std::uintptr_t a = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t b = end & ~(kPage - 1);
    if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#endif
}

// Room for at least n entries, doubling as a vector does, in huge-page-advised blocks.
template <class T>
void ensure_capacity(std::vector<T>& v, std::size_t n) {
    if (n <= v.capacity()) return;
    std::vector<T> plus;
    reserve_huge(plus, std::max(n, 2 * v.capacity()));
    plus.insert(plus.end(), v.begin(), v.end());
    v.swap(plus);
}

}  // namespace kestrel
