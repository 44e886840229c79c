#include "engine/shell/linux/EngEGLView.h"

#include "engine/foundation/Log.h"
#include "engine/shell/linux/EngDirectorCaller.h"
#include "engine/shell/linux/HeadlessEGL.h"
#include "engine/shell/linux/Pasteboard.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/shell/Application.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_EGL
#include <GLFW/glfw3native.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace engine {

namespace {

// GLFW is started with the first window and stays started for the rest of
// the process: terminating it closes the display connection and unloads the
// window-system libraries it opened, and a later window would load them all
// again. The system reclaims all of it when the process ends.
bool s_glfwStarted = false;

void onGlfwError(int code, const char* description) {
    log("GLFW error 0x%X: %s", static_cast<unsigned>(code), description ? description : "");
}

bool startGlfw(std::string* error) {
    if (s_glfwStarted) {
        return true;
    }
    glfwSetErrorCallback(onGlfwError);
    if (glfwInit() != GLFW_TRUE) {
        if (error) *error = "no window system is available (GLFW could not start)";
        return false;
    }
    s_glfwStarted = true;
    return true;
}

// The windows open now, oldest first. The general pasteboard reaches the
// desktop clipboard while there is one.
std::vector<GLFWwindow*> s_openWindows;

// The pasteboard's text on CLIPBOARD. GLFW answers the programs that paste
// it from its event polling, which the frames run while the game lives.
bool placeOnDesktopClipboard(const std::string& text) {
    if (s_openWindows.empty()) {
        return false;
    }
    // An error left from before is not this call's.
    glfwGetError(nullptr);
    glfwSetClipboardString(s_openWindows.back(), text.c_str());
    const char* description = nullptr;
    if (glfwGetError(&description) != GLFW_NO_ERROR) {
        log("the text was not put on the desktop clipboard: %s", description ? description : "");
        return false;
    }
    return true;
}

void windowOpened(GLFWwindow* window) {
    s_openWindows.push_back(window);
    Pasteboard::setDesktopClipboard(placeOnDesktopClipboard);
}

void windowClosing(GLFWwindow* window) {
    s_openWindows.erase(std::remove(s_openWindows.begin(), s_openWindows.end(), window), s_openWindows.end());
    if (s_openWindows.empty()) {
        Pasteboard::setDesktopClipboard(nullptr);
    }
}

EngEGLView* viewOf(GLFWwindow* window) {
    return static_cast<EngEGLView*>(glfwGetWindowUserPointer(window));
}

// A thread has one current context whichever interface made it, and GLX and
// EGL each refuse to make theirs current over the other's: the other one is
// let go first. GLFW is asked to let go of its windows' contexts, so that it
// keeps knowing which is current.
void releaseWindowContext() {
    if (s_glfwStarted && glfwGetCurrentContext()) {
        glfwMakeContextCurrent(nullptr);
    }
}

void releaseEGLContext() {
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) {
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

// Whether the bound frame buffer has exactly the format's colour bits and at
// least its depth and stencil bits.
bool boundFrameBufferHas(const EngEGLView::Format& format) {
    GLint bits[6] = {0, 0, 0, 0, 0, 0};
    const GLenum names[6] = {GL_RED_BITS,   GL_GREEN_BITS, GL_BLUE_BITS,
                             GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i) {
        glGetIntegerv(names[i], &bits[i]);
    }
    int depth = 0;
    int stencil = 0;
    if (format.depthFormat == EngES2Renderer::kDepth24Stencil8) {
        depth = 24;
        stencil = 8;
    } else if (format.depthFormat == EngES2Renderer::kDepth16) {
        depth = 16;
    }
    const bool rgb565 = format.pixelFormat == EngES2Renderer::kRGB565;
    return bits[0] == (rgb565 ? 5 : 8) && bits[1] == (rgb565 ? 6 : 8) && bits[2] == (rgb565 ? 5 : 8) &&
           bits[3] == (rgb565 ? 0 : 8) && bits[4] >= depth && bits[5] >= stencil;
}

} // namespace

void EngEGLView::fitWindowSize(int frameWidth, int frameHeight, int workWidth, int workHeight, int* width,
                               int* height) {
    *width = std::max(1, frameWidth);
    *height = std::max(1, frameHeight);
    if (frameWidth <= 0 || frameHeight <= 0 || workWidth <= 0 || workHeight <= 0) {
        return;
    }
    // Room is left for the window's frame and the desktop's panels.
    const double room = 0.9;
    const double scale = std::min({1.0, workWidth * room / frameWidth, workHeight * room / frameHeight});
    *width = std::max(1, static_cast<int>(std::lround(frameWidth * scale)));
    *height = std::max(1, static_cast<int>(std::lround(frameHeight * scale)));
}

EngEGLView* EngEGLView::createWindow(const std::string& title, int width, int height, float contentScale,
                                     const Format& format, std::string* error, WindowContext context) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "the frame size must be positive";
        return nullptr;
    }
    if (!startGlfw(error)) {
        return nullptr;
    }

    int workX = 0;
    int workY = 0;
    int workWidth = 0;
    int workHeight = 0;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        glfwGetMonitorWorkarea(monitor, &workX, &workY, &workWidth, &workHeight);
        if (workWidth <= 0 || workHeight <= 0) {
            if (const GLFWvidmode* mode = glfwGetVideoMode(monitor)) {
                workWidth = mode->width;
                workHeight = mode->height;
            }
        }
    }
    int windowWidth = width;
    int windowHeight = height;
    fitWindowSize(width, height, workWidth, workHeight, &windowWidth, &windowHeight);

    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_CREATION_API,
                   context == WindowContext::EGL ? GLFW_EGL_CONTEXT_API : GLFW_NATIVE_CONTEXT_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_RED_BITS, format.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, format.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, format.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, format.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, format.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, format.stencilBits);
    glfwWindowHint(GLFW_SAMPLES, 0);
    // The frame keeps the device's size; the window keeps its aspect.
    glfwWindowHint(GLFW_RESIZABLE, GLFW_FALSE);
    // Shown with its first frame (swapBuffers): until then the launch runs,
    // no events are read, and a window shown at once stayed black and deaf
    // to Escape for seconds on a busy machine.
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);

    // GLFW makes the new context current while it reads its version, which
    // GLX refuses (with an X error) over a current EGL context.
    glFlush();
    if (context == WindowContext::GLX) {
        releaseEGLContext();
    }
    GLFWwindow* window = glfwCreateWindow(windowWidth, windowHeight, title.c_str(), nullptr, nullptr);
    if (!window) {
        const char* description = nullptr;
        glfwGetError(&description);
        if (error) {
            *error = std::string("no OpenGL ES 2.0 window could be made") +
                     (description ? std::string(": ") + description : std::string());
        }
        return nullptr;
    }

    auto* view = new (std::nothrow) EngEGLView();
    if (!view) {
        glfwDestroyWindow(window);
        return nullptr;
    }
    view->_window = window;
    view->_windowContext = context;
    view->_contentScale = contentScale > 0.0f ? contentScale : 1.0f;
    glfwMakeContextCurrent(window);
    // Frames are paced by the frame driver, never by the monitor.
    glfwSwapInterval(0);
    if (context == WindowContext::EGL) {
        view->_windowEGLContext = glfwGetEGLContext(window);
    }
    glfwGetFramebufferSize(window, &view->_targetWidth, &view->_targetHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    view->_windowHasFrameFormat = boundFrameBufferHas(format);

    if (!view->setUpFrame(width, height, format, error)) {
        delete view;
        return nullptr;
    }
    glfwSetWindowUserPointer(window, view);
    view->installWindowCallbacks();
    windowOpened(window);
    int actualWidth = 0;
    int actualHeight = 0;
    glfwGetWindowSize(window, &actualWidth, &actualHeight);
    view->_input.setFit(width, height, actualWidth, actualHeight);
    return view;
}

