#pragma once

#include "engine/shell/GLView.h"

#include <string>

namespace engine {

class EngEGLView;

// The GL view of the desktop build: wraps one platform view (EngEGLView, a
// window or a headless surface) and forwards buffer swaps, event polling,
// the window's close request, the keyboard state and the content scale to
// it. The frame is the platform view's size in pixels; the device profile
// decides it for the views made here.
class GLViewImpl : public GLView {
public:
    // Wraps a platform view (an EngEGLView, owned from then on): frame and
    // design resolution both become its pixel size. Null for a null view.
    static GLViewImpl* createWithEAGLView(void* eaglview);
    // A window for the current device profile. Null (with a log line) when
    // no window can be made.
    static GLViewImpl* create(const std::string& viewName);
    // A headless view for the current device profile.
    static GLViewImpl* createHeadless(const std::string& viewName, std::string* error = nullptr);

    // A window with the current device profile's frame.
    bool initWithFullScreen(const std::string& viewName);
    // A window whose frame is the rectangle's size in pixels.
    bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);
    // A headless surface whose frame is the rectangle's size in pixels.
    bool initHeadless(const std::string& viewName, const Rect& rect, std::string* error);

    // The GL context attributes into the process-wide surface formats:
    // 8-8-8-8 colour selects RGBA 8888 and 5-6-5-0 RGB 565; depth 24 with
    // stencil 8 selects packed depth-stencil and 0 with 0 no depth buffer;
    // other combinations keep the previous choice (RGB 565 and 16-bit depth
    // at first). The multisampling count is kept but not used.
    static void convertAttrs();
    static unsigned getPixelFormat();
    static unsigned getDepthFormat();
    static int getMultisamplingCount();

    void end() override;
    bool isOpenGLReady() override;
    void swapBuffers() override;
    // No keyboard appears on the desktop: opening and closing only send the
    // keyboard show and hide notifications, with empty rectangles.
    void setIMEKeyboardState(bool open) override;
    bool isKeyboardShown() const { return _isKeyboardShown; }
    bool windowShouldClose() override;
    void pollEvents() override;

    bool setContentScaleFactor(float scaleFactor) override;
    float getContentScaleFactor() const override;
    bool isRetinaDisplay() const override;
    void* getEAGLView() const override;

    EngEGLView* getPlatformView() const { return _eaglview; }

protected:
    GLViewImpl() = default;
    ~GLViewImpl() override;

private:
    void adopt(EngEGLView* view);

    EngEGLView* _eaglview = nullptr;
    bool _isKeyboardShown = false;
};

} // namespace engine
