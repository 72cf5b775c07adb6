#pragma once
// Counts the allocations made while `kestrel::testing::g_counting_allocations` is set, to show that
// the per-step functions allocate nothing. Include it in exactly one file of a test program: it
// replaces the global operator new and delete (weakly, so that a program may bring its own). Left
// out under the address sanitizer, which brings its own allocator: KESTREL_ALLOCATION_COUNTER is
// then 0 and the tests that use it skip.

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KESTREL_ALLOCATION_COUNTER 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTREL_ALLOCATION_COUNTER 0
#endif
#endif
#ifndef KESTREL_ALLOCATION_COUNTER
#define KESTREL_ALLOCATION_COUNTER 1
#endif

namespace kestrel::testing {
inline bool g_counting_allocations = false;
inline long g_allocations = 0;
}  // namespace kestrel::testing

#if KESTREL_ALLOCATION_COUNTER
// The replacement pairs malloc with free, which GCC cannot see through.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((weak)) void* operator new(std::size_t size) {
    if (kestrel::testing::g_counting_allocations) ++kestrel::testing::g_allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
__attribute__((weak)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((weak)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
