#include "engine/text/FontFNT.h"

namespace engine {

void FontFNT::purgeCachedData() {
    // No descriptor is parsed yet: the cache is always empty.
}

} // namespace engine
