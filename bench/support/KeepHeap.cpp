// Compiled into every benchmark program: the C library's heap is kept between
// frames from the start, as the engine's own programs keep it (see
// engine/shell/linux/HeapSettings.h; ENGINE_KEEP_HEAP=0 turns it off).

#include "engine/shell/linux/HeapSettings.h"

namespace {

const bool kHeapKept = engine::keepHeapBetweenFrames();

} // namespace
