#pragma once

#include "engine/foundation/Geometry.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vec2.h"

#include <cstdint>

namespace engine {

class Renderer;
class Scene;

// How the design resolution is mapped onto the frame.
enum class ResolutionPolicy {
    EXACT_FIT = 0,
    NO_BORDER = 1,
    SHOW_ALL = 2,
    FIXED_HEIGHT = 3,
    FIXED_WIDTH = 4,
    UNKNOWN = 5,
};

// The render surface: the frame in pixels, the design resolution the game
// lays its screens out in, the scale factors and viewport between the two.
// The director holds the one view and calls pollEvents, renderScene and
// swapBuffers every frame; a platform view supplies the abstract operations.
class GLView : public Ref {
public:
    ~GLView() override;

    // Ends the view: stops the frame driver and releases this view once.
    virtual void end() = 0;
    virtual bool isOpenGLReady() = 0;
    virtual void swapBuffers() = 0;
    virtual bool windowShouldClose() { return false; }
    virtual void pollEvents() {}

    virtual const Size& getFrameSize() const { return _screenSize; }
    // Also becomes the design resolution while none is set.
    virtual void setFrameSize(float width, float height);

    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;

    // Stores the size and policy and refits scales, viewport and the
    // director's window; a zero width or height is ignored entirely.
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }

    // Makes the design-unit rectangle, scaled to pixels, the cameras' default viewport.
    virtual void setViewPortInPoints(float x, float y, float w, float h);

    // Platform touch reports, positions in view pixels (origin top-left).
    // Touch slots are not kept yet: the reports are not delivered.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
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
    // its projection.
    void updateDesignResolutionSize();

    Size _screenSize;
    Size _designResolutionSize;
    Rect _viewPortRect;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
};

} // namespace engine
