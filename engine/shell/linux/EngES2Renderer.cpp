/*
 * Draws each frame into an off-screen frame buffer with a colour texture, or straight into the
 * surface's frame buffer 0, and can then show it, drop its depth or read it back. init has to
 * succeed first, since it makes the GL names; resize then records the frame size and, off screen,
 * has allocateStorage size the texture and depth buffer to it. The backing size is the size wanted
 * and the storage size is what the texture was last given. They differ after a resize made while
 * drawing into the surface, and setDrawsIntoSurface(false) compares them to catch up.
 */
#include "engine/shell/linux/EngES2Renderer.h"

#include "engine/foundation/Configuration.h"
#include "engine/foundation/Log.h"
#include "engine/renderer/GLContextQueries.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace engine {

namespace {

bool hasExtension(const char* name) {
    return glExtensionListContains(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

// glGetError hands back a recorded error and clears its flag, so the error logged may come from
// any GL call since the last check, not just from the place named.
void checkGLError(const char* where, int line) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log("OpenGL error 0x%04X in %s %d", static_cast<unsigned>(error), where, line);
    }
}

GLuint compileShader(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    if (!shader) {
        // GL never uses 0 as a shader name, so 0 serves callers as the failure value for both
        // creation and compilation.
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Maps clip positions to texture coordinates: -1 becomes -1 * 0.5 + 0.5 = 0 and 1 becomes 1. No
// flip is needed, as texture and window rows both run from the bottom.
const char kPresentVertexShader[] = "attribute vec2 a_position;\n"
                                    "varying vec2 v_texCoord;\n"
                                    "void main() {\n"
                                    "    v_texCoord = a_position * 0.5 + 0.5;\n"
                                    "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
                                    "}\n";

// Fragment shaders in GLSL ES have no default float precision, so without the first line this
// would not compile.
const char kPresentFragmentShader[] = "precision mediump float;\n"
                                      "varying vec2 v_texCoord;\n"
                                      "uniform sampler2D u_frame;\n"
                                      "void main() {\n"
                                      "    gl_FragColor = texture2D(u_frame, v_texCoord);\n"
                                      "}\n";

// One pointer for the whole process, looked up by the first init that finds the extension.
PFNGLDISCARDFRAMEBUFFEREXTPROC s_discardFramebuffer = nullptr;

} // namespace

// Each name is zeroed once deleted, so a second call does nothing and the methods that test
// _defaultFramebuffer return early.
void EngES2Renderer::deleteGLObjects() {
    if (_defaultFramebuffer) {
        glDeleteFramebuffers(1, &_defaultFramebuffer);
        _defaultFramebuffer = 0;
    }
    if (_colorTexture) {
        glDeleteTextures(1, &_colorTexture);
        _colorTexture = 0;
    }
    if (_depthBuffer) {
        glDeleteRenderbuffers(1, &_depthBuffer);
        _depthBuffer = 0;
    }
    if (_presentProgram) {
        glDeleteProgram(_presentProgram);
        _presentProgram = 0;
    }
    // Objects made by a later init have no storage; zero sizes keep them from being taken as
    // already sized.
    _storageWidth = 0;
    _storageHeight = 0;
}

bool EngES2Renderer::init(unsigned depthFormat, unsigned pixelFormat, std::string* error) {
    if (!hasCurrentGLContext()) {
        if (error) *error = "no OpenGL ES context is current";
        return false;
    }
    // Any value other than kRGB565 ends up as RGBA 8888.
    _pixelFormat = pixelFormat == kRGB565 ? kRGB565 : kRGBA8;
    _depthFormat = depthFormat;
    if (_depthFormat == kDepth24Stencil8 && !hasExtension("GL_OES_packed_depth_stencil")) {
        log("the OpenGL ES context has no packed depth-stencil buffers: using 16-bit depth");
        _depthFormat = kDepth16;
    } else if (_depthFormat != kDepthNone && _depthFormat != kDepth24Stencil8 && _depthFormat != kDepth16) {
        // An unknown depth format becomes 16-bit depth here, because allocateStorage passes
        // _depthFormat to GL unchanged.
        _depthFormat = kDepth16;
    }

    _discardSupported = hasExtension("GL_EXT_discard_framebuffer");
    if (_discardSupported && !s_discardFramebuffer) {
        s_discardFramebuffer =
            reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(getGLProcAddress("glDiscardFramebufferEXT"));
    }
    // Both the extension and its entry point are required, since discardDepth calls the pointer
    // with no null test of its own.
    _discardSupported = _discardSupported && s_discardFramebuffer;

    glGenFramebuffers(1, &_defaultFramebuffer);
    if (!_defaultFramebuffer) {
        if (error) *error = "Can't create default frame buffer";
        return false;
    }
    glGenTextures(1, &_colorTexture);
    if (!_colorTexture) {
        if (error) *error = "Can't create default render buffer";
        return false;
    }
    // The first bind turns the name into a frame buffer object. It has no attachments yet and
    // stays incomplete until storage is allocated.
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    checkGLError("EngES2Renderer::init", __LINE__);
    return true;
}

bool EngES2Renderer::resize(int width, int height) {
    if (!_defaultFramebuffer || width <= 0 || height <= 0) {
        return false;
    }
    // Recorded in both modes: readPixels uses this size for the surface too, and a later switch to
    // off-screen drawing allocates from it.
    _backingWidth = width;
    _backingHeight = height;
    // The window system owns the storage of frame buffer 0, so there is nothing to allocate, only
    // completeness to check.
    if (_drawsIntoSurface) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    return allocateStorage();
}

bool EngES2Renderer::setDrawsIntoSurface(bool surface) {
    _drawsIntoSurface = surface;
    if (surface) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return true;
    }
    // With 800x600 storage and a resize to 1024x768 made while drawing into the surface, the sizes
    // differ here and the storage is made anew. If they match, the old storage is kept and only
    // bound. Before any resize there is no size to allocate.
    if (_backingWidth > 0 && (_storageWidth != _backingWidth || _storageHeight != _backingHeight)) {
        return allocateStorage();
    }
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    return true;
}

bool EngES2Renderer::allocateStorage() {
    const int width = _backingWidth;
    const int height = _backingHeight;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // Colour lives in a texture and depth in a render buffer of the same size, so the smaller
    // limit governs: with limits of 4096 and 8192, neither side may exceed 4096.
    if (width > std::min(maxSize, maxTexture) || height > std::min(maxSize, maxTexture)) {
        log("a frame of %dx%d pixels is larger than OpenGL ES allows here (%d)", width, height,
            std::min(maxSize, maxTexture));
        return false;
    }

    // The caller's texture binding on the active unit is saved and put back below, so allocating
    // does not disturb it.
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    glBindTexture(GL_TEXTURE_2D, _colorTexture);
    // The null data pointer reserves storage without filling it; the contents are undefined until
    // something is drawn.
    if (_pixelFormat == kRGB565) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    // The default minifying filter expects mipmaps, and only level 0 exists here. OpenGL ES 2 also
    // requires clamping for sizes that are not powers of two; without these settings the texture
    // could sample as black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));

    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _colorTexture, 0);
    _storageWidth = width;
    _storageHeight = height;
    checkGLError("EngES2Renderer::resize", __LINE__);

