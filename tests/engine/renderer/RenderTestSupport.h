#pragma once

// Shared by the renderer, render-command and texture-atlas tests: an
// off-screen context with a fresh director, its renderer set up for that
// context, and helpers to build coloured quads and read pixels back.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Types.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"
#include "tests/support/GLContext.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
namespace rendertest {

constexpr int kTargetSize = 64;

// Pixel (px, py) of the 64 x 64 target, from its bottom-left corner, in clip
// coordinates: the projection is the identity, so positions are drawn as given.
inline float clipX(float px) {
    return px / (kTargetSize / 2.0f) - 1.0f;
}
inline float clipY(float py) {
    return py / (kTargetSize / 2.0f) - 1.0f;
}

// A quad over the pixels [x0, x1) x [y0, y1) in one colour, texture
// coordinates over the whole texture.
inline V3F_C4B_T2F_Quad makeQuad(float x0, float y0, float x1, float y1, const Color4B& color) {
    V3F_C4B_T2F_Quad quad;
    quad.tl.vertices = Vec3(clipX(x0), clipY(y1), 0.0f);
    quad.bl.vertices = Vec3(clipX(x0), clipY(y0), 0.0f);
    quad.tr.vertices = Vec3(clipX(x1), clipY(y1), 0.0f);
    quad.br.vertices = Vec3(clipX(x1), clipY(y0), 0.0f);
    quad.tl.texCoords = Tex2F(0.0f, 0.0f);
    quad.bl.texCoords = Tex2F(0.0f, 1.0f);
    quad.tr.texCoords = Tex2F(1.0f, 0.0f);
    quad.br.texCoords = Tex2F(1.0f, 1.0f);
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
    return quad;
}

inline Color4B readPixel(int x, int y) {
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Color4B(rgba[0], rgba[1], rgba[2], rgba[3]);
}

inline ::testing::AssertionResult pixelIs(int x, int y, const Color4B& expected) {
    const Color4B got = readPixel(x, y);
    if (got == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g) << ", "
           << int(got.b) << ", " << int(got.a) << "), expected (" << int(expected.r) << ", "
           << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
}

// A 256 x 64 grid of 16 x 32 cells, each filled with its own colour (red =
// column x 16, green = row x 128, blue = 255), as RGBA rows from the top.
inline std::vector<uint8_t> cellGridPixels() {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 256; ++x) {
            rgba.insert(rgba.end(), {static_cast<uint8_t>(x / 16 * 16), static_cast<uint8_t>(y / 32 * 128), 255, 255});
        }
    }
    return rgba;
}

// A fresh director whose renderer draws into an off-screen target of `size`
// x `size` pixels (64 unless asked otherwise). withVertexArrays chooses the
// renderer's vertex-array-object path or its plain buffer path (the
// configuration is read before the GL objects are made).
class GLRenderFixture : public ::testing::Test {
protected:
    explicit GLRenderFixture(bool withVertexArrays = true, int size = kTargetSize)
        : gl(size, size), _withVertexArrays(withVertexArrays), _size(size) {}

    void SetUp() override {
        ENGINE_REQUIRE_GL_CONTEXT(gl);
        ASSERT_TRUE(gl.hasDefaultFramebuffer()) << gl.message();
        Configuration::destroyInstance();
        if (_withVertexArrays) {
            Configuration::getInstance()->gatherGPUInfo();
        }
        director = Director::getInstance();
        GLStateCache::invalidateStateCache();
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, Mat4::IDENTITY);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, Mat4::IDENTITY);
        renderer = director->getRenderer();
        ASSERT_NE(renderer, nullptr);
        renderer->initGLView();
        renderer->resetDrawStats();
        glViewport(0, 0, _size, _size);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void TearDown() override {
        for (Texture2D* texture : _textures) {
            texture->release();
        }
        _textures.clear();
        if (gl.isReady()) {
            PoolManager::getInstance()->getCurrentPool()->clear();
            Director::getInstance()->purgeDirector();
            PoolManager::getInstance()->getCurrentPool()->clear();
            Configuration::destroyInstance();
        }
    }

    // Projection that maps points one to one onto the target's pixels, with
    // room for node depths either side of the plane.
    void usePixelProjection() {
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0.0f, float(_size), 0.0f, float(_size), -1024.0f, 1024.0f,
                                          &projection);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    }

    // A texture of one colour, owned by the fixture.
    Texture2D* makeTexture(const Color4B& color, int size = 2) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < size * size; ++i) {
            pixels.insert(pixels.end(), {color.r, color.g, color.b, color.a});
        }
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, size, size,
                                          Size(float(size), float(size))));
        _textures.push_back(texture);
        return texture;
    }

    // The cell grid (cellGridPixels) as a texture sampled without filtering,
    // owned by the fixture.
    Texture2D* makeCellGrid() {
        const std::vector<uint8_t> pixels = cellGridPixels();
        auto* texture = new Texture2D();
        EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                          Texture2D::PixelFormat::RGBA8888, 256, 64, Size(256, 64)));
        texture->setAliasTexParameters();
        _textures.push_back(texture);
        return texture;
    }

    static GLProgramState* programState(const char* key) {
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(key);
        EXPECT_NE(state, nullptr) << key;
        return state;
    }

    testsupport::GLContext gl;
    Director* director = nullptr;
    Renderer* renderer = nullptr;

private:
    bool _withVertexArrays;
    int _size;
    std::vector<Texture2D*> _textures;
};

// The fixture with the pixel projection, for tests that draw node trees.
class NodeRenderFixture : public GLRenderFixture {
protected:
    explicit NodeRenderFixture(bool withVertexArrays = true) : GLRenderFixture(withVertexArrays) {}

    void SetUp() override {
        GLRenderFixture::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            usePixelProjection();
        }
    }

    // Visits the tree from the identity and renders what it queued.
    void render(Node* node) {
        node->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }
};

} // namespace rendertest
} // namespace engine
