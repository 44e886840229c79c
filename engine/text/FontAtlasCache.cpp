#include "engine/text/FontAtlasCache.h"

namespace engine {

void FontAtlasCache::purgeCachedData() {
    // No atlas is built yet: the cache is always empty.
}

} // namespace engine
