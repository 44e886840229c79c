/*
 * Builds an OpenGL ES 2 context without a window in a fixed order: open a display, bind the ES
 * API, choose a config, create the context, add a pbuffer if one is needed, and make it current. A
 * step that fails releases the context and surface made so far and gives the reason in the
 * message. The handles reach the caller's Context only at the end, and isCurrent, makeCurrent and
 * destroy work from them. EGL tracks the current context separately for each thread.
 */
#include "engine/shell/linux/HeadlessEGL.h"

#include "engine/foundation/Configuration.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstdio>

namespace engine {

namespace {

// eglGetError reports on this thread's latest EGL call, so this has to run before any other one.
// An error code of 12291 prints as 0x3003.
std::string eglFailure(const char* what) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s failed (EGL error 0x%04X)", what,
                  static_cast<unsigned>(eglGetError()));
    return buffer;
}

// An initialised display: surfaceless first, then the default one. (EGL's
// extension lists have the form of GL's.)
EGLDisplay openDisplay(bool* surfacelessPlatform) {
    // EGL_NO_DISPLAY asks for the client extensions, which can be read before any display exists.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (glExtensionListContains(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA,
                                                   reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY), nullptr);
        // A surfaceless display that cannot be initialised is not fatal: control falls through to
        // the default display.
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) {
            *surfacelessPlatform = true;
            return display;
        }
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE) {
        *surfacelessPlatform = false;
        return display;
    }
    return EGL_NO_DISPLAY;
}

// EGL takes the colour, depth and stencil sizes as minimums, so the config may have more bits than
// asked. A surfaceType of 0 is an empty mask that rules out no config, whereas EGL_PBUFFER_BIT
// demands pbuffer support.
bool chooseConfig(EGLDisplay display, const HeadlessEGL::ConfigBits& bits, EGLint surfaceType,
                  EGLConfig* config) {
    const EGLint attributes[] = {EGL_RED_SIZE,
                                 bits.red,
                                 EGL_GREEN_SIZE,
                                 bits.green,
                                 EGL_BLUE_SIZE,
                                 bits.blue,
                                 EGL_ALPHA_SIZE,
                                 bits.alpha,
                                 EGL_DEPTH_SIZE,
                                 bits.depth,
                                 EGL_STENCIL_SIZE,
                                 bits.stencil,
                                 EGL_SAMPLE_BUFFERS,
                                 0,
                                 EGL_SURFACE_TYPE,
                                 surfaceType,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_ES2_BIT,
                                 EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig can succeed with no match at all, so the count is checked too.
    return eglChooseConfig(display, attributes, config, 1, &count) == EGL_TRUE && count > 0;
}

} // namespace

HeadlessEGL::Result HeadlessEGL::create(const ConfigBits& bits, Surface surface, int pbufferWidth,
                                        int pbufferHeight, Context* context, std::string* message) {
    *context = Context();
    bool surfacelessPlatform = false;
    EGLDisplay display = openDisplay(&surfacelessPlatform);
    if (display == EGL_NO_DISPLAY) {
        *message = "no EGL display is available: " + eglFailure("eglInitialize");
        return Result::NoDisplay;
    }
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
        *message = eglFailure("eglBindAPI");
        return Result::Failed;
    }

    EGLConfig config = nullptr;
    // Going without a surface requires this extension, so both orders below test it before they
    // settle for no pbuffer.
    const bool noSurfaceAllowed =
        glExtensionListContains(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    bool withPbuffer = false;
    // withPbuffer records the outcome: it stays false when the extension and a matching config are
    // there, and otherwise a pbuffer config is required.
    if (surface == Surface::NoneFirst) {
        if (!(noSurfaceAllowed && chooseConfig(display, bits, 0, &config))) {
            withPbuffer = chooseConfig(display, bits, EGL_PBUFFER_BIT, &config);
            if (!withPbuffer) {
                *message =
                    "no OpenGL ES 2 config with the requested format: " + eglFailure("eglChooseConfig");
                return Result::Failed;
            }
        }
    } else {
        // If this fails, the second attempt accepts a config without pbuffer support, and
        // withPbuffer stays false so that no surface is created below.
        withPbuffer = chooseConfig(display, bits, EGL_PBUFFER_BIT, &config);
        if (!withPbuffer && !(noSurfaceAllowed && chooseConfig(display, bits, 0, &config))) {
            *message = "no OpenGL ES 2 config with the requested format: " + eglFailure("eglChooseConfig");
            return Result::Failed;
        }
    }

    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext made = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (made == EGL_NO_CONTEXT) {
        *message = eglFailure("eglCreateContext");
        return Result::Failed;
    }
    EGLSurface pbuffer = EGL_NO_SURFACE;
    if (withPbuffer) {
        const EGLint surfaceAttributes[] = {EGL_WIDTH, pbufferWidth, EGL_HEIGHT, pbufferHeight, EGL_NONE};
        pbuffer = eglCreatePbufferSurface(display, config, surfaceAttributes);
        if (pbuffer == EGL_NO_SURFACE) {
            *message = eglFailure("eglCreatePbufferSurface");
            eglDestroyContext(display, made);
            return Result::Failed;
        }
    }
    // glFlush needs a current context, so it is skipped when there is none. It submits the old
    // context's commands before the switch.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        glFlush();
    }
    // pbuffer is still EGL_NO_SURFACE when none was made, a case reached only if the extension
    // test passed.
    if (eglMakeCurrent(display, pbuffer, pbuffer, made) != EGL_TRUE) {
        *message = eglFailure("eglMakeCurrent");
        if (pbuffer != EGL_NO_SURFACE) eglDestroySurface(display, pbuffer);
        eglDestroyContext(display, made);
        return Result::Failed;
    }
    context->display = display;
    context->context = made;
    context->surface = pbuffer;
    *message = std::string(surfacelessPlatform ? "surfaceless platform" : "default display") +
               (withPbuffer ? ", pbuffer" : ", no surface");
    return Result::Ready;
}

void HeadlessEGL::destroy(Context& context) {
    if (!context.display) {
        return;
    }
    auto display = static_cast<EGLDisplay>(context.display);
    // EGL only marks a context for deletion while it is current, so it is released from this
    // thread first. One that is current on another thread is not detached here.
    if (context.context && eglGetCurrentContext() == static_cast<EGLContext>(context.context)) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context.surface) {
        eglDestroySurface(display, static_cast<EGLSurface>(context.surface));
    }
    if (context.context) {
        eglDestroyContext(display, static_cast<EGLContext>(context.context));
    }
    // The display stays initialised: it is shared by the whole process.
    context = Context();
}

bool HeadlessEGL::isCurrent(const Context& context) {
    return context.context && eglGetCurrentContext() == static_cast<EGLContext>(context.context);
}

// Binds the stored surface for both drawing and reading; a null one means no surface. An empty
// Context gives false without calling EGL.
bool HeadlessEGL::makeCurrent(const Context& context) {
    if (!context.context) {
        return false;
    }
    auto surface = static_cast<EGLSurface>(context.surface);
    return eglMakeCurrent(static_cast<EGLDisplay>(context.display), surface, surface,
                          static_cast<EGLContext>(context.context)) == EGL_TRUE;
}

} // namespace engine
