#pragma once

// What the fuzz targets that draw share: an off-screen EGL context and the
// director's renderer on it, made once, on the first input.

#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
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

} // namespace fuzzsupport
