#include "engine/scene/DrawPrimitives.h"

namespace engine {
namespace DrawPrimitives {

void free() {
    // No primitive has set up a program yet: nothing to release.
}

} // namespace DrawPrimitives
} // namespace engine
