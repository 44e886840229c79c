#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/renderer/Texture2D.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <set>

namespace engine {

class GLView;

namespace experimental {

// What a frame buffer attaches: a texture (kind TEXTURE) or a GL render
// buffer (kind RENDER_BUFFER).
class RenderTargetBase : public Ref {
public:
    enum class Type {
        RENDER_BUFFER = 0,
        TEXTURE = 1,
    };

    Type getType() const { return _type; }
    // The texture of a texture target, else null.
    virtual Texture2D* getTexture() const { return nullptr; }
    // The render buffer of a render-buffer target, else 0.
    virtual GLuint getBuffer() const { return 0; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }

protected:
    RenderTargetBase(Type type, unsigned int width, unsigned int height)
        : _type(type), _width(width), _height(height) {}

    Type _type;
    unsigned int _width;
    unsigned int _height;
};

// A colour target backed by a texture that can be drawn afterwards.
class RenderTarget : public RenderTargetBase {
public:
    // Autoreleased; null for a zero size, a format without an uncompressed
    // table entry or a failed allocation.
    static RenderTarget* create(unsigned int width, unsigned int height,
                                Texture2D::PixelFormat format = Texture2D::PixelFormat::RGBA8888);

    ~RenderTarget() override;
    Texture2D* getTexture() const override { return _texture; }

protected:
    RenderTarget(unsigned int width, unsigned int height);
    bool init(Texture2D::PixelFormat format);

    Texture2D* _texture = nullptr;
};

// A colour target backed by a GL render buffer (GL_RGBA4, GL_RGB5_A1 or GL_RGB565).
class RenderTargetRenderBuffer : public RenderTargetBase {
public:
    // Autoreleased; null for a zero size, another format or a GL error.
    static RenderTargetRenderBuffer* create(unsigned int width, unsigned int height,
                                            GLenum format = GL_RGBA4);

    ~RenderTargetRenderBuffer() override;
    GLuint getBuffer() const override { return _colorBuffer; }

protected:
    RenderTargetRenderBuffer(unsigned int width, unsigned int height);
    bool init(GLenum format);

    GLuint _colorBuffer = 0;
};

// One render buffer serving as both depth and stencil attachment.
class RenderTargetDepthStencil : public RenderTargetBase {
public:
    // Autoreleased; null for a zero size or when GL has no packed
    // depth-stencil format.
    static RenderTargetDepthStencil* create(unsigned int width, unsigned int height);

    ~RenderTargetDepthStencil() override;
    GLuint getBuffer() const override { return _depthStencilBuffer; }

protected:
    RenderTargetDepthStencil(unsigned int width, unsigned int height);
    bool init();

    GLuint _depthStencilBuffer = 0;
};

// A GL frame buffer with its clear values. Every frame buffer registers
// itself, from construction to destruction, so that the director can clear
// them all at the start of a frame; the default one wraps the frame buffer
// the GL view renders into and never attaches anything itself.
// Main thread only.
class FrameBuffer : public Ref {
public:
    // The process-wide default frame buffer, made on the first call with a
    // view from the current GL binding (autoreleased; the director retains
    // it). Null without a view, and then no default is remembered.
    static FrameBuffer* getOrCreateDefaultFBO(GLView* view);
    // How the default frame buffer learns its view's frame size: views live
    // in the shell, two rows above, whose code registers this once.
    static bool setViewFrameSizeHook(Size (*frameSize)(const GLView* view));
    // clearFBO on every registered frame buffer, in registry order.
    static void clearAllFBOs();

    // A new GL frame buffer of the given id and size, without targets
    // (autoreleased); null when GL gives no frame buffer.
    static FrameBuffer* create(uint8_t fid, unsigned int width, unsigned int height);

    ~FrameBuffer() override;

    // Binds this frame buffer, remembering the binding found; attaches the
    // targets first when they changed (never for the default frame buffer).
    void applyFBO();
    // Rebinds what applyFBO found.
    void restoreFBO();
    // Clears colour, depth and stencil to this frame buffer's clear values,
    // leaving the previous binding bound.
    void clearFBO();

    // Targets are retained; a change is attached at the next applyFBO.
    void attachRenderTarget(RenderTargetBase* renderTarget);
    void attachDepthStencilTarget(RenderTargetDepthStencil* renderTarget);
    RenderTargetBase* getRenderTarget() const { return _rt; }
    RenderTargetDepthStencil* getDepthStencilTarget() const { return _rtDepthStencil; }

    void setClearColor(const Color4F& color) { _clearColor = color; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    void setClearStencil(int8_t stencil) { _clearStencil = stencil; }
    const Color4F& getClearColor() const { return _clearColor; }
    float getClearDepth() const { return _clearDepth; }
    int8_t getClearStencil() const { return _clearStencil; }

    GLuint getFBO() const { return _fbo; }
    uint8_t getFID() const { return _fid; }
    unsigned int getWidth() const { return _width; }
    unsigned int getHeight() const { return _height; }
    bool isDefaultFBO() const { return _isDefault; }

protected:
    FrameBuffer();
    bool init(uint8_t fid, unsigned int width, unsigned int height);
    void attachRenderTargets();

    GLuint _fbo = 0;
    GLint _previousFBO = 0;
    bool _fboBindingDirty = true;
    uint8_t _fid = 0;
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    float _clearDepth = 1.0f;
    int8_t _clearStencil = 0;
    unsigned int _width = 0;
    unsigned int _height = 0;
    RenderTargetBase* _rt = nullptr;
    RenderTargetDepthStencil* _rtDepthStencil = nullptr;
    bool _isDefault = false;
};

} // namespace experimental
} // namespace engine