EngEGLView* EngEGLView::createHeadless(int width, int height, float contentScale, const Format& format,
                                       std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "the frame size must be positive";
        return nullptr;
    }
    // The frame is a frame buffer object, so the context needs no surface of
    // its own; where contexts must have one, a one-pixel pbuffer serves.
    HeadlessEGL::ConfigBits bits;
    bits.red = format.redBits;
    bits.green = format.greenBits;
    bits.blue = format.blueBits;
    bits.alpha = format.alphaBits;
    bits.depth = format.depthBits;
    bits.stencil = format.stencilBits;
    HeadlessEGL::Context context;
    std::string message;
    // The new context is made current, which EGL refuses over a GLX window's.
    glFlush();
    releaseWindowContext();
    if (HeadlessEGL::create(bits, HeadlessEGL::Surface::NoneFirst, 1, 1, &context, &message) !=
        HeadlessEGL::Result::Ready) {
        if (error) *error = message;
        return nullptr;
    }

    auto* view = new (std::nothrow) EngEGLView();
    if (!view) {
        HeadlessEGL::destroy(context);
        return nullptr;
    }
    view->_headless = context;
    view->_contentScale = contentScale > 0.0f ? contentScale : 1.0f;
    if (!view->setUpFrame(width, height, format, error)) {
        delete view;
        return nullptr;
    }
    return view;
}

