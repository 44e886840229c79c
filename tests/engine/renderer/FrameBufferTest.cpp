/*
 * Checks the engine's frame buffers and render targets against a live GL context: what the default
 * one wraps, when targets are attached, which pixels a clear reaches and who keeps what alive.
 * Most tests attach a target, clear through the engine and read the pixels back with plain GL,
 * also checking that the earlier binding is restored. Objects from the create() calls belong to
 * the current autorelease pool, so a test that empties the pool must first retain what it still
 * needs. The default frame buffer is shared between calls for as long as it lives, so the fixture
 * drops it after each test.
 */
#include "engine/renderer/FrameBuffer.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Texture2D.h"
#include "engine/shell/GLView.h"

#include "tests/engine/renderer/TextureTestSupport.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

using engine::Color4F;
using engine::experimental::FrameBuffer;
using engine::experimental::RenderTarget;
using engine::experimental::RenderTargetBase;
using engine::experimental::RenderTargetDepthStencil;
using engine::experimental::RenderTargetRenderBuffer;
using Bytes = std::vector<uint8_t>;

namespace {

GLint currentBinding() {
    // Starts at -1, which no frame buffer has as its name, so a query that writes nothing cannot
    // be taken for binding 0.
    GLint binding = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    return binding;
}

// The first pixel of what is bound.
Bytes firstPixel() {
    Bytes pixel(4, 0);
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// The first pixel of a texture target.
Bytes firstTexel(RenderTarget* target) {
    const Bytes pixels = texturetest::readTexture(target->getTexture()->getName(), 1, 1);
    return pixels;
}

// A bare GL frame buffer with a 4 x 4 RGBA texture, for bindings that are
// not the engine's own.
struct RawFrameBuffer {
    // Leaves texture 0 and frame buffer 0 bound, whatever was bound before. A test that wants this
    // frame buffer current has to bind it after construction.
    RawFrameBuffer() {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // If the frame buffer is still bound here, GL puts the binding back to 0 as part of the
    // deletion.
    ~RawFrameBuffer() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &texture);
    }
    GLuint fbo = 0;
    GLuint texture = 0;
};

class FrameBufferTest : public texturetest::GLTest {
protected:
    // The order matters: the retained default goes first, then the pool lets go of the objects the
    // test created, and the base class comes last. The engine objects are thus gone before the
    // base class takes its part down.
    void TearDown() override {
        if (defaultFBO) {
            defaultFBO->release();
            defaultFBO = nullptr;
        }
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        texturetest::GLTest::TearDown();
    }

    // The default frame buffer, retained as the director would.
    FrameBuffer* makeDefault() {
        // The call wraps whichever GL frame buffer is bound at this moment, so a test chooses the
        // binding before it calls this. The extra reference lets the object outlive a clearing of
        // the pool and is given back in TearDown or by the test.
        defaultFBO = FrameBuffer::getOrCreateDefaultFBO(testsupport::TestGLView::create(32, 32));
        if (defaultFBO) defaultFBO->retain();
        return defaultFBO;
    }

    FrameBuffer* defaultFBO = nullptr;
};

} // namespace

TEST_F(FrameBufferTest, DefaultWrapsTheBindingOfTheFirstCall) {
    // Without a default in existence and without a view there is nothing to wrap. Further down the
    // same call returns the existing default, because the view only matters for the first
    // creation.
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), nullptr);

    RawFrameBuffer raw;
    glBindFramebuffer(GL_FRAMEBUFFER, raw.fbo);
    FrameBuffer* first = makeDefault();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isDefaultFBO());
    EXPECT_EQ(first->getFBO(), raw.fbo);
    // The size of the view it wraps, asked through the view's code.
    EXPECT_EQ(first->getWidth(), 32u);
    EXPECT_EQ(first->getHeight(), 32u);
    EXPECT_EQ(first->getClearColor(), Color4F(0, 0, 0, 1));
    EXPECT_EQ(first->getClearDepth(), 1.0f);
    EXPECT_EQ(first->getClearStencil(), 0);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Neither a new view nor the changed binding has an effect now: the existing object is
    // returned and still names raw.fbo.
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(testsupport::TestGLView::create(32, 32)), first);
    EXPECT_EQ(FrameBuffer::getOrCreateDefaultFBO(nullptr), first);
    EXPECT_EQ(first->getFBO(), raw.fbo);

    // Destroyed, it is forgotten: the next call makes a new one. Its GL frame
    // buffer belongs to the view and survives.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    // The pool's reference went with the clear above, so this release is the last one and destroys
    // the object.
    defaultFBO->release();
    defaultFBO = nullptr;
    EXPECT_TRUE(glIsFramebuffer(raw.fbo));
    FrameBuffer* second = makeDefault();
    ASSERT_NE(second, nullptr);
    // Binding 0 has been current since before the repeated calls, so the new default wraps 0 and
    // not raw.fbo.
    EXPECT_EQ(second->getFBO(), 0u);
}

