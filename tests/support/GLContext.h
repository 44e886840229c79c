#pragma once

// An off-screen OpenGL ES 2 context for tests, made with EGL: Mesa's
// surfaceless platform when the EGL library offers it, otherwise the default
// display. Config RGBA 8888, depth 24, stencil 8. The context gets a small
// pbuffer (16 x 16 unless asked otherwise) as its default frame buffer; on a
// display without pbuffers it runs without a surface (draw into a frame-buffer
// object then).
//
// Usage in a test:
//     testsupport::GLContext gl;
//     ENGINE_REQUIRE_GL_CONTEXT(gl);   // skips only when no EGL display exists
//     ... GL calls ...
//     auto pixel = testsupport::readPixel(x, y);   // RGBA of the bound frame buffer

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class GLContext {
public:
    enum class Status {
        Ready,     // context current
        NoDisplay, // no EGL display could be had at all
        Failed,    // a display exists, but the context could not be made
    };

    explicit GLContext(int width = 16, int height = 16) { create(width, height); }

    ~GLContext() {
        if (_display == EGL_NO_DISPLAY) {
            return;
        }
        if (eglGetCurrentContext() == _context) {
            eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (_surface != EGL_NO_SURFACE) {
            eglDestroySurface(_display, _surface);
        }
        if (_context != EGL_NO_CONTEXT) {
            eglDestroyContext(_display, _context);
        }
        // The display is left initialised: EGL displays are shared by the whole
        // process, and terminating it would pull the ground from under any other
        // context a test still holds.
    }

    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    Status status() const { return _status; }
    bool isReady() const { return _status == Status::Ready; }
    // What went wrong, or how the context was made.
    const std::string& message() const { return _message; }

    // Makes this context current again (after another one was made current).
    bool makeCurrent() {
        return isReady() && eglMakeCurrent(_display, _surface, _surface, _context) == EGL_TRUE;
    }

    bool hasDefaultFramebuffer() const { return _surface != EGL_NO_SURFACE; }
    bool isSurfacelessPlatform() const { return _surfacelessPlatform; }
    EGLDisplay display() const { return _display; }
    EGLContext context() const { return _context; }
    EGLSurface surface() const { return _surface; }

private:
    static bool hasToken(const char* list, const char* name) {
        if (!list) {
            return false;
        }
        const size_t length = std::strlen(name);
        for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
            const bool startsWord = p == list || p[-1] == ' ';
            const bool endsWord = p[length] == '\0' || p[length] == ' ';
            if (startsWord && endsWord) {
                return true;
            }
        }
        return false;
    }

    static std::string eglErrorText(const char* what) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%s failed (EGL error 0x%04X)", what,
                      static_cast<unsigned>(eglGetError()));
        return buffer;
    }

    // An initialised display: surfaceless first, then the default one.
    bool openDisplay() {
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (hasToken(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                                       reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
            if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) {
                _display = display;
                _surfacelessPlatform = true;
                return true;
            }
        }
        EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) {
            _display = display;
            return true;
        }
        return false;
    }

    bool chooseConfig(EGLint surfaceType, EGLConfig* config) {
        const EGLint attributes[] = {EGL_RED_SIZE,     8,           EGL_GREEN_SIZE,      8,
                                     EGL_BLUE_SIZE,    8,           EGL_ALPHA_SIZE,      8,
                                     EGL_DEPTH_SIZE,   24,          EGL_STENCIL_SIZE,    8,
                                     EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                     EGL_NONE};
        EGLint count = 0;
        return eglChooseConfig(_display, attributes, config, 1, &count) == EGL_TRUE && count > 0;
    }

    void create(int width, int height) {
        if (!openDisplay()) {
            _status = Status::NoDisplay;
            _message = "no EGL display is available: " + eglErrorText("eglInitialize");
            return;
        }
        _status = Status::Failed;
        if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
            _message = eglErrorText("eglBindAPI");
            return;
        }

        EGLConfig config = nullptr;
        bool withPbuffer = chooseConfig(EGL_PBUFFER_BIT, &config);
        if (!withPbuffer) {
            const char* extensions = eglQueryString(_display, EGL_EXTENSIONS);
            if (!hasToken(extensions, "EGL_KHR_surfaceless_context") || !chooseConfig(0, &config)) {
                _message = "no RGBA8888/D24/S8 OpenGL ES 2 config: " + eglErrorText("eglChooseConfig");
                return;
            }
        }

        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, contextAttributes);
        if (_context == EGL_NO_CONTEXT) {
            _message = eglErrorText("eglCreateContext");
            return;
        }

        if (withPbuffer) {
            const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
            _surface = eglCreatePbufferSurface(_display, config, surfaceAttributes);
            if (_surface == EGL_NO_SURFACE) {
                _message = eglErrorText("eglCreatePbufferSurface");
                return;
            }
        }

        if (eglMakeCurrent(_display, _surface, _surface, _context) != EGL_TRUE) {
            _message = eglErrorText("eglMakeCurrent");
            return;
        }
        _status = Status::Ready;
        _message = std::string(_surfacelessPlatform ? "surfaceless platform" : "default display") +
                   (withPbuffer ? ", pbuffer" : ", no surface");
    }

    Status _status = Status::NoDisplay;
    std::string _message;
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _surface = EGL_NO_SURFACE;
    bool _surfacelessPlatform = false;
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
