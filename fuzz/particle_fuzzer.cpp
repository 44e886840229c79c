// Feeds arbitrary bytes to the particle system as a property list: the bytes
// are read as a dictionary and applied with initWithDictionary (embedded
// texture images included), then the system runs a few updates, builds its
// quads and is drawn. Textures need GL, so the target draws on an
// off-screen EGL context made once.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/foundation/Value.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "fuzz/OffscreenFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

class FuzzedSystem : public engine::ParticleSystemQuad {
public:
    static FuzzedSystem* create() { return new (std::nothrow) FuzzedSystem(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || !fuzzsupport::offscreenDirectorReady()) {
        return 0;
    }
    engine::Director* director = engine::Director::getInstance();
    engine::ValueMap dictionary = engine::FileUtils::getInstance()->getValueMapFromData(
        reinterpret_cast<const char*>(data), static_cast<int>(size));

    std::srand(1);
    FuzzedSystem* system = FuzzedSystem::create();
    if (system && system->initWithDictionary(dictionary, "")) {
        for (int frame = 0; frame < 4; ++frame) {
            system->update(1.0f / 30.0f);
        }
        system->visit(director->getRenderer(), engine::Mat4::IDENTITY, 0);
        director->getRenderer()->render();
    }
    if (system) {
        system->release();
    }
    director->getTextureCache()->removeAllTextures();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
