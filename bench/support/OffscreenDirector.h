#pragma once
// The director of a benchmark that draws into the test kit's off-screen
// context: GPU facts gathered, the GL state cache cleared, a view of the
// target's size and a viewport over all of it.

#include "engine/director/Director.h"
#include "engine/foundation/Configuration.h"
#include "engine/renderer/GLStateCache.h"
#include "tests/support/GLContext.h"
#include "tests/support/TestGLView.h"

#include <GLES2/gl2.h>

namespace benchsupport {

// Null when the context has no default framebuffer to draw into.
inline engine::Director* startOffscreenDirector(const testsupport::GLContext& gl, int width, int height) {
    if (!gl.isReady() || !gl.hasDefaultFramebuffer()) {
        return nullptr;
    }
    engine::Configuration::getInstance()->gatherGPUInfo();
    engine::Director* director = engine::Director::getInstance();
    engine::GLStateCache::invalidateStateCache();
    director->setOpenGLView(testsupport::TestGLView::create(float(width), float(height)));
    glViewport(0, 0, width, height);
    return director;
}

} // namespace benchsupport
