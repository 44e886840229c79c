#pragma once

// An off-screen OpenGL ES 2 context for tests and benchmarks, made by the
// engine's headless EGL set-up: Mesa's surfaceless platform when the EGL
// library offers it, otherwise the default display. Config RGBA 8888, depth
// 24, stencil 8. The context gets a small pbuffer (16 x 16 unless asked
// otherwise) as its default frame buffer; on a display without pbuffers it
// runs without a surface (draw into a frame-buffer object then).
//
// Usage in a test:
//     testsupport::GLContext gl;
//     ENGINE_REQUIRE_GL_CONTEXT(gl);   // skips only when no EGL display exists
//     ... GL calls ...
//     auto pixel = testsupport::readPixel(x, y);   // RGBA of the bound frame buffer

#include "engine/shell/linux/HeadlessEGL.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class GLContext {
public:
    // Ready (context current), NoDisplay (no EGL display could be had at
    // all) or Failed (a display exists, but the context could not be made).
    using Status = engine::HeadlessEGL::Result;

    explicit GLContext(int width = 16, int height = 16)
        : _status(engine::HeadlessEGL::create(engine::HeadlessEGL::ConfigBits(),
                                              engine::HeadlessEGL::Surface::PbufferFirst, width, height,
                                              &_context, &_message)) {}

    ~GLContext() { engine::HeadlessEGL::destroy(_context); }

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    Status status() const { return _status; }
    bool isReady() const { return _status == Status::Ready; }
    // What went wrong, or how the context was made.
    const std::string& message() const { return _message; }

    // Makes this context current again (after another one was made current).
    bool makeCurrent() { return isReady() && engine::HeadlessEGL::makeCurrent(_context); }

    bool hasDefaultFramebuffer() const { return _context.surface != nullptr; }

private:
    // Filled in by the context's creation, before _status.
    std::string _message;
    engine::HeadlessEGL::Context _context;
    Status _status;
};

// Reads w x h pixels at (x, y) (GL coordinates, origin bottom-left) of the
// frame buffer bound in the current context as RGBA 8888, rows from the
// bottom as GL gives them. Empty when GL refuses the read.
inline std::vector<uint8_t> readPixels(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        return {};
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const bool ok = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    if (!ok) {
        return {};
    }
    return pixels;
}

// One pixel of the bound frame buffer as RGBA; all zero when GL refuses the read.
inline std::array<uint8_t, 4> readPixel(int x, int y) {
    std::array<uint8_t, 4> rgba = {0, 0, 0, 0};
    const std::vector<uint8_t> pixels = readPixels(x, y, 1, 1);
    if (pixels.size() == 4) {
        std::memcpy(rgba.data(), pixels.data(), 4);
    }
    return rgba;
}

} // namespace testsupport

// Skips the test when the machine has no EGL display at all; fails it when a
// display exists but the context cannot be made.
#define ENGINE_REQUIRE_GL_CONTEXT(gl)                                                                        \
    do {                                                                                                     \
        if ((gl).status() == ::testsupport::GLContext::Status::NoDisplay) {                                  \
            GTEST_SKIP() << (gl).message();                                                                  \
        }                                                                                                    \
        ASSERT_TRUE((gl).isReady()) << (gl).message();                                                       \
    } while (0)
