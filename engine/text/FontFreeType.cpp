#include "engine/text/FontFreeType.h"

namespace engine {

void FontFreeType::shutdownFreeType() {
    // Labels do not start the library yet: nothing to release.
}

} // namespace engine
