// Replaces the global operator new and delete with ones that count allocations while
// switched on (single-threaded use). Include it in one source file of a test program.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Counts heap allocations while switched on (single-threaded use).
std::atomic<bool> countingAllocations{false};
std::atomic<long> allocations{0};

}  // namespace

// The replacements pair malloc with free throughout; GCC cannot see that across them.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    if (countingAllocations) ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (countingAllocations) ++allocations;
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