    if (_depthFormat != kDepthNone) {
        // The render buffer's name is made once; later resizes only give it new storage.
        if (!_depthBuffer) {
            glGenRenderbuffers(1, &_depthBuffer);
            if (!_depthBuffer) {
                log("Can't create depth buffer");
                return false;
            }
        }
        glBindRenderbuffer(GL_RENDERBUFFER, _depthBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, _depthFormat, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        // One packed buffer serves both purposes but is attached twice, as core OpenGL ES 2 has no
        // combined depth-stencil attachment point.
        if (_depthFormat == kDepth24Stencil8) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, _depthBuffer);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    checkGLError("EngES2Renderer::resize", __LINE__);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Builds the program on first use and keeps it. _presentProgram is set only after a successful
// link, so a failure leaves it 0 and the next present tries again.
bool EngES2Renderer::buildPresentProgram() {
    if (_presentProgram) {
        return true;
    }
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, kPresentVertexShader);
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, kPresentFragmentShader);
    // Either shader may have failed alone, so the one that did compile is released here.
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        return false;
    }
    const GLuint program = glCreateProgram();
    if (!program) {
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return false;
    }
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    // Attribute locations take effect at link time, so this has to precede glLinkProgram. present
    // feeds the quad through index 0.
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    // Attached shaders are only marked for deletion; they go when the program does.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        glDeleteProgram(program);
        return false;
    }
    _presentProgram = program;
    _presentSamplerLocation = glGetUniformLocation(program, "u_frame");
    return true;
}

