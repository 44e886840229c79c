#include "engine/shell/linux/HeapSettings.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine {

bool keepHeapBetweenFrames() {
    static std::once_flag once;
    static bool set = false;
    std::call_once(once, [] {
        const char* choice = std::getenv("ENGINE_KEEP_HEAP");
        if (choice && std::strcmp(choice, "0") == 0) {
            return;
        }
        // 32 MiB is the largest block size the C library lets us keep out of
        // fresh mappings; setting either value also stops it from adjusting
        // them on its own.
        set = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kHeapMmapThreshold)) == 1 &&
              mallopt(M_TRIM_THRESHOLD, static_cast<int>(kHeapTrimThreshold)) == 1;
    });
    return set;
}

} // namespace engine
