#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/ui/LayoutParameter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace engine {

class Camera;
class EventListenerTouchOneByOne;
class GLProgramState;
class Texture2D;
class Touch;
class Event;

namespace ui {

class LayoutComponent;

// The base of every user-interface control. A widget keeps its renderers as
// protected children, claims touches through its own one-by-one listener
// (hit test under the camera that sees it, every clipping layout above it
// must contain the point), hands each touch phase to its parent widgets,
// reports touches, clicks and focus changes through callbacks, and sizes and
// places itself absolutely or as fractions of its parent. Main thread only.
class Widget : public ProtectedNode, public LayoutParameterProtocol {
public:
    enum class TouchEventType : int32_t { BEGAN = 0, MOVED = 1, ENDED = 2, CANCELED = 3 };
    enum class BrightStyle : int32_t { NONE = -1, NORMAL = 0, HIGHLIGHT = 1 };
    enum class FocusDirection : int32_t { LEFT = 0, RIGHT = 1, UP = 2, DOWN = 3 };
    enum class SizeType : int32_t { ABSOLUTE = 0, PERCENT = 1 };
    enum class PositionType : int32_t { ABSOLUTE = 0, PERCENT = 1 };
    // How a picture name is resolved: a file, or a frame of the sprite-frame
    // cache. Other values load nothing.
    enum class TextureResType : int32_t { LOCAL = 0, PLIST = 1 };

    using ccWidgetTouchCallback = std::function<void(Ref*, TouchEventType)>;
    using ccWidgetClickCallback = std::function<void(Ref*)>;
    using ccWidgetEventCallback = std::function<void(Ref*, int)>;

    // A new autoreleased widget, or null when init fails.
    static Widget* create();

    ~Widget() override;

    // --- state -----------------------------------------------------------
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    // False shows the disabled look; true the normal look (always re-shown).
    void setBright(bool bright);
    bool isBright() const { return _bright; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return _brightStyle; }
    // The pressed state while a touch is inside.
    void setHighlighted(bool highlight);
    bool isHighlighted() const { return _highlight; }

    // --- touches and callbacks --------------------------------------------
    // Registers (true) or drops (false) the widget's touch listener, which
    // swallows the touches it claims.
    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const;
    void setPropagateTouchEvents(bool propagate) { _propagateTouchEvents = propagate; }
    bool isPropagateTouchEvents() const { return _propagateTouchEvents; }

    // Each replaces the callback of its kind; an empty one clears it.
    void addTouchEventListener(const ccWidgetTouchCallback& callback) { _touchEventCallback = callback; }
    void addClickEventListener(const ccWidgetClickCallback& callback) { _clickEventListener = callback; }
    // Called by controls with their own event codes, never by the base.
    virtual void addEventCallback(const ccWidgetEventCallback& callback) { _eventCallback = callback; }

    // Whether the point (world, design units) falls on the widget's touch
    // area under the camera; the widget-local hit point goes to p when given.
    virtual bool hitTest(const Vec2& pt, const Camera* camera, Vec3* p) const;

    // The smallest side a finger hits reliably, in window pixels (the
    // device's points times its pixels per point); 0, the default, grows no
    // touch area. Set at start-up by a program for children's fingers.
    static void setSmallestTouchPixels(float pixels);
    static float getSmallestTouchPixels();
    // The touch area in the widget's own space: its content box grown as
    // growTouchArea says, among sibling widgets that take touches. A layout's
    // area is its content box.
    Rect getTouchArea() const;
    // Every clipping layout above the widget contains the point.
    bool isClippingParentContainsPoint(const Vec2& pt);
    // No ancestor widget is disabled (plain nodes between are passed over).
    bool isAncestorsEnabled();
    // No ancestor node is hidden.
    bool isAncestorsVisible();

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // Hands a phase of a touch on sender to the parent widget, if any.
    void propagateTouchEvent(TouchEventType event, Widget* sender, Touch* touch);
    // Sees each phase of touches on descendants; passes it further up.
    virtual void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch);

    const Vec2& getTouchBeganPosition() const { return _touchBeganPosition; }
    const Vec2& getTouchMovePosition() const { return _touchMovePosition; }
    const Vec2& getTouchEndPosition() const { return _touchEndPosition; }

