/*
 * Wraps GL frame buffers and the textures or render buffers they draw into. Targets come from
 * factories that build, initialise and autorelease them; a frame buffer retains what is attached
 * to it and hands it to GL only when applyFBO next binds it. applyFBO and restoreFBO bracket
 * drawing, and clearFBO is such a bracket around one glClear. A registry of live frame buffers
 * lets clearAllFBOs reach them, and a separate pointer remembers the default one.
 */
#include "engine/renderer/FrameBuffer.h"

#include <GLES2/gl2ext.h>

#include <new>
#include <vector>

namespace engine {
namespace experimental {

namespace {

// Not retained here: the destructor nulls it, so a later getOrCreateDefaultFBO builds a new
// default instead of returning a dead pointer.
FrameBuffer* s_defaultFBO = nullptr;

// Every live frame buffer, ordered by address.
std::set<FrameBuffer*>& registry() {
    // Local to the function, so the set exists by the time the first frame buffer registers,
    // whatever order static objects are built in.
    static std::set<FrameBuffer*> frameBuffers;
    return frameBuffers;
}

// Forgets errors left by earlier GL calls, so that the next check sees only
// its own. Bounded: a lost context may keep reporting.
void drainGLErrors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// A render buffer of the given storage, or 0 when GL refuses it. The render
// buffer binding is left at 0.
GLuint makeRenderBuffer(GLenum internalFormat, unsigned int width, unsigned int height) {
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    if (buffer == 0) return 0;
    // An error left by an unrelated earlier call would otherwise fail the check below and delete a
    // good buffer.
    drainGLErrors();
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    // GL reports a refused format or an oversized buffer only through its error state; the
    // buffer's name stays non-zero either way.
    const bool ok = glGetError() == GL_NO_ERROR;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (!ok) {
        glDeleteRenderbuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

// Null until registered; the default frame buffer then gets a size of 0 by 0.
Size (*s_viewFrameSize)(const GLView* view) = nullptr;

} // namespace

bool FrameBuffer::setViewFrameSizeHook(Size (*frameSize)(const GLView* view)) {
    s_viewFrameSize = frameSize;
    // The constant result lets a registration stand as the initialiser of a static variable.
    return true;
}

// ---------------------------------------------------------------------------
// Render targets

RenderTarget::RenderTarget(unsigned int width, unsigned int height)
    : RenderTargetBase(Type::TEXTURE, width, height) {}

RenderTarget::~RenderTarget() {
    if (_texture) {
        _texture->release();
        _texture = nullptr;
    }
}

RenderTarget* RenderTarget::create(unsigned int width, unsigned int height, Texture2D::PixelFormat format) {
    auto* target = new (std::nothrow) RenderTarget(width, height);
    if (!target) return nullptr;
    // On failure the release runs the destructor, which also frees a texture that init had already
    // made.
    if (!target->init(format)) {
        target->release();
        return nullptr;
    }
    target->autorelease();
    return target;
}

bool RenderTarget::init(Texture2D::PixelFormat format) {
    // Sides from 1 to 32768 pass and 32769 fails, which keeps the casts to int below positive.
    constexpr unsigned int kMaxSide = 1u << 15;
    if (_width == 0 || _height == 0 || _width > kMaxSide || _height > kMaxSide) return false;
    const auto& table = Texture2D::getPixelFormatInfoMap();
    auto entry = table.find(format);
    // GL ES 2 cannot render into a compressed texture, so such formats are refused along with
    // those missing from the table.
    if (entry == table.end() || entry->second.compressed) return false;

    // Stored in the member before it is initialised, so the destructor releases it if initWithData
    // fails.
    _texture = new (std::nothrow) Texture2D();
    if (!_texture) return false;
    // Storage without pixels: whatever is drawn fills it.
    return _texture->initWithData(nullptr, 0, format, static_cast<int>(_width), static_cast<int>(_height),
                                  Size(static_cast<float>(_width), static_cast<float>(_height)));
}

RenderTargetRenderBuffer::RenderTargetRenderBuffer(unsigned int width, unsigned int height)
    : RenderTargetBase(Type::RENDER_BUFFER, width, height) {}

RenderTargetRenderBuffer::~RenderTargetRenderBuffer() {
    if (_colorBuffer) {
        glDeleteRenderbuffers(1, &_colorBuffer);
        _colorBuffer = 0;
    }
}

RenderTargetRenderBuffer* RenderTargetRenderBuffer::create(unsigned int width, unsigned int height,
                                                           GLenum format) {
    auto* target = new (std::nothrow) RenderTargetRenderBuffer(width, height);
    if (!target) return nullptr;
    if (!target->init(format)) {
        target->release();
        return nullptr;
    }
    target->autorelease();
    return target;
}

bool RenderTargetRenderBuffer::init(GLenum format) {
    if (_width == 0 || _height == 0) return false;
    // These are the colour formats that core ES 2 accepts for render buffers; others depend on
    // extensions.
    if (format != GL_RGBA4 && format != GL_RGB5_A1 && format != GL_RGB565) return false;
    _colorBuffer = makeRenderBuffer(format, _width, _height);
    return _colorBuffer != 0;
}

RenderTargetDepthStencil::RenderTargetDepthStencil(unsigned int width, unsigned int height)
    : RenderTargetBase(Type::RENDER_BUFFER, width, height) {}

RenderTargetDepthStencil::~RenderTargetDepthStencil() {
    if (_depthStencilBuffer) {
        glDeleteRenderbuffers(1, &_depthStencilBuffer);
        _depthStencilBuffer = 0;
    }
}

RenderTargetDepthStencil* RenderTargetDepthStencil::create(unsigned int width, unsigned int height) {
    auto* target = new (std::nothrow) RenderTargetDepthStencil(width, height);
    if (!target) return nullptr;
    if (!target->init()) {
        target->release();
        return nullptr;
    }
    target->autorelease();
    return target;
}

bool RenderTargetDepthStencil::init() {
    if (_width == 0 || _height == 0) return false;
    _depthStencilBuffer = makeRenderBuffer(GL_DEPTH24_STENCIL8_OES, _width, _height);
    return _depthStencilBuffer != 0;
}

// ---------------------------------------------------------------------------
// Frame buffers

FrameBuffer::FrameBuffer() {
    // Registration comes before init, so a frame buffer whose init fails is listed too, until its
    // release erases it.
    registry().insert(this);
}

FrameBuffer::~FrameBuffer() {
    if (_rt) {
        _rt->release();
        _rt = nullptr;
    }
    if (_rtDepthStencil) {
        _rtDepthStencil->release();
        _rtDepthStencil = nullptr;
    }
    // The default frame buffer's GL object belongs to the view.
    if (_fbo != 0 && !_isDefault) {
        glDeleteFramebuffers(1, &_fbo);
    }
    _fbo = 0;
    registry().erase(this);
    if (s_defaultFBO == this) {
        s_defaultFBO = nullptr;
    }
}

FrameBuffer* FrameBuffer::getOrCreateDefaultFBO(GLView* view) {
    // Once a default exists the view argument is ignored, and the default keeps the size read from
    // the view it was made with.
    if (s_defaultFBO) {
        return s_defaultFBO;
    }
    if (!view) {
        // Nothing to wrap; no default is remembered, so a later call with a view makes one.
        return nullptr;
    }
    auto* frameBuffer = new (std::nothrow) FrameBuffer();
    if (!frameBuffer) {
        return nullptr;
    }
    GLint binding = 0;
    // Asks GL instead of assuming 0, because some platforms give a view a frame buffer with a
    // non-zero name.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    frameBuffer->_fbo = static_cast<GLuint>(binding);
    frameBuffer->_isDefault = true;
    // A view exists, so its code is part of the program and registered the hook.
    const Size frame = s_viewFrameSize ? s_viewFrameSize(view) : Size::ZERO;
    // Converting a negative float to unsigned is undefined, so it becomes 0 first: -1.0 gives 0
    // and 1280.7 gives 1280.
    frameBuffer->_width = frame.width > 0.0f ? static_cast<unsigned int>(frame.width) : 0u;
    frameBuffer->_height = frame.height > 0.0f ? static_cast<unsigned int>(frame.height) : 0u;
    frameBuffer->autorelease();
    s_defaultFBO = frameBuffer;
    return s_defaultFBO;
}

void FrameBuffer::clearAllFBOs() {
    // Walk a copy: nothing clearFBO does may disturb the walk. This runs every
    // frame, so the copy's storage is kept from one call to the next; a call
    // made from inside the walk gets storage of its own.
    static std::vector<FrameBuffer*> kept;
    static bool walking = false;
    std::vector<FrameBuffer*> nested;
    // Only the outermost call may use the kept vector; a nested call refilling it would invalidate
    // the iterators of the loop still running.
    const bool outermost = !walking;
    std::vector<FrameBuffer*>& frameBuffers = outermost ? kept : nested;
    // The copy holds plain pointers and retains nothing, so no frame buffer may be destroyed
    // during the walk. assign reuses the capacity: after a frame with three frame buffers, a later
    // one with three or fewer allocates nothing.
    frameBuffers.assign(registry().begin(), registry().end());
    walking = true;
    for (FrameBuffer* frameBuffer : frameBuffers) {
        frameBuffer->clearFBO();
    }
    // A nested call leaves the flag set, since the outer walk is still using the kept vector.
    if (outermost) {
        walking = false;
    }
}

FrameBuffer* FrameBuffer::create(uint8_t fid, unsigned int width, unsigned int height) {
    auto* frameBuffer = new (std::nothrow) FrameBuffer();
    if (!frameBuffer) return nullptr;
    if (!frameBuffer->init(fid, width, height)) {
        frameBuffer->release();
        return nullptr;
    }
    frameBuffer->autorelease();
    return frameBuffer;
}

bool FrameBuffer::init(uint8_t fid, unsigned int width, unsigned int height) {
    _fid = fid;
    _width = width;
    _height = height;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    // GL never hands out 0 as a new name, so a variable still at 0 means that nothing was created.
    if (fbo == 0) return false;
    _fbo = fbo;
    return true;
}

void FrameBuffer::applyFBO() {
    // There is one slot for the previous binding, so calls on the same object must not nest. With
    // 0 bound and this one named 5, a first call saves 0 and a second saves 5, and restoreFBO then
    // leaves 5 bound. clearFBO counts as such a call.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_previousFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    // Must follow the bind, because the attachment calls act on whichever frame buffer is bound.
    if (_fboBindingDirty && !_isDefault) {
        attachRenderTargets();
    }
    glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

void FrameBuffer::restoreFBO() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_previousFBO));
}

void FrameBuffer::clearFBO() {
    applyFBO();
    // Clear values belong to the GL context, not to a frame buffer, so each clear sets its own
    // first.
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClearDepthf(_clearDepth);
    glClearStencil(_clearStencil);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    restoreFBO();
}

void FrameBuffer::attachRenderTargets() {
    if (_rt) {
        if (_rt->getType() == RenderTargetBase::Type::TEXTURE) {
            Texture2D* texture = _rt->getTexture();
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                   texture ? texture->getName() : 0, 0);
        } else {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      _rt->getBuffer());
        }
    }
    // Core ES 2 has no combined depth-stencil attachment point, so the one packed buffer is
    // attached to both. A name of 0 detaches, which is how removing the target takes effect.
    const GLuint depthStencil = _rtDepthStencil ? _rtDepthStencil->getBuffer() : 0;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil);
    _fboBindingDirty = false;
}

void FrameBuffer::attachRenderTarget(RenderTargetBase* renderTarget) {
    if (renderTarget == _rt) return;
    // Retaining the new target before releasing the old keeps it alive even if the old one held
    // the last reference to it.
    if (renderTarget) renderTarget->retain();
    if (_rt) _rt->release();
    _rt = renderTarget;
    // Only marks the change, so no GL call happens here and the current binding is not disturbed.
    _fboBindingDirty = true;
}

void FrameBuffer::attachDepthStencilTarget(RenderTargetDepthStencil* renderTarget) {
    if (renderTarget == _rtDepthStencil) return;
    if (renderTarget) renderTarget->retain();
    if (_rtDepthStencil) _rtDepthStencil->release();
    _rtDepthStencil = renderTarget;
    _fboBindingDirty = true;
}

} // namespace experimental
} // namespace engine