TEST_F(FrameBufferTest, ClearingTheDefaultKeepsTheCurrentBinding) {
    if (!gl.hasDefaultFramebuffer()) GTEST_SKIP() << "the context has no window-system frame buffer";
    FrameBuffer* fbo = makeDefault();
    ASSERT_NE(fbo, nullptr);
    ASSERT_EQ(fbo->getFBO(), 0u);

    // Paints the window white first; the black found at the end can then only come from
    // clearFBO().
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    RawFrameBuffer raw;
    glBindFramebuffer(GL_FRAMEBUFFER, raw.fbo);

    // Called while another frame buffer is bound: the clear has to reach frame buffer 0 and then
    // put raw.fbo back.
    fbo->clearFBO();
    EXPECT_EQ(currentBinding(), static_cast<GLint>(raw.fbo));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    EXPECT_EQ(firstPixel(), (Bytes{0, 0, 0, 255}));
}

TEST_F(FrameBufferTest, DefaultNeverAttachesTargets) {
    FrameBuffer* fbo = makeDefault();
    ASSERT_NE(fbo, nullptr);
    RenderTarget* target = RenderTarget::create(4, 4);
    ASSERT_NE(target, nullptr);
    fbo->attachRenderTarget(target);
    // glGetError returns one recorded flag per call. Emptying them here makes the check after
    // applyFBO() speak for that call alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Attaching anything to the window-system frame buffer would be a GL error.
    fbo->applyFBO();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    fbo->restoreFBO();
}

TEST_F(FrameBufferTest, TextureTargetIsClearedAndReadBack) {
    FrameBuffer* fbo = FrameBuffer::create(1, 8, 4);
    ASSERT_NE(fbo, nullptr);
    EXPECT_FALSE(fbo->isDefaultFBO());
    EXPECT_EQ(fbo->getFID(), 1);
    EXPECT_EQ(fbo->getWidth(), 8u);
    EXPECT_EQ(fbo->getHeight(), 4u);
    RenderTarget* target = RenderTarget::create(8, 4);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getType(), RenderTargetBase::Type::TEXTURE);
    ASSERT_NE(target->getTexture(), nullptr);
    EXPECT_EQ(target->getBuffer(), 0u);
    RenderTargetDepthStencil* depthStencil = RenderTargetDepthStencil::create(8, 4);
    ASSERT_NE(depthStencil, nullptr);
    EXPECT_EQ(depthStencil->getType(), RenderTargetBase::Type::RENDER_BUFFER);
    fbo->attachRenderTarget(target);
    fbo->attachDepthStencilTarget(depthStencil);
    // One reference is the pool's and the other came with the attachment.
    EXPECT_EQ(target->getReferenceCount(), 2u);

    const GLint before = currentBinding();
    fbo->setClearColor(Color4F(0.0f, 1.0f, 0.0f, 1.0f));
    fbo->clearFBO();
    EXPECT_EQ(currentBinding(), before);

    const Bytes green = {0, 255, 0, 255};
    const Bytes pixels = texturetest::readTexture(target->getTexture()->getName(), 8, 4);
    // 8 x 4 pixels of 4 bytes each make 128 bytes. The loop steps by 4, so i / 4 in the message is
    // the pixel's index.
    ASSERT_EQ(pixels.size(), 8u * 4 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_EQ(Bytes(pixels.begin() + i, pixels.begin() + i + 4), green) << "pixel " << i / 4;
    }

    // Drawn into while applied: a plain GL clear lands in the target.
    fbo->applyFBO();
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(firstPixel(), (Bytes{255, 0, 255, 255}));
    GLint depthBits = 0;
    GLint stencilBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // Both are asked while the frame buffer is applied. The colour target brings neither depth nor
    // stencil, so values above zero show that the depth-stencil target was attached as well.
    EXPECT_GT(depthBits, 0);
    EXPECT_GT(stencilBits, 0);
    fbo->restoreFBO();
    EXPECT_EQ(currentBinding(), before);
}

