#pragma once

#include "app/DemoPages.h"

namespace engine {
class Scene;
}

namespace demo {

// Glyph atlases of every kind of font, the statistics on, and a counter.
engine::Scene* createFontsPage(const PageContext& context);

} // namespace demo
