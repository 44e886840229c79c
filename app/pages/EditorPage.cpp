// The editor page: a scene loaded from an editor scene file that the build
// writes (tools/make_editor_files.cpp): sprites from a sheet and loose
// pictures, tinted, flipped and rotated, and below them a project node that
// embeds a second file.
#include "app/DemoPages.h"

#include "engine/editor-support/editor/SceneLoader.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <string>

namespace demo {

namespace {
constexpr float kDesignWidth = 480.0f;
constexpr float kDesignHeight = 320.0f;
} // namespace

engine::Scene* createEditorPage(const PageContext& context) {
    // The file names its sheet and pictures relative to the demo's assets.
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::vector<std::string>& paths = files->getSearchPaths();
    std::string folder = context.assetDir;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    if (std::find(paths.begin(), paths.end(), folder) == paths.end()) {
        files->addSearchPath(folder);
    }
    engine::Node* loaded = engine::SceneLoader::createNode("editor/editor-demo.esb");
    if (!loaded) {
        engine::log("editor page: editor/editor-demo.esb could not be loaded");
        return nullptr;
    }
    engine::Scene* scene = engine::Scene::create();
    if (!scene) {
        return nullptr;
    }
    // The file is laid out for 480 x 320 points: scaled to fit the page and
    // centred on it.
    const engine::Size size = scene->getContentSize();
    const float scale = std::min(size.width / kDesignWidth, size.height / kDesignHeight);
    loaded->setScale(scale);
    loaded->setPosition((size.width - kDesignWidth * scale) / 2, (size.height - kDesignHeight * scale) / 2);
    scene->addChild(loaded);
    return scene;
}

} // namespace demo
