// Feeds arbitrary bytes to the particle script compiler as a script: lexer,
// parser, abstract tree and translators build a system, which is started,
// advanced ten fixed steps and drawn on an off-screen context (billboards
// need GL).

#include "engine/foundation/Scheduler.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSTranslateManager.h"
#include "fuzz/OffscreenFuzzSupport.h"
#include "fuzz/ScriptFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16) || !fuzzsupport::offscreenDirectorReady()) {
        return 0;
    }
    std::srand(1);
    const engine::PSAbstractNodeList* nodes =
        fuzzsupport::compileScript(data, size, "fuzz/scripts/input.pss");
    engine::PSParticleSystem3D* system = engine::PSParticleSystem3D::create();
    if (nodes != nullptr && system != nullptr) {
        engine::PSTranslateManager::getInstance()->translateParticleSystem(system, nodes);
        system->onEnter();
        system->startParticleSystem();
        engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
        for (int step = 0; step < 10; ++step) {
            scheduler->update(1.0f / 30.0f);
        }
        system->visit(engine::Director::getInstance()->getRenderer(), engine::Mat4::IDENTITY, 0);
        engine::Director::getInstance()->getRenderer()->render();
        system->stopParticleSystem();
        system->onExit();
    }
    fuzzsupport::drawAndRelease(nullptr);
    return 0;
}