bool EngEGLView::setUpFrame(int width, int height, const Format& format, std::string* error) {
    std::string why;
    if (!_renderer.init(format.depthFormat, format.pixelFormat, &why)) {
        // The view's own message, spelt as it always was (a letter O); the reason follows.
        if (error) *error = "OpenGL ES 2.O is required. (" + why + ")";
        return false;
    }
    _renderer.setDrawsIntoSurface(windowTakes(width, height));
    if (!_renderer.resize(width, height)) {
        if (error) *error = "the frame buffer of the view could not be made complete";
        return false;
    }
    return true;
}

EngEGLView::~EngEGLView() {
    // The frame's GL objects go with their context.
    if (_window || _headless.context) {
        makeContextCurrent();
        _renderer.deleteGLObjects();
    }
    if (_window) {
        windowClosing(_window);
        glfwMakeContextCurrent(nullptr);
        glfwSetWindowUserPointer(_window, nullptr);
        glfwDestroyWindow(_window);
        _window = nullptr;
    } else {
        HeadlessEGL::destroy(_headless);
    }
}

bool EngEGLView::isContextCurrent() const {
    if (_headless.context) {
        return HeadlessEGL::isCurrent(_headless);
    }
    if (_windowEGLContext) {
        return eglGetCurrentContext() == static_cast<EGLContext>(_windowEGLContext);
    }
    // A GLX window's: nothing of EGL can be current beside it.
    return _window && glfwGetCurrentContext() == _window && eglGetCurrentContext() == EGL_NO_CONTEXT;
}

void EngEGLView::makeContextCurrent() {
    if (isContextCurrent() || (!_window && !_headless.context)) {
        return;
    }
    // The other context's work is finished first (a no-op with none current).
    glFlush();
    if (_window) {
        if (_windowContext == WindowContext::GLX) {
            releaseEGLContext();
        }
        glfwMakeContextCurrent(_window);
    } else {
        releaseWindowContext();
        HeadlessEGL::makeCurrent(_headless);
    }
}

bool EngEGLView::windowTakes(int width, int height) const {
    return _window && _windowHasFrameFormat && _targetWidth == width && _targetHeight == height;
}

void EngEGLView::swapBuffers() {
    _renderer.discardDepth();
    if (!_window) {
        glFlush();
        return;
    }
    _renderer.present(_targetWidth, _targetHeight);
    if (!_windowShown) {
        // Mapped before the frame is handed over, so that the server shows it.
        glfwShowWindow(_window);
        _windowShown = true;
    }
    glfwSwapBuffers(_window);
    if (!_targetResized) {
        return;
    }
    _targetResized = false;
    const bool direct = windowTakes(getWidth(), getHeight());
    if (direct != _renderer.drawsIntoSurface() && !_renderer.setDrawsIntoSurface(direct)) {
        log("the frame cannot be drawn off screen: it goes on straight into the window");
        _renderer.setDrawsIntoSurface(true);
    }
}