    // --- focus ----------------------------------------------------------
    bool isFocused() const { return _focused; }
    static Widget* getCurrentFocusedWidget() { return _focusedWidget; }
    // Makes this widget the focused one.
    void requestFocus();
    // Both widgets' focus-changed callbacks, then one focus event.
    void dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus);
    // The default focus-changed callback.
    void onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus);
    virtual Widget* findNextFocusedWidget(FocusDirection direction, Widget* current);

    std::function<void(Widget*, Widget*)> onFocusChanged;
    std::function<Widget*(FocusDirection)> onNextFocusedWidget;

    // --- size and position ---------------------------------------------------
    void setContentSize(const Size& contentSize) override;
    virtual void setSize(const Size& size) { setContentSize(size); }
    virtual const Size& getSize() const { return getContentSize(); }
    const Size& getCustomSize() const { return _customSize; }
    // With ignore size on, the content size is the renderer's natural size.
    virtual void setIgnoreSize(bool ignore);
    bool isIgnoreSize() const { return _ignoreSize; }
    void setUnifySizeEnabled(bool enable) { _unifySize = enable; }
    bool isUnifySizeEnabled() const { return _unifySize; }
    void setLayoutComponentEnabled(bool enable) { _usingLayoutComponent = enable; }
    bool isLayoutComponentEnabled() const { return _usingLayoutComponent; }
    // For controls whose picture changed.
    void updateContentSizeWithTextureSize(const Size& size);

    void setSizeType(SizeType type);
    SizeType getSizeType() const { return _sizeType; }
    virtual void setSizePercent(const Vec2& percent);
    const Vec2& getSizePercent() const { return _sizePercent; }

    using ProtectedNode::setPosition;
    void setPosition(const Vec2& position) override;
    void setPositionType(PositionType type);
    PositionType getPositionType() const { return _positionType; }
    void setPositionPercent(const Vec2& percent);
    const Vec2& getPositionPercent();

    // Sides of the bounding box in the parent.
    float getLeftBoundary() const;
    float getBottomBoundary() const;
    float getRightBoundary() const;
    float getTopBoundary() const;

    // Size and position again from the parent node's content size (nothing
    // without a parent).
    void updateSizeAndPosition();
    void updateSizeAndPosition(const Size& parentSize);
    LayoutComponent* getOrCreateLayoutComponent();

    virtual Node* getVirtualRenderer() { return this; }
    virtual Size getVirtualRendererSize() const { return _contentSize; }

    // --- flipping and scale --------------------------------------------------
    virtual void setFlippedX(bool flippedX);
    virtual bool isFlippedX() const { return _flippedX; }
    virtual void setFlippedY(bool flippedY);
    virtual bool isFlippedY() const { return _flippedY; }
    void setScaleX(float scaleX) override;
    float getScaleX() const override;
    void setScaleY(float scaleY) override;
    float getScaleY() const override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    float getScale() const override;

    // --- layout parameters -------------------------------------------------
    // Files the parameter under its type and makes it the current one.
    void setLayoutParameter(LayoutParameter* parameter);
    LayoutParameter* getLayoutParameter() const override;

    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    void setCallbackName(const std::string& name) { _callbackName = name; }
    const std::string& getCallbackName() const { return _callbackName; }
    void setCallbackType(const std::string& type) { _callbackType = type; }
    const std::string& getCallbackType() const { return _callbackType; }

    // --- copying --------------------------------------------------------
    // A copy of this widget and its widget descendants.
    Widget* clone();
    void copyProperties(Widget* model);

    // --- looks --------------------------------------------------------------
    static GLProgramState* getNormalGLProgramState(Texture2D* texture);
    static GLProgramState* getGrayGLProgramState(Texture2D* texture);
    void updateChildrenDisplayedRGBA();

    // --- node -------------------------------------------------------------
    std::string getDescription() const override;
    bool init() override;
    void onEnter() override;
    void onExit() override;
    using ProtectedNode::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    Widget();

    virtual void onSizeChanged();
    virtual void initRenderer() {}
    virtual void onPressStateChangedToNormal() {}
    virtual void onPressStateChangedToPressed() {}
    virtual void onPressStateChangedToDisabled() {}
    virtual void releaseUpEvent();
    virtual void cancelUpEvent();
    virtual void adaptRenderers() {}
    virtual Widget* createCloneInstance();
    virtual void copySpecialProperties(Widget* model) { (void)model; }
    virtual void copyClonedWidgetChildren(Widget* model);

    void pushDownEvent();
    void moveEvent();
    // The content size of the parent node, zero without one.
    Size parentContentSize() const;
    // The parent when it is a widget.
    Widget* parentWidget() const;

    bool _usingLayoutComponent = false;
    bool _unifySize = false;
    bool _enabled = true;
    bool _bright = true;
    bool _touchEnabled = false;
    bool _highlight = false;
    bool _ignoreSize = false;
    bool _propagateTouchEvents = true;
    BrightStyle _brightStyle = BrightStyle::NONE;
    SizeType _sizeType = SizeType::ABSOLUTE;
    PositionType _positionType = PositionType::ABSOLUTE;
    int _actionTag = 0;
    Size _customSize;
    Vec2 _sizePercent;
    Vec2 _positionPercent;
    bool _hitted = false;
    // The camera the current touch began under; not owned.
    const Camera* _hittedByCamera = nullptr;
    EventListenerTouchOneByOne* _touchListener = nullptr;
    Vec2 _touchBeganPosition;
    Vec2 _touchMovePosition;
    Vec2 _touchEndPosition;
    bool _flippedX = false;
    bool _flippedY = false;
    // Values retained.
    std::map<LayoutParameter::Type, LayoutParameter*> _layoutParameterDictionary;
    LayoutParameter::Type _layoutParameterType = LayoutParameter::Type::NONE;
    bool _focused = false;
    ccWidgetTouchCallback _touchEventCallback;
    ccWidgetClickCallback _clickEventListener;
    ccWidgetEventCallback _eventCallback;
    std::string _callbackType;
    std::string _callbackName;

private:
    void cleanupWidget();

    // The one focused widget of the process; not owned.
    static Widget* _focusedWidget;
};

// `area` (in the node's space) grown about its centre up to the smallest
// touch size (Widget::getSmallestTouchPixels) where it is smaller, each side
// by no more than half the gap to a sibling beside it, so that two grown
// areas never meet (a side held back gives the rest to the opposite side). `siblingArea` gives a sibling's touch area in the parent's
// space, empty for one that takes no touches; a sibling that overlaps the
// area (a card under its badge) is ground, not a neighbour, and is grown over.
Rect growTouchArea(const Node* node, const Rect& area, const std::function<Rect(Node*)>& siblingArea);

} // namespace ui
} // namespace engine
