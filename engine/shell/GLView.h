#pragma once

#include "engine/events/EventTouch.h"
#include "engine/foundation/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

#include <cstdint>
#include <string>

namespace engine {

class Renderer;
class Scene;

// The colour, depth and stencil request for the platform's drawing surface.
struct GLContextAttrs {
    int redBits;
    int greenBits;
    int blueBits;
    int alphaBits;
    int depthBits;
    int stencilBits;
    int multisamplingCount; // samples per pixel, 0 for none
};

// How the design resolution is mapped onto the frame.
enum class ResolutionPolicy {
    // Horizontal and vertical scale kept apart: the design area is stretched onto the frame.
    EXACT_FIT = 0,
    // The larger scale for both: the design area covers the frame, overflow is cropped.
    NO_BORDER = 1,
    // The smaller scale for both: the whole design area is visible, with borders.
    SHOW_ALL = 2,
    // The vertical scale for both; the design width follows the frame.
    FIXED_HEIGHT = 3,
    // The horizontal scale for both; the design height follows the frame.
    FIXED_WIDTH = 4,
    // Nothing set yet; scales as with EXACT_FIT.
    UNKNOWN = 5,
};

// The render surface: the frame in pixels, the design resolution the game
// lays its screens out in, the scale factors and viewport between the two,
// and the process-wide table of fifteen touch slots that turns platform touch
// reports into touch events. The director holds the one view and calls
// pollEvents, renderScene and swapBuffers every frame; a platform view
// supplies the abstract operations.
class GLView : public Ref {
public:
    ~GLView() override;

    // The request every platform view is built with (8, 8, 8, 8, 24, 8, 0
    // until changed).
    static void setGLContextAttrs(GLContextAttrs& glContextAttrs);
    static GLContextAttrs getGLContextAttrs();

    // Ends the view: stops the frame driver and releases this view once.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    // Shows (true) or hides the keyboard for text entry. No keyboard here.
    virtual void setIMEKeyboardState(bool open);
    virtual bool windowShouldClose() { return false; }
    // Input polling once per frame: runs pollEvents.
    virtual void pollInputEvents();
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Also becomes the design resolution while none is set. Scales and
    // viewport stay until the next design resolution is set.
    virtual void setFrameSize(float width, float height);

    virtual void setFrameZoomFactor(float zoomFactor) { (void)zoomFactor; }
    virtual float getFrameZoomFactor() const { return 1.0f; }
    virtual void setCursorVisible(bool isVisible) { (void)isVisible; }
    virtual int getRetinaFactor() const { return 1; }
    // A platform view that knows its pixels per point takes the factor as
    // both scales and returns true; the base refuses.
    virtual bool setContentScaleFactor(float scaleFactor);
    virtual float getContentScaleFactor() const { return 1.0f; }
    virtual bool isRetinaDisplay() const { return false; }
    // The wrapped platform view, null for none.
    virtual void* getEAGLView() const { return nullptr; }

    // The part of the design area shown on the frame, in design units.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    // The area content may use without being covered by the screen's insets;
    // a desktop window has none, so it is the visible rectangle.
    virtual Rect getSafeAreaRect() const;

    // Stores the size and policy and refits scales, viewport and the
    // director's window; a zero width or height is ignored entirely.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    // After FIXED_HEIGHT or FIXED_WIDTH this is the recomputed size.
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // Makes the design-unit rectangle, scaled to pixels, the cameras' default
    // viewport. Nothing reaches GL here: cameras apply it when they draw.
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    // The GL scissor box: the design-unit rectangle scaled to pixels like
    // the viewport, each value truncated to an integer.
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled();
    // The current GL scissor box taken back into design units.
    virtual Rect getScissorRect() const;

    virtual void setViewName(const std::string& viewname) { _viewName = viewname; }
    const std::string& getViewName() const { return _viewName; }

    // Platform touch reports: num entries of platform ids and positions in
    // view pixels (origin top-left). Each report becomes at most one touch
    // event through the director's event dispatcher, with the positions in
    // design units (still origin top-left). Null arrays are ignored.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    // fs and ms: force and largest possible force of each touch, or null for 0.
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float fs[], float ms[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);

    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    const Rect& getViewPortRect() const { return _viewPortRect; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }

    // Has the scene render itself for one view with the identity eye transform.
    void renderScene(Scene* scene, Renderer* renderer);

protected:
    GLView();

    // Scales and viewport from the frame, the design size and the policy;
    // then the director takes the design size as its window and re-applies
    // its projection, and the GL viewport becomes the whole frame.
    void updateDesignResolutionSize();

    // Ends or cancels the reported touches: they leave their slots and the
    // table's reference to them is released after the event.
    void handleTouchesOfEndOrCancel(EventTouch::EventCode eventCode, int num, intptr_t ids[], float xs[],
                                    float ys[]);

    // A point of the view in pixels (origin top-left) in design units.
    Vec2 viewToDesign(float x, float y) const;

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    std::string _viewName;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

} // namespace engine
