#pragma once

// The pages of the engine demo: each builds one scene.

#include <string>

namespace engine {
class Scene;
}

namespace demo {

// What a page may need to build its scene.
struct PageContext {
    // The demo's built asset folder.
    std::string assetDir;
};

// Builds a page's scene, autoreleased; null when it cannot be built.
using PageFactory = engine::Scene* (*)(const PageContext& context);

} // namespace demo
