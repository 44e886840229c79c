// Loads arbitrary bytes as an editor scene file through the loader, with a
// director on an off-screen context, and draws what comes out. Damaged files
// must give null or a node tree, never a read outside the bytes.

#include "engine/director/Director.h"
#include "engine/editor-support/editor/SceneLoader.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "fuzz/OffscreenFuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || !fuzzsupport::offscreenDirectorReady()) {
        return 0;
    }
    engine::Director* director = engine::Director::getInstance();
    engine::Data bytes;
    bytes.copy(data, ssize_t(size));
    if (engine::Node* node = engine::SceneLoader::createNodeFromEsbData(bytes)) {
        node->visit(director->getRenderer(), engine::Mat4::IDENTITY, 0);
        director->getRenderer()->render();
    }
    director->getTextureCache()->removeAllTextures();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
