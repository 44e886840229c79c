#include "engine/text/FontFNT.h"

#include "engine/director/ResetHooks.h"

namespace engine {

namespace {

// The director's reset frees what this class caches.
const bool kResetHookAdded = addDirectorResetHook(kResetOrderBitmapFonts, &FontFNT::purgeCachedData);

} // namespace

void FontFNT::purgeCachedData() {
    // No descriptor is parsed yet: the cache is always empty.
}

} // namespace engine
