#pragma once

// What a page of the engine demo is given.

#include <string>

namespace demo {

struct PageContext {
    // The demo's built asset folder.
    std::string assetDir;
};

} // namespace demo
