#pragma once

#include <cstdint>

namespace engine {

// Hints the cache to load every line that [begin, end) touches, from the
// line that holds begin: objects need not start on a line, and a range that
// straddles one more line than its size suggests must not lose its last.
// Changes nothing; a range past the end of an object is harmless. ForWrite
// asks for the lines ready to be written.
template <bool ForWrite = false> inline void prefetchLines(const void* begin, const void* end) {
    constexpr uintptr_t kLine = 64;
    const uintptr_t last = reinterpret_cast<uintptr_t>(end);
    for (uintptr_t p = reinterpret_cast<uintptr_t>(begin) & ~(kLine - 1); p < last; p += kLine) {
        __builtin_prefetch(reinterpret_cast<const void*>(p), ForWrite ? 1 : 0);
    }
}

} // namespace engine