TEST_F(FrameBufferTest, RenderBufferTargetTakesTheClear) {
    FrameBuffer* fbo = FrameBuffer::create(2, 4, 4);
    ASSERT_NE(fbo, nullptr);
    RenderTargetRenderBuffer* target = RenderTargetRenderBuffer::create(4, 4);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getType(), RenderTargetBase::Type::RENDER_BUFFER);
    EXPECT_NE(target->getBuffer(), 0u);
    EXPECT_EQ(target->getTexture(), nullptr);
    fbo->attachRenderTarget(target);
    fbo->setClearColor(Color4F(1.0f, 0.0f, 1.0f, 1.0f));
    fbo->clearFBO();

    // A render buffer has no texture to read, so its pixels are fetched through the applied frame
    // buffer.
    fbo->applyFBO();
    EXPECT_EQ(firstPixel(), (Bytes{255, 0, 255, 255}));
    fbo->restoreFBO();
}

TEST_F(FrameBufferTest, ChangedTargetIsAttachedAtTheNextApply) {
    FrameBuffer* fbo = FrameBuffer::create(3, 2, 2);
    ASSERT_NE(fbo, nullptr);
    RenderTarget* first = RenderTarget::create(2, 2);
    RenderTarget* second = RenderTarget::create(2, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    fbo->attachRenderTarget(first);
    fbo->setClearColor(Color4F(1, 0, 0, 1));
    fbo->clearFBO();
    fbo->attachRenderTarget(second);
    // The old target loses its reference as soon as it is replaced, leaving the pool's, although
    // the GL attachment only changes at the next apply.
    EXPECT_EQ(first->getReferenceCount(), 1u);
    fbo->setClearColor(Color4F(0, 0, 1, 1));
    fbo->clearFBO();

    // Red surviving in the first target shows that the blue clear no longer went there.
    EXPECT_EQ(firstTexel(first), (Bytes{255, 0, 0, 255}));
    EXPECT_EQ(firstTexel(second), (Bytes{0, 0, 255, 255}));
}

TEST_F(FrameBufferTest, ClearAllReachesEveryLiveFrameBuffer) {
    FrameBuffer* a = FrameBuffer::create(4, 2, 2);
    FrameBuffer* b = FrameBuffer::create(5, 2, 2);
    FrameBuffer* gone = FrameBuffer::create(6, 2, 2);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(gone, nullptr);
    // These two must survive the clearing of the pool below. Their targets are not retained here
    // and live on through the attachment alone, while the third frame buffer is left to die.
    a->retain();
    b->retain();
    RenderTarget* ta = RenderTarget::create(2, 2);
    RenderTarget* tb = RenderTarget::create(2, 2);
    a->attachRenderTarget(ta);
    b->attachRenderTarget(tb);
    a->setClearColor(Color4F(1, 1, 0, 1));
    b->setClearColor(Color4F(0, 1, 1, 1));
    // The name is taken now because the object no longer exists after the pool is cleared.
    const GLuint goneName = gone->getFBO();
    // The pool drops the third frame buffer: the registry must forget it.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(glIsFramebuffer(goneName));

    const GLint before = currentBinding();
    // Each frame buffer is cleared in its own colour, yellow and cyan, so a mix-up between the two
    // would show as well.
    FrameBuffer::clearAllFBOs();
    EXPECT_EQ(currentBinding(), before);
    EXPECT_EQ(firstTexel(ta), (Bytes{255, 255, 0, 255}));
    EXPECT_EQ(firstTexel(tb), (Bytes{0, 255, 255, 255}));
    a->release();
    b->release();
}

TEST_F(FrameBufferTest, TargetsRefuseBadSizesAndFormats) {
    // A zero in either dimension is refused. So are the compressed ETC and PVRTC formats, which GL
    // cannot render into, and GL_RGBA for a render buffer, where a sized internal format is
    // required.
    EXPECT_EQ(RenderTarget::create(0, 4), nullptr);
    EXPECT_EQ(RenderTarget::create(4, 0), nullptr);
    EXPECT_EQ(RenderTarget::create(4, 4, engine::Texture2D::PixelFormat::ETC), nullptr);
    EXPECT_EQ(RenderTarget::create(4, 4, engine::Texture2D::PixelFormat::PVRTC4), nullptr);
    EXPECT_EQ(RenderTargetRenderBuffer::create(0, 4), nullptr);
    EXPECT_EQ(RenderTargetRenderBuffer::create(4, 4, GL_RGBA), nullptr);
    EXPECT_EQ(RenderTargetDepthStencil::create(4, 0), nullptr);
}
