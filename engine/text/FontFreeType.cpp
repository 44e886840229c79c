#include "engine/text/FontFreeType.h"

#include "engine/director/ResetHooks.h"

namespace engine {

namespace {

// The director's reset frees what this class caches.
const bool kResetHookAdded = addDirectorResetHook(kResetOrderFreeType, &FontFreeType::shutdownFreeType);

} // namespace

void FontFreeType::shutdownFreeType() {
    // Labels do not start the library yet: nothing to release.
}

} // namespace engine