void EngEGLView::pollEvents() {
    ++_pollCount;
    if (_window) {
        glfwPollEvents();
    }
}

bool EngEGLView::windowShouldClose() const {
    return _window && glfwWindowShouldClose(_window) == GLFW_TRUE;
}

bool EngEGLView::readPixels(std::vector<uint8_t>& rgba) {
    makeContextCurrent();
    return _renderer.readPixels(rgba);
}

bool EngEGLView::saveFrameToPNG(const std::string& path) {
    std::vector<uint8_t> rgba;
    if (!readPixels(rgba)) {
        return false;
    }
    // A window shows only the colours: the frame buffer's alpha is whatever
    // blending left there, so the picture is saved opaque, as it was seen.
    for (size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 255;
    }
    return writePNG(path, rgba.data(), rgba.size(), getWidth(), getHeight());
}

void EngEGLView::installWindowCallbacks() {
    glfwSetMouseButtonCallback(_window, onMouseButton);
    glfwSetCursorPosCallback(_window, onCursorPos);
    glfwSetCharCallback(_window, onChar);
    glfwSetKeyCallback(_window, onKey);
    glfwSetWindowFocusCallback(_window, onFocus);
    glfwSetWindowIconifyCallback(_window, onIconify);
    glfwSetWindowSizeCallback(_window, onWindowSize);
    glfwSetFramebufferSizeCallback(_window, onFramebufferSize);
}

void EngEGLView::onMouseButton(GLFWwindow* window, int button, int action, int mods) {
    (void)mods;
    if (EngEGLView* view = viewOf(window)) {
        // Where the events before this one left the pointer; GLFW's own
        // answer is where the pointer is now, past the events still queued.
        double x = 0.0;
        double y = 0.0;
        if (!view->_input.lastCursorPosition(&x, &y)) {
            glfwGetCursorPos(window, &x, &y);
        }
        view->_input.mouseButton(button, action, x, y);
    }
}

void EngEGLView::onCursorPos(GLFWwindow* window, double x, double y) {
    if (EngEGLView* view = viewOf(window)) {
        view->_input.cursorMoved(x, y);
    }
}

void EngEGLView::onChar(GLFWwindow* window, unsigned int codepoint) {
    if (EngEGLView* view = viewOf(window)) {
        view->_input.textTyped(codepoint);
    }
}

void EngEGLView::onKey(GLFWwindow* window, int key, int scancode, int action, int mods) {
    (void)scancode;
    (void)mods;
    if (EngEGLView* view = viewOf(window)) {
        view->_input.keyEvent(key, action);
    }
}

void EngEGLView::onFocus(GLFWwindow* window, int focused) {
    EngEGLView* view = viewOf(window);
    if (view && !focused) {
        view->_input.cancelTouches();
    }
}

void EngEGLView::onIconify(GLFWwindow* window, int iconified) {
    EngEGLView* view = viewOf(window);
    if (!view) {
        return;
    }
    Application* application = Application::getInstance();
    EngDirectorCaller* caller = EngDirectorCaller::getInstanceIfExists();
    if (iconified) {
        view->_input.cancelTouches();
        if (caller) caller->appDidBecomeInactive();
        if (application) application->applicationDidEnterBackground();
    } else {
        if (application) application->applicationWillEnterForeground();
        if (caller) caller->appDidBecomeActive();
    }
}

void EngEGLView::onWindowSize(GLFWwindow* window, int width, int height) {
    if (EngEGLView* view = viewOf(window)) {
        view->_input.setFit(view->getWidth(), view->getHeight(), width, height);
    }
}

void EngEGLView::onFramebufferSize(GLFWwindow* window, int width, int height) {
    if (EngEGLView* view = viewOf(window)) {
        view->_targetWidth = width;
        view->_targetHeight = height;
        view->_targetResized = true;
    }
}

} // namespace engine
