#pragma once

// What the fuzz targets that draw share: an off-screen EGL context, the
// director's renderer on it and the default shader programs, made once,
// before the first input. Include it from the target's one source file: it
// defines the target's LLVMFuzzerInitialize.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCache.h"
#include "tests/support/GLContext.h"

namespace fuzzsupport {

// False when no context can be had (the target then does nothing).
inline bool offscreenDirectorReady() {
    static const bool made = []() {
        static testsupport::GLContext* gl = new testsupport::GLContext(64, 64);
        if (!gl->isReady()) {
            return false;
        }
        engine::Director::getInstance()->getRenderer()->initGLView();
        engine::GLProgramCache::getInstance();
        return true;
    }();
    return made;
}

// Draws a node tree the input gave (when there is one), then lets go of it
// and of every texture it loaded, ready for the next input.
inline void drawAndRelease(engine::Node* node) {
    engine::Director* director = engine::Director::getInstance();
    if (node) {
        node->visit(director->getRenderer(), engine::Mat4::IDENTITY, 0);
        director->getRenderer()->render();
        // A node whose actions or callbacks still run is held by the action
        // manager and the scheduler, as on a stage; the tree is never on one,
        // so stop them here or each input's tree would outlive it (the
        // timeline target ran out of memory after some minutes).
        node->cleanup();
    }
    director->getTextureCache()->removeAllTextures();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace fuzzsupport

// libFuzzer times every input from its start, the first one too. Compiling
// the default shader programs on the software rasteriser takes seconds, and
// on a loaded machine it outlasted the per-input time-out, so it happens here,
// before any input is timed.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::offscreenDirectorReady();
    return 0;
}
