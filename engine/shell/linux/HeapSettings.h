#pragma once

namespace engine {

// The C library's heap gives memory at its top back to the kernel once more
// than a threshold of it lies free, and serves big blocks from fresh mappings
// that it unmaps when they are freed. The software GL driver allocates and
// frees large blocks in every frame, so the heap shrank at the end of one
// frame and page-faulted the same memory back in during the next: a large
// share of a busy frame's time, and frame times that jumped between runs as
// each process's heap history differed.
//
// keepHeapBetweenFrames raises both thresholds for the process, once, before
// the first frame, so that freed memory stays for the next frame. The
// environment variable ENGINE_KEEP_HEAP=0 leaves the C library's defaults.
// True when the thresholds were set (now or by an earlier call).
bool keepHeapBetweenFrames();

// The thresholds it sets, in bytes.
constexpr long kHeapMmapThreshold = 32L << 20;
constexpr long kHeapTrimThreshold = 256L << 20;

} // namespace engine
