#pragma once

// Shared by the state-cache, render-state and program tests: an off-screen
// context whose cached GL state matches the fresh context, a director for
// the matrices, and small GL query helpers.

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramStateCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/RenderState.h"
#include "tests/support/GLContext.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

namespace engine {

// Reaches the configuration's light counts, which no public call sets.
class ConfigurationTestAccess {
public:
    static void setLightCounts(Configuration* configuration, int directional, int point, int spot) {
        configuration->_maxDirLightInShader = directional;
        configuration->_maxPointLightInShader = point;
        configuration->_maxSpotLightInShader = spot;
    }
};

namespace programtest {

inline GLint getInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

inline bool isEnabled(GLenum capability) {
    return glIsEnabled(capability) == GL_TRUE;
}

// The texture bound to `target` on `unit`; the active unit is put back.
inline GLuint boundTexture(GLenum unit, GLenum target = GL_TEXTURE_2D) {
    const GLint active = getInteger(GL_ACTIVE_TEXTURE);
    glActiveTexture(unit);
    const GLint name =
        getInteger(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_CUBE_MAP);
    glActiveTexture(static_cast<GLenum>(active));
    return static_cast<GLuint>(name);
}

inline bool attribArrayEnabled(GLuint index) {
    GLint enabled = 0;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled != 0;
}

inline void drainErrors() {
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// A fresh GL context with the state cache brought in line with it (the cache
// is process-wide and outlives each test's context), the default render-state
// block, and, on request, a director.
class GLStateFixture : public ::testing::Test {
protected:
    explicit GLStateFixture(bool withDirector = false) : gl(32, 32), _withDirector(withDirector) {}

    void SetUp() override {
        ENGINE_REQUIRE_GL_CONTEXT(gl);
        Configuration::destroyInstance();
        Configuration::getInstance()->gatherGPUInfo();
        if (_withDirector) {
            director = Director::getInstance();
            ASSERT_NE(director, nullptr);
            // The view normally switches the dispatcher on.
            director->getEventDispatcher()->setEnabled(true);
        }
        RenderState::initialize();
        GLStateCache::invalidateStateCache();
        // The active unit survives invalidation: tell the new context which
        // unit the cache believes is active.
        const GLenum active = GLStateCache::getActiveTextureUnit();
        if (active != static_cast<GLenum>(-1)) {
            glActiveTexture(active);
        }
        drainErrors();
    }

    void TearDown() override {
        if (!gl.isReady()) {
            return;
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        GLProgramStateCache::destroyInstance();
        GLProgramCache::destroyInstance();
        if (Director* current = Director::getInstanceIfExists()) {
            current->purgeDirector();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        RenderState::finalize();
        Configuration::destroyInstance();
    }

    testsupport::GLContext gl;
    Director* director = nullptr;

private:
    bool _withDirector;
};

class GLDirectorFixture : public GLStateFixture {
protected:
    GLDirectorFixture() : GLStateFixture(true) {}
};

// Puts GL and the default render-state block into the new-block state: GL's
// own start values differ from a new block's in blending and depth test, and
// the state cache starts out knowing nothing.
inline void resetFixedFunctionState() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LESS);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    RenderState::StateBlock::create()->cloneInto(RenderState::StateBlock::_defaultState);
}

} // namespace programtest
} // namespace engine
