#include "engine/text/FontAtlasCache.h"

#include "engine/director/ResetHooks.h"

namespace engine {

namespace {

// The director's reset frees what this class caches.
const bool kResetHookAdded = addDirectorResetHook(kResetOrderFontAtlases, &FontAtlasCache::purgeCachedData);

} // namespace

void FontAtlasCache::purgeCachedData() {
    // No atlas is built yet: the cache is always empty.
}

} // namespace engine
