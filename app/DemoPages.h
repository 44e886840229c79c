#pragma once

#include <string>
#include <vector>

namespace engine {
class Scene;
}

namespace demo {

// What every page of the demo is built with.
struct PageContext {
    // The demo's built asset folder (sprite sheets and whatever else the
    // build makes for the pages).
    std::string assetDir;
};

// Adds the demo's asset folder to the file search paths once, so files that
// name others relative to it find them; answers the folder with its slash.
std::string addAssetSearchPath(const PageContext& context);

// Builds a page: an autoreleased scene, or null when it cannot be made.
using PageFactory = engine::Scene* (*)(const PageContext& context);

struct Page {
    const char* name;
    PageFactory create;
    // What the page shows and what a user can do on it, one line.
    const char* hint;
};

// The pages in the order the Tab key steps through them; the first is shown
// when no page is asked for.
const std::vector<Page>& pages();

// The position of the page called name in pages(), or -1.
int findPage(const std::string& name);

// The page names, comma separated, in order.
std::string pageNames();

} // namespace demo
