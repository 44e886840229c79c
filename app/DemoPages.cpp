#include "app/DemoPages.h"

namespace demo {

// Each page is a function in its own file, app/pages/<Name>Page.cpp.
engine::Scene* createMainPage(const PageContext& context);
engine::Scene* createDrawingPage(const PageContext& context);
engine::Scene* createNodes3dPage(const PageContext& context);
engine::Scene* createAudioPage(const PageContext& context);
engine::Scene* createTilesPage(const PageContext& context);
engine::Scene* createSkeletonsPage(const PageContext& context);
engine::Scene* createWidgetsPage(const PageContext& context);
engine::Scene* createFontsPage(const PageContext& context);
engine::Scene* createLabelsPage(const PageContext& context);
engine::Scene* createControlsPage(const PageContext& context);

const std::vector<Page>& pages() {
    // One row per page, in the order Tab shows them.
    static const std::vector<Page> table = {
        {"main", createMainPage},
        {"drawing", createDrawingPage},
        {"nodes3d", createNodes3dPage},
        {"audio", createAudioPage},
        {"tiles", createTilesPage},
        {"skeletons", createSkeletonsPage},
        {"widgets", createWidgetsPage},
        {"fonts", createFontsPage},
        {"labels", createLabelsPage},
        {"controls", createControlsPage},
    };
    return table;
}

int findPage(const std::string& name) {
    const std::vector<Page>& all = pages();
    for (size_t i = 0; i < all.size(); ++i) {
        if (name == all[i].name) return static_cast<int>(i);
    }
    return -1;
}

std::string pageNames() {
    std::string names;
    for (const Page& page : pages()) {
        if (!names.empty()) names += ", ";
        names += page.name;
    }
    return names;
}

} // namespace demo
