#pragma once

// Helpers of the texture, texture-cache, cube-texture and frame-buffer tests:
// a fixture with a current off-screen GL context and a probed configuration,
// a read-back of a texture's pixels, and a switch for the configuration's
// maximum texture size.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"

#include "tests/support/GLContext.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace texturetest {

// Sets the maximum texture size of the configuration singleton, as a probe of
// a smaller GPU would. The field is reached through a member pointer formed
// in this subclass, on the real singleton; no object of this type is made.
class MaxTextureSize : public engine::Configuration {
public:
    static void set(int size) {
        engine::Configuration::getInstance()->*(&MaxTextureSize::_maxTextureSize) = size;
    }
};

// Every test starts with a current context, a configuration probed on it and
// a state cache that knows nothing of earlier contexts; the shared programs
// built on this context are dropped while it is still current.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ENGINE_REQUIRE_GL_CONTEXT(gl);
        engine::Configuration::getInstance()->gatherGPUInfo();
        engine::GLStateCache::invalidateStateCache();
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    void TearDown() override {
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        if (gl.isReady()) {
            engine::GLProgramCache::destroyInstance();
        }
        engine::Configuration::destroyInstance();
    }

    testsupport::GLContext gl{32, 32};
};

// The RGBA bytes of level 0 of a 2-D texture, read through a frame buffer of
// its own (the texture's format must be colour-renderable). Empty when the
// frame buffer is not complete. GL bindings are restored.
inline std::vector<uint8_t> readTexture(GLuint texture, int width, int height) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        pixels.assign(static_cast<size_t>(width) * height * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &fbo);
    return pixels;
}

// A texture parameter of the 2-D texture bound on the active unit.
inline GLint boundTextureParameter(GLenum name) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    return value;
}

} // namespace texturetest
