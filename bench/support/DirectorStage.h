#pragma once
// An off-screen GL context with the director drawing into it through the GL
// view stand-in, for benchmarks that run whole director frames. `ready` is
// false when no context could be made.

#include "engine/director/Director.h"
#include "engine/foundation/Configuration.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "tests/support/GLContext.h"
#include "tests/support/TestGLView.h"

#include <GLES2/gl2.h>

struct DirectorStage {
    testsupport::GLContext gl;
    engine::Director* director = nullptr;
    engine::Renderer* renderer = nullptr;
    bool ready = false;

    DirectorStage(int width, int height) : gl(width, height) {
        if (!gl.isReady() || !gl.hasDefaultFramebuffer()) {
            return;
        }
        engine::Configuration::getInstance()->gatherGPUInfo();
        director = engine::Director::getInstance();
        engine::GLStateCache::invalidateStateCache();
        director->setOpenGLView(testsupport::TestGLView::create(float(width), float(height)));
        renderer = director->getRenderer();
        glViewport(0, 0, width, height);
        ready = true;
    }
};
