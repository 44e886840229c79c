/*
 * Keeps the demo's pages in one table that pairs a name and a hint with the function that builds
 * the page. Finding a page by name and listing the names both read that table, so a new row
 * reaches them without further change, and an index from findPage() is a position in pages(). No
 * scene is made here, since the table holds only function pointers that take a PageContext. The
 * same context names the asset folder that addAssetSearchPath() registers with the file utilities.
 */
#include "app/DemoPages.h"

#include "engine/platform/FileUtils.h"

#include <algorithm>

namespace demo {

// Each page is a function in its own file, app/pages/<Name>Page.cpp.
engine::Scene* createMainPage(const PageContext& context);
// The signature has to stay the one PageFactory names, because pages() stores these functions as
// that pointer type. A page defined outside namespace demo, or with other parameters, would still
// compile here and then fail to link.
engine::Scene* createDrawingPage(const PageContext& context);
engine::Scene* createNodes3dPage(const PageContext& context);
engine::Scene* createModels3dPage(const PageContext& context);
engine::Scene* createAudioPage(const PageContext& context);
engine::Scene* createTilesPage(const PageContext& context);
engine::Scene* createSkeletonsPage(const PageContext& context);
engine::Scene* createWidgetsPage(const PageContext& context);
engine::Scene* createFontsPage(const PageContext& context);
engine::Scene* createLabelsPage(const PageContext& context);
engine::Scene* createControlsPage(const PageContext& context);
engine::Scene* createScrollingPage(const PageContext& context);
engine::Scene* createTextEntryPage(const PageContext& context);
engine::Scene* createEditorPage(const PageContext& context);
engine::Scene* createScriptedParticlesPage(const PageContext& context);
engine::Scene* createArmaturePage(const PageContext& context);
engine::Scene* createParticleScriptsPage(const PageContext& context);
engine::Scene* createTimelinePage(const PageContext& context);

// The slash is put on before the search because folders are compared as plain text: "res" and
// "res/" both become "res/" and count as one folder, while "./res" would count as another.
std::string addAssetSearchPath(const PageContext& context) {
    std::string folder = context.assetDir;
    // An empty folder stays empty: back() may not be called on an empty string, and a slash alone
    // would name the root of the file system.
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::vector<std::string>& paths = files->getSearchPaths();
    // Neither the list reference nor the iterator is used after addSearchPath(), which may move
    // the list's storage.
    if (std::find(paths.begin(), paths.end(), folder) == paths.end()) {
        files->addSearchPath(folder);
    }
    return folder;
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference or a pointer to a row. Inserting or moving a row shifts the indexes of others, so an
// index should not be stored beyond one build.
const std::vector<Page>& pages() {
    // One row per page, in the order Tab shows them.
    static const std::vector<Page> table = {
        {"main", createMainPage,
         "click to pop up a star, type to pick the background colour, Backspace to go back"},
        {"drawing", createDrawingPage,
         "shapes, particle effects and a clipped galaxy; drag to draw a swipe trail, click for an explosion"},
        {"nodes3d", createNodes3dPage,
         "a lit cube turning under a circling light, beside a node drawing its protected children"},
        {"models3d", createModels3dPage,
         "lit 3-D models: press a key to change the character's clip, click the floor to send the agent"},
        {"audio", createAudioPage, "music loops; click to play an effect"},
        {"tiles", createTilesPage, "a tile map scrolling before a parallax sky; drag to move it"},
        {"skeletons", createSkeletonsPage,
         "two skeletons walking in place, one seen through a moving clip, its copy tinted"},
        {"widgets", createWidgetsPage,
         "press a picture to darken it, release on it to give it focus"},
        {"fonts", createFontsPage, "the glyph atlases of every kind of font, with the statistics on"},
        {"labels", createLabelsPage,
         "text in every font and effect; click the text field and type, click again to switch secure entry"},
        {"controls", createControlsPage,
         "hold the buttons, click the check boxes and the tabs; the loading bars fill and empty"},
        {"scrolling", createScrollingPage, "drag the picker, the list, the page view and the sliders"},
        {"text-entry", createTextEntryPage,
         "click a box and type, Enter to finish; the button opens a web page panel"},
        {"editor", createEditorPage,
         "a scene loaded from an editor file: tinted, flipped and turned sprites over an embedded file, "
         "texts, a text field, a bar and a slider; type p to play an older action list on them, c for "
         "containers, o for an older export beside its binary twin, j for a json scene"},
        {"scripted-particles", createScriptedParticlesPage,
         "a fountain, a ring, sparks, bursts and a spray, and billboards of every type; "
         "s starts, x stops, p pauses, r resumes"},
        {"armature", createArmaturePage,
         "Pip walks; type w to wave, i for idle, a to walk, + and - for speed; beside it a lantern and an editor file"},
        {"particle-scripts", createParticleScriptsPage,
         "systems compiled from their scripts: a fountain, a flame and sparks; affectors (vortex, noise, "
         "colliders, colour and size, texture cells, path, line, flock); a star, fireworks, trails, a cascade "
         "and a burst that stops itself; comets, a beam, boxes, spheres and model particles at the right; "
         "n steps through them and shows the selected one's script"},
        {"timeline", createTimelinePage,
         "an editor file playing its timeline; type 0 for all, 1 and 2 for clips, p to pause, + and - for speed, "
         "r for the skeleton's racks"},
    };
    return table;
}

// Compares whole names, case included: "drawing" gives 1, while "draw" and "Drawing" give -1. If
// two rows shared a name, only the earlier could be found. Callers must test for -1 before
// indexing pages(), whose index type is unsigned.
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
        // Writing the separator before a name, once there is text, leaves no comma at either end:
        // "main, drawing, nodes3d" and so on.
        if (!names.empty()) names += ", ";
        names += page.name;
    }
    return names;
}

} // namespace demo
