#pragma once
// Replaces the program's operator new and delete so that a benchmark can
// report how many allocations one frame makes once it is warmed up.
// Include it from exactly one source file of a benchmark program.

#include <atomic>
#include <cstdlib>
#include <new>

// Every operator new in the program is counted here.
static std::atomic<unsigned long long> gNewCalls{0};

// GCC pairs inlined new-expressions with the free below and warns, although
// this operator new is the malloc that the free matches.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    gNewCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
