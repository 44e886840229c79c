// Reads arbitrary bytes as a json scene export through the scene loader,
// with a director on an off-screen context, draws what comes out, then reads
// the document's timeline action. Damaged documents must give null or a
// node tree.

#include "engine/editor/SceneLoader.h"
#include "engine/editor/timeline/ActionTimeline.h"
#include "engine/editor/timeline/TimelineActionCache.h"
#include "fuzz/OffscreenFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || !fuzzsupport::offscreenDirectorReady()) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::Node* root =
        engine::SceneLoader::getInstance()->loadSceneFromJsonContent(text, "fuzz/scene.json");
    if (root) {
        auto* cache = editor::timeline::TimelineActionCache::getInstance();
        if (editor::timeline::ActionTimeline* action = cache->createAction("fuzz/scene.json", text)) {
            root->runAction(action);
            action->step(1.0f / 60.0f);
            root->stopAction(action);
        }
        cache->removeAction("fuzz/scene.json");
    }
    fuzzsupport::drawAndRelease(root);
    return 0;
}
