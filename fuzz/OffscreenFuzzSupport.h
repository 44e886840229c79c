#pragma once

// What the fuzz targets that draw share: an off-screen EGL context and the
// director's renderer on it, made once, on the first input.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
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
    }
    director->getTextureCache()->removeAllTextures();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace fuzzsupport
