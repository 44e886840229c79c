#pragma once

// Shared by the text tests: where the fixture fonts are, a fresh director on
// an off-screen context, and reading an atlas page back through a draw.

#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/FontFNT.h"
#include "engine/text/FontFreeType.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tests/support/GLContext.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
namespace texttest {

// Boxes on a 1000-unit em, made at build time (tools/make_test_fonts.py).
inline std::string testFont(const char* name) {
    return std::string(TEST_FONTS_DIR) + "/" + name;
}

inline std::string bundleFont(const char* name) {
    return std::string(GAME_BUNDLE_DIR) + "/" + name;
}

inline std::string demoAsset(const char* name) {
    return std::string(DEMO_ASSETS_DIR) + "/" + name;
}

// A fresh director (and fresh text caches) on an off-screen context of
// `size` x `size` pixels, content scale 1. Everything is dropped afterwards.
class TextFixture : public rendertest::GLRenderFixture {
protected:
    explicit TextFixture(int size = 64) : GLRenderFixture(true, size) {}

    void SetUp() override {
        GLRenderFixture::SetUp();
        if (director) {
            director->setContentScaleFactor(1.0f);
        }
    }

    void TearDown() override {
        if (gl.isReady()) {
            PoolManager::getInstance()->getCurrentPool()->clear();
            FontAtlasCache::purgeCachedData();
            FontFNT::purgeCachedData();
            FontFreeType::shutdownFreeType();
        }
        GLRenderFixture::TearDown();
    }
};

// The texels of a 512 x 512 atlas page, read back by drawing the page over a
// 512 x 512 target: for each texel, rows from the top, its alpha and its
// luminance (the outline channel of a two-channel page).
struct PageTexels {
    std::vector<uint8_t> alpha;
    std::vector<uint8_t> luminance;

    uint8_t alphaAt(int x, int y) const { return alpha[static_cast<size_t>(y) * 512 + x]; }
    uint8_t luminanceAt(int x, int y) const { return luminance[static_cast<size_t>(y) * 512 + x]; }
};

inline GLuint compileShader(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    EXPECT_TRUE(ok) << "shader does not compile";
    return shader;
}

// Needs a current context whose frame buffer is at least 512 x 512.
inline PageTexels readPage(const Texture2D* page) {
    static const char* vertex =
        "attribute vec2 a_position;\n"
        "varying vec2 v_uv;\n"
        "void main() { v_uv = vec2(a_position.x, 1.0 - a_position.y); gl_Position = vec4(a_position * 2.0 - 1.0, 0.0, 1.0); }\n";
    static const char* fragment =
        "precision mediump float;\n"
        "varying vec2 v_uv;\n"
        "uniform sampler2D u_page;\n"
        "void main() { vec4 t = texture2D(u_page, v_uv); gl_FragColor = vec4(t.a, t.r, 0.0, 1.0); }\n";
    GLuint program = glCreateProgram();
    GLuint vs = compileShader(GL_VERTEX_SHADER, vertex);
    GLuint fs = compileShader(GL_FRAGMENT_SHADER, fragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_page"), 0);

    const GLfloat corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, page->getName());
    // One texel per pixel, exactly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    for (GLuint i = 1; i < 8; ++i) {
        glDisableVertexAttribArray(i);
    }
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glViewport(0, 0, 512, 512);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    const std::vector<uint8_t> rgba = testsupport::readPixels(0, 0, 512, 512);
    PageTexels texels;
    texels.alpha.resize(512 * 512);
    texels.luminance.resize(512 * 512);
    for (int y = 0; y < 512 && rgba.size() == 512u * 512u * 4u; ++y) {
        for (int x = 0; x < 512; ++x) {
            // GL rows run from the bottom.
            const size_t from = (static_cast<size_t>(511 - y) * 512 + x) * 4;
            texels.alpha[static_cast<size_t>(y) * 512 + x] = rgba[from];
            texels.luminance[static_cast<size_t>(y) * 512 + x] = rgba[from + 1];
        }
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    glDeleteProgram(program);
    GLStateCache::invalidateStateCache();
    return texels;
}

} // namespace texttest
} // namespace engine