void EngES2Renderer::present(int targetWidth, int targetHeight) {
    if (_drawsIntoSurface || !_defaultFramebuffer || _storageWidth <= 0 || _storageHeight <= 0 ||
        targetWidth <= 0 || targetHeight <= 0) {
        return;
    }
    if (!buildPresentProgram()) {
        log("the frame cannot be shown: its drawing program did not build");
        return;
    }

    // The engine caches some of this state: everything touched is put back.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLfloat clearColor[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLint activeTexture = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    // The texture binding query reads the active unit, so unit 0 is selected first, after the
    // caller's unit has been saved.
    glActiveTexture(GL_TEXTURE0);
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    GLint attribEnabled = GL_FALSE;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribEnabled);
    const GLenum capabilities[] = {GL_BLEND, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_CULL_FACE};
    GLboolean enabled[5];
    // Blending or a test left on could alter or reject the quad, and the scissor would also limit
    // the clear. States are stored in the order of capabilities, so the loop at the end can use
    // the same index.
    for (size_t i = 0; i < 5; ++i) {
        enabled[i] = glIsEnabled(capabilities[i]);
        glDisable(capabilities[i]);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, targetWidth, targetHeight);
    // The colour mask applies to glClear as well, so it is opened before the clear that paints the
    // bars black.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // Fit the frame inside the target, centred.
    const double scale = std::min(static_cast<double>(targetWidth) / _backingWidth,
                                  static_cast<double>(targetHeight) / _backingHeight);
    // A 960x640 frame in a 1920x1080 target has scale min(2, 1.6875) = 1.6875, giving 1620x1080
    // and a viewport at x = 150, y = 0. Adding 0.5 rounds to the nearest pixel, and the lower
    // bound of 1 keeps a very thin frame from vanishing.
    const int w = std::max(1, static_cast<int>(_backingWidth * scale + 0.5));
    const int h = std::max(1, static_cast<int>(_backingHeight * scale + 0.5));
    glViewport((targetWidth - w) / 2, (targetHeight - h) / 2, w, h);

    static const GLfloat quad[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    glUseProgram(_presentProgram);
    glUniform1i(_presentSamplerLocation, 0);
    glBindTexture(GL_TEXTURE_2D, _colorTexture);
    // With no array buffer bound, the pointer below is read as a memory address; otherwise it
    // would be an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    if (!attribEnabled) {
        glDisableVertexAttribArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    // Unit 0 is still active here, so its texture goes back before the active unit is switched.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    glUseProgram(static_cast<GLuint>(program));
    for (size_t i = 0; i < 5; ++i) {
        if (enabled[i]) {
            glEnable(capabilities[i]);
        }
    }
    glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The next frame is drawn off screen again, not over the window's buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, _defaultFramebuffer);
    checkGLError("EngES2Renderer::present", __LINE__);
}

// Works on the frame's own buffer whatever is bound at the time, and then puts that binding back.
void EngES2Renderer::discardDepth() {
    if (!_discardSupported || _depthFormat == kDepthNone || !_defaultFramebuffer) {
        return;
    }
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    const GLuint frame = defaultFrameBuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    // A surface's own frame buffer names its buffers, not attachments.
    const GLenum objectAttachments[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLenum surfaceAttachments[] = {GL_DEPTH_EXT, GL_STENCIL_EXT};
    // The stencil entry comes second in both lists, so a count of 1 leaves it out when depth is
    // not packed with stencil.
    s_discardFramebuffer(GL_FRAMEBUFFER, _depthFormat == kDepth24Stencil8 ? 2 : 1,
                         frame == 0 ? surfaceAttachments : objectAttachments);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
}

bool EngES2Renderer::readPixels(std::vector<uint8_t>& rgba) const {
    // Off screen, a storage size that differs from the backing size means the texture does not
    // hold a frame of the size about to be read.
    if (!_defaultFramebuffer || _backingWidth <= 0 || _backingHeight <= 0 ||
        (!_drawsIntoSurface && (_storageWidth != _backingWidth || _storageHeight != _backingHeight))) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(_backingWidth) * 4;
    // Read straight into the caller's buffer (whose size a caller reading
    // every frame keeps) and turn the rows over in place: a frame of the
    // largest profile is twelve megabytes, and a second buffer of that size
    // per read was most of what a read cost.
    rgba.resize(rowBytes * static_cast<size_t>(_backingHeight));

    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // Older errors are drained so that the check after the read reports only on the read.
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindFramebuffer(GL_FRAMEBUFFER, defaultFrameBuffer());
    // Rows must be packed tightly to match rowBytes. Under an alignment of 8, a frame 3 pixels
    // wide would have its 12-byte rows padded to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, _backingWidth, _backingHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
    if (!ok) {
        return false;
    }

    // GL rows run from the bottom.
    for (int top = 0, bottom = _backingHeight - 1; top < bottom; ++top, --bottom) {
        // Swaps whole rows from the outside in. With 5 rows, 0 and 4 change places, then 1 and 3,
        // and row 2 stays.
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(top) * rowBytes),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(top + 1) * rowBytes),
                         rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(bottom) * rowBytes));
    }
    return true;
}

} // namespace engine
