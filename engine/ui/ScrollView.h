#pragma once

#include "engine/math/Vec2.h"
#include "engine/ui/Layout.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace ui {

class ScrollViewBar;

// A clipping layout that moves one inner container under the finger:
// dragging with rubber-banding past the edges, inertia measured from the
// last moves, bounce-back, timed and eased automatic scrolls, interception
// of touches that begin on child widgets, auto-hiding scroll bars and a
// stream of scroll events. Main thread only.
class ScrollView : public Layout {
public:
    enum class Direction : int32_t { NONE = 0, VERTICAL = 1, HORIZONTAL = 2, BOTH = 3 };
    enum class EventType : int32_t {
        SCROLL_TO_TOP = 0,
        SCROLL_TO_BOTTOM = 1,
        SCROLL_TO_LEFT = 2,
        SCROLL_TO_RIGHT = 3,
        SCROLLING = 4,
        BOUNCE_TOP = 5,
        BOUNCE_BOTTOM = 6,
        BOUNCE_LEFT = 7,
        BOUNCE_RIGHT = 8,
        CONTAINER_MOVED = 9,
        SCROLLING_BEGAN = 10,
        SCROLLING_ENDED = 11,
        AUTOSCROLL_ENDED = 12,
    };
    using ccScrollViewCallback = std::function<void(Ref*, EventType)>;

    // A new autoreleased scroll view, or null when init fails.
    static ScrollView* create();

    ~ScrollView() override;

    virtual void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }

    // Ends a touch-scroll (springing back when out of bounds).
    virtual void stopScroll();
    // Ends an automatic scroll where it is.
    virtual void stopAutoScroll();
    virtual void stopOverallScroll();

    // Automatic scrolls of the given seconds, eased when attenuated. The
    // corner and both-direction forms act only with Direction::BOTH.
    virtual void scrollToBottom(float timeInSec, bool attenuated);
    virtual void scrollToTop(float timeInSec, bool attenuated);
    virtual void scrollToLeft(float timeInSec, bool attenuated);
    virtual void scrollToRight(float timeInSec, bool attenuated);
    virtual void scrollToTopLeft(float timeInSec, bool attenuated);
    virtual void scrollToTopRight(float timeInSec, bool attenuated);
    virtual void scrollToBottomLeft(float timeInSec, bool attenuated);
    virtual void scrollToBottomRight(float timeInSec, bool attenuated);
    // 0 shows the top (left), 100 the bottom (right).
    virtual void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);

    // Immediate moves to the same destinations; out of bounds with bounce on
    // springs back.
    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);

    // Replaces the scroll event listener.
    virtual void addEventListener(const ccScrollViewCallback& callback);

    // --- inner container ------------------------------------------------------
    // Never smaller than the view; keeps the content's top left in place.
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;
    Layout* getInnerContainer() const { return _innerContainer; }

    void setBounceEnabled(bool enabled) { _bounceEnabled = enabled; }
    bool isBounceEnabled() const { return _bounceEnabled; }
    void setInertiaScrollEnabled(bool enabled) { _inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return _inertiaScrollEnabled; }

    // --- scroll bars ----------------------------------------------------------
    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return _scrollBarEnabled; }
    void setScrollBarWidth(float width);
    void setScrollBarAutoHideEnabled(bool enabled);
    void setScrollBarAutoHideTime(float time);
    ScrollViewBar* getVerticalScrollBar() const { return _verticalScrollBar; }
    ScrollViewBar* getHorizontalScrollBar() const { return _horizontalScrollBar; }

    // How far the container would lie outside the view after adding the
    // move: the move that would bring it back inside.
    virtual Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO);

    bool isScrolling() const { return _scrolling; }
    bool isAutoScrolling() const { return _autoScrolling; }

    // --- children act on the inner container -----------------------------------
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    ssize_t getChildrenCount() const override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;

    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;
    bool init() override;
    std::string getDescription() const override;

protected:
    enum class MoveDirection : int32_t { TOP = 0, BOTTOM = 1, LEFT = 2, RIGHT = 3 };

    ScrollView();

    virtual void initScrollBar();
    virtual void removeScrollBar();
    virtual void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack);
    virtual void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity);
    virtual void scrollChildren(const Vec2& deltaMove);
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    virtual float getAutoScrollStopEpsilon() const;

    void initRenderer() override;
    void onSizeChanged() override;
    void doLayout() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    Vec2 flattenVectorByDirection(const Vec2& vector) const;
    // The move that would bring the container, moved by addition, back
    // inside the given limits.
    Vec2 outOfBoundaryWithin(const Vec2& addition, float leftBoundary, float rightBoundary, float topBoundary,
                             float bottomBoundary) const;
    bool isOutOfBoundary(MoveDirection dir);
    bool isOutOfBoundary();
    bool startBounceBackIfNeeded();
    void startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated);
    void startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated);
    void jumpToDestination(const Vec2& destination);
    bool isNecessaryAutoScrollBrake();
    void processAutoScrolling(float deltaTime);
    Vec2 calculateTouchMoveVelocity() const;
    void gatherTouchMove(const Vec2& delta);
    // The touch's current and previous locations in the view's space; false
    // when either lies outside the view or there is no camera to convert with.
    bool touchPositions(Touch* touch, Vec2* current, Vec2* previous) const;
    void processScrollEvent(MoveDirection dir, bool bounce);
    void dispatchEvent(EventType eventType);
    // Each existing bar, in the order vertical, horizontal.
    template <typename F> void forEachBar(F&& f);

    Layout* _innerContainer = nullptr;
    Direction _direction = Direction::VERTICAL;

    float _topBoundary = 0.0f;
    float _bottomBoundary = 0.0f;
    float _leftBoundary = 0.0f;
    float _rightBoundary = 0.0f;

    bool _bePressed = false;
    // Inches a touch that began on a child must travel before the view takes it.
    float _childFocusCancelOffsetInInch = 0.04375f;

    // The last moves, oldest first, at most five (room reserved once, so
    // that moves allocate nothing).
    std::vector<Vec2> _touchMoveDisplacements;
    std::vector<float> _touchMoveTimeDeltas;
    int64_t _touchMovePreviousTimestamp = 0;
    float _touchTotalTimeThreshold = 0.5f;

    bool _scrolling = false;
    bool _autoScrolling = false;
    bool _autoScrollAttenuate = true;
    Vec2 _autoScrollStartPosition;
    Vec2 _autoScrollTargetDelta;
    float _autoScrollTotalTime = 0.0f;
    float _autoScrollAccumulatedTime = 0.0f;
    bool _autoScrollCurrentlyOutOfBoundary = false;
    bool _autoScrollBraking = false;
    Vec2 _autoScrollBrakingStartPosition;

    bool _inertiaScrollEnabled = true;
    bool _bounceEnabled = false;

    Vec2 _outOfBoundaryAmount;
    bool _outOfBoundaryAmountDirty = true;

    bool _scrollBarEnabled = true;
    ScrollViewBar* _verticalScrollBar = nullptr;
    ScrollViewBar* _horizontalScrollBar = nullptr;

    ccScrollViewCallback _scrollViewEventListener;
};

} // namespace ui
} // namespace engine
