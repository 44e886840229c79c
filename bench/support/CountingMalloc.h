#pragma once
// Counts the C library's allocation calls (malloc, calloc, realloc) that each
// thread makes, whoever calls: our code through operator new, the libraries
// (the physics engine, the sound decoder) and the GL driver. timeFrames
// (OffscreenBench.h) then reports "mallocs_per_frame" beside
// "allocs_per_frame", for the frame's own thread. The calls go on to the C
// library's own allocator, so free and the rest stay as they are.
// Include it from exactly one source file of a benchmark program, before
// OffscreenBench.h.

#include <cstddef>

extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);

namespace benchsupport {

// This thread's calls so far.
inline thread_local unsigned long long tMallocCalls = 0;

inline unsigned long long mallocCallsOnThisThread() { return tMallocCalls; }

} // namespace benchsupport

extern "C" void* malloc(std::size_t size) {
    ++benchsupport::tMallocCalls;
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size) {
    ++benchsupport::tMallocCalls;
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size) {
    ++benchsupport::tMallocCalls;
    return __libc_realloc(pointer, size);
}

#define BENCH_COUNTS_MALLOC 1
