#pragma once

#include "engine/shell/linux/EngES2Renderer.h"
#include "engine/shell/linux/EngInputMapper.h"
#include "engine/shell/linux/HeadlessEGL.h"

#include <cstdint>
#include <string>
#include <vector>

struct GLFWwindow;

namespace engine {

// The device's OpenGL ES view on the desktop: an OpenGL ES 2.0 context with
// the frame the engine draws into (EngES2Renderer), on one of two surfaces:
// - a window: a GLFW window whose context GLFW makes through GLX or EGL;
//   the window is sized to fit the desktop. When its frame buffer is the
//   frame's size and format the engine draws straight into it; otherwise
//   (a window smaller than the frame) the frame is drawn off screen and
//   shown scaled to fit. Mouse and keyboard reach the engine through the
//   view's input mapper, each event at the place it happened; while a window
//   is open the general pasteboard's texts go on the desktop clipboard;
// - headless: an EGL context with no window (Mesa's surfaceless platform when
//   there is one); frames are drawn off screen and read back instead of shown.
// Both run the same frames. Buffer swaps never wait for the monitor.
//
// Main thread only.
class EngEGLView {
public:
    // What the surface is made with: the frame's colour and depth formats
    // (EngES2Renderer's constants) and the bits asked of the EGL config.
    struct Format {
        unsigned pixelFormat = EngES2Renderer::kRGBA8;
        unsigned depthFormat = EngES2Renderer::kDepth24Stencil8;
        int redBits = 8;
        int greenBits = 8;
        int blueBits = 8;
        int alphaBits = 8;
        int depthBits = 24;
        int stencilBits = 8;
    };

    // The interface a window's context is made through. Both show the same
    // frames; GLX shows them faster on Mesa under X11, where an EGL window
    // hands each frame to the server through a slower copy.
    enum class WindowContext { GLX, EGL };
    static constexpr WindowContext kDefaultWindowContext = WindowContext::GLX;

    // A window showing a frame of width x height pixels. Null, with a
    // message, when there is no display or no OpenGL ES 2 context.
    static EngEGLView* createWindow(const std::string& title, int width, int height, float contentScale,
                                    const Format& format, std::string* error,
                                    WindowContext context = kDefaultWindowContext);
    // A frame of width x height pixels with no window.
    static EngEGLView* createHeadless(int width, int height, float contentScale, const Format& format,
                                      std::string* error);

    // The window size (screen coordinates) for a frame on a desktop work area
    // of workWidth x workHeight: the frame's size when it fits in nine tenths
    // of the area, otherwise scaled down to fit there with its aspect kept.
    static void fitWindowSize(int frameWidth, int frameHeight, int workWidth, int workHeight, int* width,
                              int* height);

    ~EngEGLView();

    EngEGLView(const EngEGLView&) = delete;
    EngEGLView& operator=(const EngEGLView&) = delete;

    bool isHeadless() const { return _window == nullptr; }
    // The engine draws straight into the window's frame buffer.
    bool drawsIntoWindow() const { return _window && _renderer.drawsIntoSurface(); }
    WindowContext windowContext() const { return _windowContext; }
    // The frame's size in pixels.
    int getWidth() const { return _renderer.backingWidth(); }
    int getHeight() const { return _renderer.backingHeight(); }
    // Pixels per point of the device the frame stands for.
    float getContentScaleFactor() const { return _contentScale; }

    bool isContextCurrent() const;
    // Makes the view's context current, finishing the work of another
    // context that was current first.
    void makeContextCurrent();

    // Ends the frame: shows it in the window (headless: nothing to show); the
    // window itself appears with its first frame.
    // When the window's frame buffer has changed size, the next frame is
    // drawn straight into it or off screen, whichever now fits.
    void swapBuffers();
    // Delivers the window's pending events to the input mapper.
    void pollEvents();
    // How many times pollEvents ran.
    unsigned long pollCount() const { return _pollCount; }
    // The window was asked to close (never for a headless view).
    bool windowShouldClose() const;

    // The frame as RGBA 8888, rows from the top. A window drawn into
    // directly holds the frame until it is swapped: read it before then (for
    // example after the director's draw event).
    bool readPixels(std::vector<uint8_t>& rgba);
    // The frame as an opaque PNG file: what the window shows.
    bool saveFrameToPNG(const std::string& path);

    EngES2Renderer& renderer() { return _renderer; }
    EngInputMapper& input() { return _input; }
    GLFWwindow* window() const { return _window; }

private:
    EngEGLView() = default;

    bool setUpFrame(int width, int height, const Format& format, std::string* error);
    void installWindowCallbacks();
    // Whether the view's window can take a frame of width x height pixels
    // straight into its frame buffer: the same size and format.
    bool windowTakes(int width, int height) const;

    static void onMouseButton(GLFWwindow* window, int button, int action, int mods);
    static void onCursorPos(GLFWwindow* window, double x, double y);
    static void onChar(GLFWwindow* window, unsigned int codepoint);
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void onFocus(GLFWwindow* window, int focused);
    static void onIconify(GLFWwindow* window, int iconified);
    static void onWindowSize(GLFWwindow* window, int width, int height);
    static void onFramebufferSize(GLFWwindow* window, int width, int height);

    EngES2Renderer _renderer;
    EngInputMapper _input;
    float _contentScale = 1.0f;
    unsigned long _pollCount = 0;
    GLFWwindow* _window = nullptr;
    WindowContext _windowContext = kDefaultWindowContext;
    // The window's frame buffer: its size, and whether it has the frame's
    // colour, depth and stencil bits.
    int _targetWidth = 0;
    int _targetHeight = 0;
    bool _windowHasFrameFormat = false;
    // The size changed since the frame's buffer was last chosen.
    bool _targetResized = false;
    // The window is made hidden and shown with its first frame.
    bool _windowShown = false;
    // A headless view's context (empty for a window).
    HeadlessEGL::Context _headless;
    // An EGL window's context, which GLFW owns (null for a GLX window).
    void* _windowEGLContext = nullptr;
};

} // namespace engine
