/*
 * Shows part of a larger inner container through a clipped view and moves that container by
 * finger, inertia, bounce or request. Children added to the view go into the container, whose
 * position is the scroll position. Touches, the view's own or those reported by child widgets, run
 * through press, move and release handlers; a release may start an auto scroll, which update()
 * advances frame by frame. Drags, jumps and auto scroll steps meet in moveInnerContainer, which
 * sets the position, tells the bars and may start a bounce-back. initRenderer must have made the
 * container before children are added.
 */
#include "engine/ui/ScrollView.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/actions/Tween.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/Utils.h"
#include "engine/shell/Device.h"
#include "engine/shell/GLView.h"
#include "engine/scene/Touch.h"
#include "engine/ui/ScrollViewBar.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

namespace engine {
namespace ui {

namespace {

// The factory needs a plain function that returns a Ref, so this wraps the typed create().
Ref* createScrollViewObject() {
    return ScrollView::create();
}

// A static object, so the type is registered by name during static initialisation, before any code
// asks the factory for it.
const ObjectFactory::TypeInfo kScrollViewType("ScrollView", &createScrollViewObject);

// How long an inertial scroll lasts, and how much of the release speed it
// travels, and how much braking slows time and distance past an edge.
constexpr float kInertiaDeltaFactor = 0.7f;
// In seconds: the total time startBounceBackIfNeeded gives to the way back.
constexpr float kBounceBackDuration = 1.0f;
// Time is divided by this and the distance past the braking point multiplied by it: a frame of
// 0.016 s counts as 0.32 s, and 100 points of travel become 5.
constexpr float kOutOfBoundaryBreakingFactor = 0.05f;
// Tolerance on each axis, so that a rounding remainder does not count as lying past an edge and
// start a bounce.
constexpr float kNearlyZero = 0.0001f;
// The release speed is averaged over at most this many of the latest moves.
constexpr size_t kMoveHistory = 5;

bool fltEqualZero(const Vec2& point) {
    return std::fabs(point.x) <= kNearlyZero && std::fabs(point.y) <= kNearlyZero;
}

} // namespace

// The histories never grow past kMoveHistory entries in gatherTouchMove, so the space reserved
// here spares reallocation during a drag.
ScrollView::ScrollView() {
    _touchMoveDisplacements.reserve(kMoveHistory);
    _touchMoveTimeDeltas.reserve(kMoveHistory);
    setTouchEnabled(true);
    _propagateTouchEvents = false;
}

ScrollView::~ScrollView() {
    _scrollViewEventListener = nullptr;
}

ScrollView* ScrollView::create() {
    return autoreleasedIfInitialised(new (std::nothrow) ScrollView(),
                                     [](ScrollView* view) { return view->init(); });
}

// The inner container is used without a null check after Layout::init, so initRenderer must have
// created it by then. A failure of the base stops before that point.
bool ScrollView::init() {
    if (!Layout::init()) {
        return false;
    }
    setClippingEnabled(true);
    // Touches are for this view to handle; the container filling it must not take them first.
    _innerContainer->setTouchEnabled(false);
    if (_scrollBarEnabled) {
        initScrollBar();
    }
    return true;
}

std::string ScrollView::getDescription() const {
    return "ScrollView";
}

// The container is a protected child. The public child methods below are redirected into it, so
// adding it by addChild would mean adding it to itself.
void ScrollView::initRenderer() {
    Layout::initRenderer();
    _innerContainer = Layout::create();
    if (!_innerContainer) {
        return;
    }
    _innerContainer->setColor(Color3B(255, 255, 255));
    _innerContainer->setOpacity(255);
    // With both cascades on, a tint or fade of the container reaches the children placed in it.
    _innerContainer->setCascadeColorEnabled(true);
    _innerContainer->setCascadeOpacityEnabled(true);
    // Local z-order 1 keeps the content below the scroll bars, which are added at 2.
    addProtectedChild(_innerContainer, 1, 1);
}

void ScrollView::onEnter() {
    Layout::onEnter();
    // Auto scrolls advance in update(), so without this a bounce or an inertial scroll would be
    // started and then stand still.
    scheduleUpdate();
}

void ScrollView::onExit() {
    Layout::onExit();
    // A view taken off the stage must not resume an old scroll when it comes back. Listeners still
    // get the ended events of whatever was running.
    stopOverallScroll();
}

// --- sizes -------------------------------------------------------------------

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    // The top and right limits follow the view's size; the left and bottom limits are not touched
    // here.
    _topBoundary = _contentSize.height;
    _rightBoundary = _contentSize.width;
    if (!_innerContainer) {
        // The size can be set before initRenderer has made the container; the limits above are
        // stored all the same.
        return;
    }
    const Size innerSize = _innerContainer->getContentSize();
    // The container is kept at least as large as the view on both axes. The edge tests rely on
    // this: a smaller container would lie inside a limit on one side or the other wherever it
    // stood.
    _innerContainer->setContentSize(Size(std::max(innerSize.width, _contentSize.width),
                                         std::max(innerSize.height, _contentSize.height)));
    // A resize goes back to the top left. With a view 300 high and content 800 high, y becomes
    // -500, which puts the content's top edge at 300 when its anchor is at the bottom left.
    setInnerContainerPosition(Vec2(0.0f, _contentSize.height - _innerContainer->getContentSize().height));
    const Vec2 outOfBoundary = getHowMuchOutOfBoundary();
    forEachBar([&](ScrollViewBar* bar) { bar->onScrolled(outOfBoundary); });
}

// Sizes below the view's are raised to it, axis by axis. The position is then worked out from the
// container's anchor point, so that the left edge lies at 0 and the top edge at the view's height.
void ScrollView::setInnerContainerSize(const Size& size) {
    _innerContainer->setContentSize(
        Size(std::max(size.width, _contentSize.width), std::max(size.height, _contentSize.height)));
    // Keep the content's top left where it is.
    const Size innerSize = _innerContainer->getContentSize();
    const Vec2 anchor = _innerContainer->getAnchorPoint();
    Vec2 position = _innerContainer->getPosition();
    // An edge that already lies right needs no new coordinate. Otherwise the anchor's share of the
    // width puts the left edge at 0: with anchor 0.5 and width 800, x is 400.
    if (_innerContainer->getLeftBoundary() != 0.0f) {
        position.x = anchor.x * innerSize.width;
    }
    if (_innerContainer->getTopBoundary() != _contentSize.height) {
        // The part of the content above the anchor is taken off the view's height. For a view of
        // 300, content of 800 and anchor 0, y is 300 - 800 = -500.
        position.y = _contentSize.height - (1.0f - anchor.y) * innerSize.height;
    }
    setInnerContainerPosition(position);
    // Left and top edges are now aligned and the content is no smaller than the view, so the bars
    // are told of no overshoot.
    forEachBar([](ScrollViewBar* bar) { bar->onScrolled(Vec2::ZERO); });
}

const Size& ScrollView::getInnerContainerSize() const {
    return _innerContainer->getContentSize();
}

// Moves of the container come through here, because it must mark the cached overshoot as stale.
// Setting the container's position directly would leave getHowMuchOutOfBoundary with an old
// answer.
void ScrollView::setInnerContainerPosition(const Vec2& position) {
    // No move, no events: setting the same position again is silent.
    if (position.equals(_innerContainer->getPosition())) {
        return;
    }
    _innerContainer->setPosition(position);
    // Must come before the edge tests below, which would otherwise read the amount of the previous
    // position.
    _outOfBoundaryAmountDirty = true;
    if (_bounceEnabled) {
        // The bounce events repeat with each move that ends past an edge, not just on crossing it.
        // In a corner two of them are sent for one move.
        for (MoveDirection dir : {MoveDirection::TOP, MoveDirection::BOTTOM, MoveDirection::LEFT, MoveDirection::RIGHT}) {
            if (isOutOfBoundary(dir)) {
                processScrollEvent(dir, true);
            }
        }
    }
    dispatchEvent(EventType::CONTAINER_MOVED);
}

const Vec2& ScrollView::getInnerContainerPosition() const {
    return _innerContainer->getPosition();
}

// --- children ----------------------------------------------------------------

void ScrollView::addChild(Node* child) {
    if (child) {
        // The shorter overloads fill in the child's own order and tag, so that the work is done in
        // the overload taking both.
        addChild(child, child->getLocalZOrder(), child->getTag());
    }
}

void ScrollView::addChild(Node* child, int localZOrder) {
    if (child) {
        addChild(child, localZOrder, child->getTag());
    }
}

void ScrollView::addChild(Node* child, int localZOrder, int tag) {
    if (!child) {
        return;
    }
    // The child takes over the view's global order, which would otherwise let it be drawn apart
    // from the view that holds it.
    child->setGlobalZOrder(_globalZOrder);
    _innerContainer->addChild(child, localZOrder, tag);
}

void ScrollView::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) {
        return;
    }
    child->setGlobalZOrder(_globalZOrder);
    _innerContainer->addChild(child, localZOrder, name);
}

void ScrollView::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    // Empties the content alone; the container itself and the bars are protected children of the
    // view and stay.
    _innerContainer->removeAllChildrenWithCleanup(cleanup);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    _innerContainer->removeChild(child, cleanup);
}

Vector<Node*>& ScrollView::getChildren() {
    // Callers get the content, not the container or the bars. The reference is to the container's
    // own list, so changes made through it bypass the removal methods.
    return _innerContainer->getChildren();
}

const Vector<Node*>& ScrollView::getChildren() const {
    return _innerContainer->getChildren();
}

ssize_t ScrollView::getChildrenCount() const {
    return _innerContainer->getChildrenCount();
}

Node* ScrollView::getChildByTag(int tag) const {
    return _innerContainer->getChildByTag(tag);
}

Node* ScrollView::getChildByName(const std::string& name) const {
    return _innerContainer->getChildByName(name);
}

void ScrollView::setLayoutType(Type type) {
    // The layout applies to the content, so the container holds the type and getLayoutType reads
    // it back from there.
    _innerContainer->setLayoutType(type);
}

Layout::Type ScrollView::getLayoutType() const {
    return _innerContainer->getLayoutType();
}

void ScrollView::doLayout() {
    // The inner container lays its children out itself.
    _doLayoutDirty = false;
}

Widget* ScrollView::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // In a linear layout the order of the content decides the next focus, so the container
    // searches. For other types the search goes to Widget's version, passing over Layout's.
    if (getLayoutType() == Type::VERTICAL || getLayoutType() == Type::HORIZONTAL) {
        return _innerContainer->findNextFocusedWidget(direction, current);
    }
    return Widget::findNextFocusedWidget(direction, current);
}

// --- direction and bars ------------------------------------------------------

void ScrollView::setDirection(Direction direction) {
    _direction = direction;
    // Which bars exist depends on the direction, so they are made anew. Width, colour and hiding
    // settings live on the bars and do not survive this; set them after the direction.
    if (_scrollBarEnabled) {
        removeScrollBar();
        initScrollBar();
    }
}

// Skips bars that do not exist, so the setters built on it do nothing when bars are off and touch
// just one when the view scrolls one way.
template <typename F> void ScrollView::forEachBar(F&& f) {
    if (_verticalScrollBar) {
        f(_verticalScrollBar);
    }
    if (_horizontalScrollBar) {
        f(_horizontalScrollBar);
    }
}

void ScrollView::initScrollBar() {
    // Tested by exclusion: BOTH gets the two bars, and so does NONE. A bar that already exists is
    // kept, so a repeated call adds nothing.
    if (_direction != Direction::HORIZONTAL && !_verticalScrollBar) {
        _verticalScrollBar = ScrollViewBar::create(this, Direction::VERTICAL);
        // Creation can fail; the pointer then stays null and forEachBar passes over it.
        if (_verticalScrollBar) {
            addProtectedChild(_verticalScrollBar, 2);
        }
    }
    if (_direction != Direction::VERTICAL && !_horizontalScrollBar) {
        _horizontalScrollBar = ScrollViewBar::create(this, Direction::HORIZONTAL);
        if (_horizontalScrollBar) {
            addProtectedChild(_horizontalScrollBar, 2);
        }
    }
}

void ScrollView::removeScrollBar() {
    if (_verticalScrollBar) {
        removeProtectedChild(_verticalScrollBar, true);
        // Cleared at once, since the pointer may dangle after the removal, and initScrollBar makes
        // a new bar only where it finds null.
        _verticalScrollBar = nullptr;
    }
    if (_horizontalScrollBar) {
        removeProtectedChild(_horizontalScrollBar, true);
        _horizontalScrollBar = nullptr;
    }
}

void ScrollView::setScrollBarEnabled(bool enabled) {
    // Without this test, enabling twice would be harmless but disabling and enabling state could
    // not be told apart from a real change, which throws away the bars' settings.
    if (_scrollBarEnabled == enabled) {
        return;
    }
    if (_scrollBarEnabled) {
        removeScrollBar();
    }
    _scrollBarEnabled = enabled;
    if (_scrollBarEnabled) {
        initScrollBar();
    }
}

void ScrollView::setScrollBarWidth(float width) {
    // The width is not remembered in the view: bars made later start with their own default.
    forEachBar([width](ScrollViewBar* bar) { bar->setWidth(width); });
}

void ScrollView::setScrollBarAutoHideEnabled(bool enabled) {
    forEachBar([enabled](ScrollViewBar* bar) { bar->setAutoHideEnabled(enabled); });
}

void ScrollView::setScrollBarAutoHideTime(float time) {
    forEachBar([time](ScrollViewBar* bar) { bar->setAutoHideTime(time); });
}

// --- boundaries --------------------------------------------------------------

Vec2 ScrollView::getHowMuchOutOfBoundary(const Vec2& addition) {
    // A zero addition asks about the present position, and just that answer is cached. A question
    // about a planned move is worked out afresh and leaves the cache alone.
    const bool zero = addition.x == 0.0f && addition.y == 0.0f;
    if (zero && !_outOfBoundaryAmountDirty) {
        return _outOfBoundaryAmount;
    }
    const Vec2 result =
        outOfBoundaryWithin(addition, _leftBoundary, _rightBoundary, _topBoundary, _bottomBoundary);
    if (zero) {
        _outOfBoundaryAmount = result;
        _outOfBoundaryAmountDirty = false;
    }
    return result;
}

// The result is the move that would bring the container back, not the distance it went: with the
// left limit at 0 and the left edge at 30, x is -30; with the right limit at 300 and the right
// edge at 250, x is +50. Zero on an axis means it is within the limits.
Vec2 ScrollView::outOfBoundaryWithin(const Vec2& addition, float leftBoundary, float rightBoundary,
                                     float topBoundary, float bottomBoundary) const {
    Vec2 result;
    const float left = _innerContainer->getLeftBoundary() + addition.x;
    const float right = _innerContainer->getRightBoundary() + addition.x;
    const float top = _innerContainer->getTopBoundary() + addition.y;
    const float bottom = _innerContainer->getBottomBoundary() + addition.y;
    // The left edge is tested before the right and the top before the bottom, so if both sides of
    // an axis were wrong, left and top would win.
    if (left > leftBoundary) {
        result.x = leftBoundary - left;
    } else if (right < rightBoundary) {
        result.x = rightBoundary - right;
    }
    // Vertically the same with y upward: a top edge at 280 under a limit of 300 gives +20, a
    // bottom edge at 40 over a limit of 0 gives -40.
    if (top < topBoundary) {
        result.y = topBoundary - top;
    } else if (bottom > bottomBoundary) {
        result.y = bottomBoundary - bottom;
    }
    return result;
}

// The signs are those of the correction: a gap at the top needs a move up, so TOP is the positive
// y. This test is exact, while the one without a direction allows kNearlyZero.
bool ScrollView::isOutOfBoundary(MoveDirection dir) {
    const Vec2 amount = getHowMuchOutOfBoundary();
    switch (dir) {
    case MoveDirection::TOP: return amount.y > 0.0f;
    case MoveDirection::BOTTOM: return amount.y < 0.0f;
    case MoveDirection::LEFT: return amount.x < 0.0f;
    case MoveDirection::RIGHT: return amount.x > 0.0f;
    }
    return false;
}

bool ScrollView::isOutOfBoundary() {
    return !fltEqualZero(getHowMuchOutOfBoundary());
}

// Drops the part of a move the view may not make. BOTH and NONE leave the vector as it is.
Vec2 ScrollView::flattenVectorByDirection(const Vec2& vector) const {
    Vec2 result = vector;
    if (_direction == Direction::VERTICAL) {
        result.x = 0.0f;
    } else if (_direction == Direction::HORIZONTAL) {
        result.y = 0.0f;
    }
    return result;
}

// --- moving ------------------------------------------------------------------

void ScrollView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) {
    // Flattening here covers drags, jumps and auto scrolls alike, so a caller may pass a diagonal
    // move to a one-way view.
    setInnerContainerPosition(getInnerContainerPosition() + flattenVectorByDirection(deltaMove));
    const Vec2 outOfBoundary = getHowMuchOutOfBoundary();
    forEachBar([&](ScrollViewBar* bar) { bar->onScrolled(outOfBoundary); });
    // A drag passes false, since a bounce must not pull against a finger still down; jumps pass
    // true, and auto scroll steps pass true at their end.
    if (canStartBounceBack) {
        startBounceBackIfNeeded();
    }
}

// Tells whether a bounce began, which the release handler uses to leave out inertia. The overshoot
// is already the move back, so it serves as the scroll's distance unchanged.
bool ScrollView::startBounceBackIfNeeded() {
    if (!_bounceEnabled) {
        return false;
    }
    const Vec2 bounceBackAmount = getHowMuchOutOfBoundary();
    if (fltEqualZero(bounceBackAmount)) {
        return false;
    }
    startAutoScroll(bounceBackAmount, kBounceBackDuration, true);
    return true;
}

void ScrollView::startAutoScrollToDestination(const Vec2& destination, float timeInSec, bool attenuated) {
    // The destination is a container position, not a point in the content: scrolling towards the
    // bottom raises y.
    startAutoScroll(destination - getInnerContainerPosition(), timeInSec, attenuated);
}

// Replaces whatever auto scroll was running, without an ended event for it. Nothing moves yet; the
// next update() makes the first step from the position stored here.
void ScrollView::startAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated) {
    const Vec2 adjustedDeltaMove = flattenVectorByDirection(deltaMove);
    _autoScrolling = true;
    _autoScrollTargetDelta = adjustedDeltaMove;
    _autoScrollAttenuate = attenuated;
    _autoScrollStartPosition = getInnerContainerPosition();
    _autoScrollTotalTime = timeInSec;
    _autoScrollAccumulatedTime = 0.0f;
    _autoScrollBraking = false;
    _autoScrollBrakingStartPosition = Vec2::ZERO;

    // A destination out on the side the container already lies out on
    // brakes from the start.
    const Vec2 currentOutOfBoundary = getHowMuchOutOfBoundary();
    if (!fltEqualZero(currentOutOfBoundary)) {
        _autoScrollCurrentlyOutOfBoundary = true;
        // A bounce-back ends on the edge, so the overshoot after it is 0 and the product is not
        // positive: no braking. With an overshoot of -30 now and -50 at the target, the product is
        // 1500 and the scroll brakes.
        const Vec2 afterOutOfBoundary = getHowMuchOutOfBoundary(adjustedDeltaMove);
        if (currentOutOfBoundary.x * afterOutOfBoundary.x > 0.0f ||
            currentOutOfBoundary.y * afterOutOfBoundary.y > 0.0f) {
            _autoScrollBraking = true;
        }
    }
}

// The time is the fourth root of a fifth of the speed, so it grows slowly: 5 points a second last
// 1 s, 80 last 2 s and 405 last 3 s.
void ScrollView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) {
    const float time = std::sqrt(std::sqrt(initialVelocity.length() / 5.0f));
    startAutoScroll(deltaMove, time, true);
}

// Called once per step and changes state as it goes. Braking begins on the first step that finds
// the container newly outside, and then holds until the next startAutoScroll resets it.
bool ScrollView::isNecessaryAutoScrollBrake() {
    if (_autoScrollBraking) {
        return true;
    }
    if (isOutOfBoundary()) {
        // Started outside and heading in (a bounce-back): no braking.
        if (!_autoScrollCurrentlyOutOfBoundary) {
            _autoScrollCurrentlyOutOfBoundary = true;
            _autoScrollBraking = true;
            // Travel up to this point counts in full; processAutoScrolling scales down what lies
            // beyond it.
            _autoScrollBrakingStartPosition = getInnerContainerPosition();
            return true;
        }
    } else {
        // Once back inside, a later crossing counts as new, so a bounce-back that ran over the
        // opposite edge would brake there.
        _autoScrollCurrentlyOutOfBoundary = false;
    }
    return false;
}

float ScrollView::getAutoScrollStopEpsilon() const {
    // An eased scroll may finish slightly early: at 96% of its time the quintic curve is about
    // 0.0000001 short of 1, which is within this limit.
    return FLT_EPSILON;
}

// One step of an auto scroll: advance the clock, turn it into a share of the distance, correct for
// bounce or edge, then move. The position is always taken from the start position, so rounding
// does not add up from step to step.
void ScrollView::processAutoScrolling(float deltaTime) {
    const float brakingFactor = isNecessaryAutoScrollBrake() ? kOutOfBoundaryBreakingFactor : 1.0f;
    // Braking makes the clock run twenty times as fast, so a scroll past an edge soon ends and can
    // turn into a bounce-back.
    _autoScrollAccumulatedTime += deltaTime / brakingFactor;

    // A scroll of no time ends at once, whatever the frame's time.
    float percentage =
        _autoScrollTotalTime > 0.0f ? std::min(1.0f, _autoScrollAccumulatedTime / _autoScrollTotalTime) : 1.0f;
    // Easing changes the share of the distance but not the length of the scroll: fast at first,
    // slow towards the end.
    if (_autoScrollAttenuate) {
        percentage = tweenfunc::quintEaseOut(percentage);
    }

    bool reachedEnd = std::fabs(percentage - 1.0f) <= getAutoScrollStopEpsilon();
    Vec2 newPosition = reachedEnd ? _autoScrollStartPosition + _autoScrollTargetDelta
                                  : _autoScrollStartPosition + _autoScrollTargetDelta * percentage;
    if (_bounceEnabled) {
        // With a factor of 1 this gives the same position back. While braking from y = 0, a
        // planned y of 100 becomes 5.
        newPosition = _autoScrollBrakingStartPosition + (newPosition - _autoScrollBrakingStartPosition) * brakingFactor;
    } else {
        // Without bounce the scroll stops at the edge.
        const Vec2 moveDelta = newPosition - getInnerContainerPosition();
        const Vec2 outOfBoundary = getHowMuchOutOfBoundary(moveDelta);
        if (!fltEqualZero(outOfBoundary)) {
            // The correction brings the planned position exactly onto the edge, and the scroll
            // ends there even with time left.
            newPosition += outOfBoundary;
            reachedEnd = true;
        }
    }

    if (reachedEnd) {
        // Cleared before the final move, because that move may start a bounce-back, which sets the
        // flag again. Clearing it afterwards would kill the bounce. It also means the ended event
        // precedes the last container move.
        _autoScrolling = false;
        dispatchEvent(EventType::AUTOSCROLL_ENDED);
    }
    moveInnerContainer(newPosition - getInnerContainerPosition(), reachedEnd);
}

void ScrollView::update(float dt) {
    if (_autoScrolling) {
        processAutoScrolling(dt);
    }
}

// --- scroll-to and jump-to ---------------------------------------------------

void ScrollView::jumpToDestination(const Vec2& destination) {
    // A jump drops a running auto scroll without an ended event. The move is made at once, and
    // with bounce on a destination past an edge is followed by a bounce-back.
    _autoScrolling = false;
    moveInnerContainer(destination - getInnerContainerPosition(), true);
}

// With the container's anchor at its bottom left, y = 0 lays the content's bottom edge on the
// view's. The other coordinate is kept.
void ScrollView::scrollToBottom(float timeInSec, bool attenuated) {
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, 0.0f), timeInSec, attenuated);
}

void ScrollView::scrollToTop(float timeInSec, bool attenuated) {
    startAutoScrollToDestination(
        Vec2(getInnerContainerPosition().x, _contentSize.height - getInnerContainerSize().height), timeInSec,
        attenuated);
}

void ScrollView::scrollToLeft(float timeInSec, bool attenuated) {
    startAutoScrollToDestination(Vec2(0.0f, getInnerContainerPosition().y), timeInSec, attenuated);
}

// The far right is a negative x: a view 300 wide over content 800 wide ends at -500.
void ScrollView::scrollToRight(float timeInSec, bool attenuated) {
    startAutoScrollToDestination(
        Vec2(_contentSize.width - getInnerContainerSize().width, getInnerContainerPosition().y), timeInSec,
        attenuated);
}

// The corner scrolls need both axes free; in a one-way or fixed view the call does nothing and
// sends no event.
void ScrollView::scrollToTopLeft(float timeInSec, bool attenuated) {
    if (_direction == Direction::BOTH) {
        startAutoScrollToDestination(Vec2(0.0f, _contentSize.height - getInnerContainerSize().height), timeInSec,
                                     attenuated);
    }
}

void ScrollView::scrollToTopRight(float timeInSec, bool attenuated) {
    if (_direction == Direction::BOTH) {
        const Size inner = getInnerContainerSize();
        startAutoScrollToDestination(
            Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height), timeInSec, attenuated);
    }
}

void ScrollView::scrollToBottomLeft(float timeInSec, bool attenuated) {
    if (_direction == Direction::BOTH) {
        startAutoScrollToDestination(Vec2::ZERO, timeInSec, attenuated);
    }
}

void ScrollView::scrollToBottomRight(float timeInSec, bool attenuated) {
    if (_direction == Direction::BOTH) {
        startAutoScrollToDestination(Vec2(_contentSize.width - getInnerContainerSize().width, 0.0f), timeInSec,
                                     attenuated);
    }
}

// Counts from the top: 0 is the top and 100 the bottom. With a view of 300 and content of 800,
// minY is -500 and h is 500, so 25 gives -500 + 125 = -375. The percentage is not clamped.
void ScrollView::scrollToPercentVertical(float percent, float timeInSec, bool attenuated) {
    const float minY = _contentSize.height - getInnerContainerSize().height;
    const float h = -minY;
    startAutoScrollToDestination(Vec2(getInnerContainerPosition().x, minY + percent * h / 100.0f), timeInSec,
                                 attenuated);
}

// Counts from the left, and x falls as the percentage rises: with 500 points of hidden width, 25
// gives -125.
void ScrollView::scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated) {
    const float w = getInnerContainerSize().width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(percent * w / 100.0f), getInnerContainerPosition().y), timeInSec,
                                 attenuated);
}

void ScrollView::scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated) {
    // Percentages on two axes make sense just when both can move; otherwise the call is ignored,
    // not reduced to one axis.
    if (_direction != Direction::BOTH) {
        return;
    }
    const float minY = _contentSize.height - getInnerContainerSize().height;
    const float h = -minY;
    const float w = getInnerContainerSize().width - _contentSize.width;
    startAutoScrollToDestination(Vec2(-(percent.x * w / 100.0f), minY + percent.y * h / 100.0f), timeInSec,
                                 attenuated);
}

void ScrollView::jumpToBottom() {
    jumpToDestination(Vec2(getInnerContainerPosition().x, 0.0f));
}

void ScrollView::jumpToTop() {
    jumpToDestination(Vec2(getInnerContainerPosition().x, _contentSize.height - getInnerContainerSize().height));
}

void ScrollView::jumpToLeft() {
    jumpToDestination(Vec2(0.0f, getInnerContainerPosition().y));
}

void ScrollView::jumpToRight() {
    jumpToDestination(Vec2(_contentSize.width - getInnerContainerSize().width, getInnerContainerPosition().y));
}

void ScrollView::jumpToTopLeft() {
    if (_direction == Direction::BOTH) {
        jumpToDestination(Vec2(0.0f, _contentSize.height - getInnerContainerSize().height));
    }
}

void ScrollView::jumpToTopRight() {
    if (_direction == Direction::BOTH) {
        const Size inner = getInnerContainerSize();
        jumpToDestination(Vec2(_contentSize.width - inner.width, _contentSize.height - inner.height));
    }
}

void ScrollView::jumpToBottomLeft() {
    if (_direction == Direction::BOTH) {
        jumpToDestination(Vec2::ZERO);
    }
}

void ScrollView::jumpToBottomRight() {
    if (_direction == Direction::BOTH) {
        jumpToDestination(Vec2(_contentSize.width - getInnerContainerSize().width, 0.0f));
    }
}

// Same scale as scrollToPercentVertical, 0 at the top and 100 at the bottom, but reached in one
// step.
void ScrollView::jumpToPercentVertical(float percent) {
    const float minY = _contentSize.height - getInnerContainerSize().height;
    const float h = -minY;
    jumpToDestination(Vec2(getInnerContainerPosition().x, minY + percent * h / 100.0f));
}

void ScrollView::jumpToPercentHorizontal(float percent) {
    const float w = getInnerContainerSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(percent * w / 100.0f), getInnerContainerPosition().y));
}

void ScrollView::jumpToPercentBothDirection(const Vec2& percent) {
    // As with the scrolling form, a view that is not free both ways ignores the call.
    if (_direction != Direction::BOTH) {
        return;
    }
    const float minY = _contentSize.height - getInnerContainerSize().height;
    const float h = -minY;
    const float w = getInnerContainerSize().width - _contentSize.width;
    jumpToDestination(Vec2(-(percent.x * w / 100.0f), minY + percent.y * h / 100.0f));
}

// --- stopping ----------------------------------------------------------------

void ScrollView::stopScroll() {
    // True from the first drag that moved the container until the release, so a mere press is not
    // ended here.
    if (!_scrolling) {
        return;
    }
    forEachBar([](ScrollViewBar* bar) { bar->onTouchEnded(); });
    _scrolling = false;
    // The finger may still be down; with this cleared, its further moves and its release are
    // ignored.
    _bePressed = false;
    startBounceBackIfNeeded();
    dispatchEvent(EventType::SCROLLING_ENDED);
}

void ScrollView::stopAutoScroll() {
    // Keeps the ended event to scrolls that were really running. The container stays where it is,
    // even past an edge.
    if (!_autoScrolling) {
        return;
    }
    forEachBar([](ScrollViewBar* bar) { bar->onTouchEnded(); });
    _autoScrolling = false;
    _autoScrollAttenuate = true;
    _autoScrollTotalTime = 0.0f;
    _autoScrollAccumulatedTime = 0.0f;
    dispatchEvent(EventType::AUTOSCROLL_ENDED);
}

void ScrollView::stopOverallScroll() {
    // The order matters: stopScroll may start a bounce-back, and stopAutoScroll then ends that as
    // well.
    stopScroll();
    stopAutoScroll();
}

// --- touches -----------------------------------------------------------------

void ScrollView::scrollChildren(const Vec2& deltaMove) {
    // Turns a finger's move into a container move: damped or cut at the edges, then limited to the
    // scroll direction. Edges reached are noted before moving and reported after it.
    Vec2 realMove = deltaMove;
    if (_bounceEnabled) {
        // Past an edge the content follows the finger at half speed.
        const Vec2 outOfBoundary = getHowMuchOutOfBoundary();
        realMove.x *= (outOfBoundary.x == 0.0f ? 1.0f : 0.5f);
        realMove.y *= (outOfBoundary.y == 0.0f ? 1.0f : 0.5f);
    }
    if (!_bounceEnabled) {
        // Cuts the move to end on the edge: with the bottom edge at -10 and a move of +30, the
        // overshoot is 20, the correction -20, and 10 is left.
        realMove += getHowMuchOutOfBoundary(realMove);
    }
    realMove = flattenVectorByDirection(realMove);

    bool scrolledToLeft = false;
    bool scrolledToRight = false;
    bool scrolledToTop = false;
    bool scrolledToBottom = false;
    // Worked out before the move, since afterwards the container's edges would already include
    // realMove. Moving up reveals the bottom, so a positive y can reach only the bottom edge, and
    // a negative one the top.
    if (realMove.y > 0.0f) {
        scrolledToBottom = _innerContainer->getBottomBoundary() + realMove.y >= _bottomBoundary;
    } else if (realMove.y < 0.0f) {
        scrolledToTop = _innerContainer->getTopBoundary() + realMove.y <= _topBoundary;
    }
    if (realMove.x < 0.0f) {
        scrolledToRight = _innerContainer->getRightBoundary() + realMove.x <= _rightBoundary;
    } else if (realMove.x > 0.0f) {
        scrolledToLeft = _innerContainer->getLeftBoundary() + realMove.x >= _leftBoundary;
    }
    // No bounce while the finger drags; handleReleaseLogic starts it.
    moveInnerContainer(realMove, false);

    if (realMove.x != 0.0f || realMove.y != 0.0f) {
        // The began event is sent once per drag, on the first move that is not zero, and the
        // release resets the flag.
        if (!_scrolling) {
            _scrolling = true;
            dispatchEvent(EventType::SCROLLING_BEGAN);
        }
        dispatchEvent(EventType::SCROLLING);
    }
    if (scrolledToBottom) {
        processScrollEvent(MoveDirection::BOTTOM, false);
    }
    if (scrolledToTop) {
        processScrollEvent(MoveDirection::TOP, false);
    }
    if (scrolledToLeft) {
        processScrollEvent(MoveDirection::LEFT, false);
    }
    if (scrolledToRight) {
        processScrollEvent(MoveDirection::RIGHT, false);
    }
}

// Both points are projected through the camera that hit the view, so the drag is measured in the
// view's own plane. Without a camera, or if either hit test fails, the result is false and the
// outputs are not written.
bool ScrollView::touchPositions(Touch* touch, Vec2* current, Vec2* previous) const {
    if (!_hittedByCamera) {
        return false;
    }
    Vec3 currentPoint;
    Vec3 previousPoint;
    if (!hitTest(touch->getLocation(), _hittedByCamera, &currentPoint) ||
        !hitTest(touch->getPreviousLocation(), _hittedByCamera, &previousPoint)) {
        return false;
    }
    *current = Vec2(currentPoint.x, currentPoint.y);
    *previous = Vec2(previousPoint.x, previousPoint.y);
    return true;
}

// The two histories run in parallel and must be trimmed together. The oldest entries go first,
// leaving four before the fifth is added.
void ScrollView::gatherTouchMove(const Vec2& delta) {
    while (_touchMoveDisplacements.size() >= kMoveHistory) {
        _touchMoveDisplacements.erase(_touchMoveDisplacements.begin());
        _touchMoveTimeDeltas.erase(_touchMoveTimeDeltas.begin());
    }
    _touchMoveDisplacements.push_back(delta);
    const int64_t timestamp = utils::getTimeInMilliseconds();
    // Seconds since the previous move, or since the press for the first one: 16 ms becomes 0.016.
    _touchMoveTimeDeltas.push_back(static_cast<float>(timestamp - _touchMovePreviousTimestamp) / 1000.0f);
    _touchMovePreviousTimestamp = timestamp;
}

// Catches a moving view: the auto scroll stops dead, with no ended event. The history is emptied
// and the clock set to now, so the release speed comes from this gesture alone.
void ScrollView::handlePressLogic(Touch* touch) {
    (void)touch;
    _bePressed = true;
    _autoScrolling = false;
    _touchMovePreviousTimestamp = utils::getTimeInMilliseconds();
    _touchMoveDisplacements.clear();
    _touchMoveTimeDeltas.clear();
    forEachBar([](ScrollViewBar* bar) { bar->onTouchBegan(); });
}

void ScrollView::handleMoveLogic(Touch* touch) {
    if (!_bePressed) {
        return;
    }
    Vec2 current;
    Vec2 previous;
    if (!touchPositions(touch, &current, &previous)) {
        return;
    }
    const Vec2 delta = current - previous;
    scrollChildren(delta);
    // The finger's own movement is stored, not the halved or cut move, so resistance at an edge
    // does not lower the measured speed.
    gatherTouchMove(delta);
}

void ScrollView::handleReleaseLogic(Touch* touch) {
    if (!_bePressed) {
        return;
    }
    Vec2 current;
    Vec2 previous;
    // The last stretch counts too: a finger held still before lifting adds time but no distance,
    // which lowers the speed or cancels the inertia.
    if (touchPositions(touch, &current, &previous)) {
        gatherTouchMove(current - previous);
    }
    _bePressed = false;

    // A bounce comes before inertia: content let go past an edge returns, however fast the finger
    // was.
    const bool bounceBackStarted = startBounceBackIfNeeded();
    if (!bounceBackStarted && _inertiaScrollEnabled) {
        const Vec2 velocity = calculateTouchMoveVelocity();
        if (velocity.x != 0.0f || velocity.y != 0.0f) {
            // The distance is 0.7 s of travel at the release speed: 80 points a second give 56
            // points, spread over 2 s.
            startAttenuatingAutoScroll(velocity * kInertiaDeltaFactor, velocity);
        }
    }
    forEachBar([](ScrollViewBar* bar) { bar->onTouchEnded(); });
    // A press that never moved the container ends without an event, matching the began event it
    // did not send.
    if (_scrolling) {
        _scrolling = false;
        dispatchEvent(EventType::SCROLLING_ENDED);
    }
}

// Total distance over total time of the stored moves: five moves of 10 points in 0.1 s altogether
// give 500 points a second.
Vec2 ScrollView::calculateTouchMoveVelocity() const {
    float totalTime = 0.0f;
    for (float timeDelta : _touchMoveTimeDeltas) {
        totalTime += timeDelta;
    }
    // The first test avoids a division by zero; the second makes a slow drag end without inertia.
    if (totalTime == 0.0f || totalTime >= _touchTotalTimeThreshold) {
        return Vec2::ZERO;
    }
    Vec2 totalMovement;
    for (const Vec2& displacement : _touchMoveDisplacements) {
        totalMovement += displacement;
    }
    return totalMovement / totalTime;
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    // The base goes first, so _hitted is read as that call leaves it. The flag for intercepted
    // touches keeps a touch already handled through a child widget from being handled twice.
    const bool pass = Layout::onTouchBegan(touch, event);
    if (!_isInterceptTouch && _hitted) {
        handlePressLogic(touch);
    }
    return pass;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    Layout::onTouchMoved(touch, event);
    if (!_isInterceptTouch) {
        handleMoveLogic(touch);
    }
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    Layout::onTouchEnded(touch, event);
    if (!_isInterceptTouch) {
        handleReleaseLogic(touch);
    }
    // Reset at the very end, after the test above has used it, so that the next touch starts
    // afresh.
    _isInterceptTouch = false;
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    Layout::onTouchCancelled(touch, event);
    if (!_isInterceptTouch) {
        handleReleaseLogic(touch);
    }
    _isInterceptTouch = false;
}

// Lets a drag that begins on a child widget scroll the view. The child reports its touch events
// here, and the same press, move and release handlers are used as for the view's own touches.
void ScrollView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    // A view that takes no touches passes the report on through the base.
    if (!_touchEnabled) {
        Layout::interceptTouchEvent(event, sender, touch);
        return;
    }
    if (_direction == Direction::NONE) {
        return;
    }
    const Vec2 touchPoint = touch->getLocation();
    switch (event) {
    case TouchEventType::BEGAN:
        _isInterceptTouch = true;
        _touchBeganPosition = touchPoint;
        handlePressLogic(touch);
        break;
    case TouchEventType::MOVED: {
        _touchMovePosition = touchPoint;
        // Measured from where the child was first touched, not from the last move, so a slow drag
        // gets over the threshold too.
        Vec2 offset = sender->getTouchBeganPosition() - touchPoint;
        // Just movement along the scroll axis counts, so a sideways slip on a child does not
        // scroll a vertical list.
        if (_direction == Direction::VERTICAL) {
            offset = Vec2(0.0f, std::fabs(offset.y));
        } else if (_direction == Direction::HORIZONTAL) {
            offset = Vec2(std::fabs(offset.x), 0.0f);
        }
        // The distance in inches on the screen.
        const GLView* view = hasEngineServices() ? services().glView : nullptr;
        const float dpi = static_cast<float>(Device::getDPI());
        if (view && dpi > 0.0f) {
            // Points times the view's scale are pixels, and pixels over the dots per inch are
            // inches: 40 points at scale 2 on 320 dpi are 0.25. Without a view or a dpi value the
            // offset stays in points.
            offset.x *= view->getScaleX() / dpi;
            offset.y *= view->getScaleY() / dpi;
        }
        // Short of the threshold the child keeps its press, so a slightly shaky tap still works.
        // Beyond it the child loses its highlight and the content follows the finger.
        if (offset.length() > _childFocusCancelOffsetInInch) {
            sender->setHighlighted(false);
            handleMoveLogic(touch);
        }
        break;
    }
    case TouchEventType::CANCELED:
    case TouchEventType::ENDED:
        _touchEndPosition = touchPoint;
        handleReleaseLogic(touch);
        // A child that swallows touches keeps them from reaching this view, so the flag is cleared
        // here. Otherwise it stays set for this view's own end or cancel handler, which skips the
        // release and clears it.
        if (sender->isSwallowTouches()) {
            _isInterceptTouch = false;
        }
        break;
    }
}

// --- events ------------------------------------------------------------------

void ScrollView::processScrollEvent(MoveDirection dir, bool bounce) {
    // Bounce events come from setInnerContainerPosition, for a container past an edge; the
    // scroll-to events come from scrollChildren, for a drag that reaches one.
    EventType eventType = EventType::SCROLL_TO_TOP;
    switch (dir) {
    case MoveDirection::TOP: eventType = bounce ? EventType::BOUNCE_TOP : EventType::SCROLL_TO_TOP; break;
    case MoveDirection::BOTTOM: eventType = bounce ? EventType::BOUNCE_BOTTOM : EventType::SCROLL_TO_BOTTOM; break;
    case MoveDirection::LEFT: eventType = bounce ? EventType::BOUNCE_LEFT : EventType::SCROLL_TO_LEFT; break;
    case MoveDirection::RIGHT: eventType = bounce ? EventType::BOUNCE_RIGHT : EventType::SCROLL_TO_RIGHT; break;
    }
    dispatchEvent(eventType);
}

void ScrollView::dispatchEvent(EventType eventType) {
    // A callback may remove the view from its parent; the extra reference keeps it alive until
    // both have run.
    retain();
    if (_scrollViewEventListener) {
        _scrollViewEventListener(this, eventType);
    }
    if (_eventCallback) {
        _eventCallback(this, static_cast<int>(eventType));
    }
    release();
}

void ScrollView::addEventListener(const ccScrollViewCallback& callback) {
    // There is one listener at a time: a new one replaces the old.
    _scrollViewEventListener = callback;
}

// --- copying -----------------------------------------------------------------

Widget* ScrollView::createCloneInstance() {
    return ScrollView::create();
}

void ScrollView::copyClonedWidgetChildren(Widget* model) {
    Layout::copyClonedWidgetChildren(model);
}

void ScrollView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ScrollView*>(widget);
    // A model of another type is left uncopied, base properties included.
    if (!model) {
        return;
    }
    Layout::copySpecialProperties(widget);
    // Comes before the bar settings below, because it may throw the bars away and make new ones.
    setDirection(model->getDirection());
    setInnerContainerPosition(model->getInnerContainerPosition());
    setInnerContainerSize(model->getInnerContainerSize());
    _topBoundary = model->_topBoundary;
    _bottomBoundary = model->_bottomBoundary;
    _leftBoundary = model->_leftBoundary;
    _rightBoundary = model->_rightBoundary;
    // The state of a gesture or auto scroll comes over as a whole, so a copy made in mid-scroll
    // carries on from the same start, distance and elapsed time.
    _bePressed = model->_bePressed;
    _childFocusCancelOffsetInInch = model->_childFocusCancelOffsetInInch;
    _touchMoveDisplacements = model->_touchMoveDisplacements;
    _touchMoveTimeDeltas = model->_touchMoveTimeDeltas;
    _touchMovePreviousTimestamp = model->_touchMovePreviousTimestamp;
    _scrolling = model->_scrolling;
    _autoScrolling = model->_autoScrolling;
    _autoScrollAttenuate = model->_autoScrollAttenuate;
    _autoScrollStartPosition = model->_autoScrollStartPosition;
    _autoScrollTargetDelta = model->_autoScrollTargetDelta;
    _autoScrollTotalTime = model->_autoScrollTotalTime;
    _autoScrollAccumulatedTime = model->_autoScrollAccumulatedTime;
    _autoScrollCurrentlyOutOfBoundary = model->_autoScrollCurrentlyOutOfBoundary;
    _autoScrollBraking = model->_autoScrollBraking;
    _autoScrollBrakingStartPosition = model->_autoScrollBrakingStartPosition;
    _inertiaScrollEnabled = model->_inertiaScrollEnabled;
    _bounceEnabled = model->_bounceEnabled;
    // Both views now report to the same listeners, which can tell them apart by the sender they
    // are given.
    _scrollViewEventListener = model->_scrollViewEventListener;
    _eventCallback = model->_eventCallback;

    if (_scrollBarEnabled != model->_scrollBarEnabled) {
        if (_scrollBarEnabled) {
            removeScrollBar();
        }
        // Set between removal and creation, as setScrollBarEnabled does, so the copy ends with
        // bars just when the model has them enabled.
        _scrollBarEnabled = model->_scrollBarEnabled;
        if (_scrollBarEnabled) {
            initScrollBar();
        }
    }
    if (!_scrollBarEnabled) {
        return;
    }
    if (_direction != Direction::HORIZONTAL && _verticalScrollBar && model->_verticalScrollBar) {
        _verticalScrollBar->setPositionFromCorner(model->_verticalScrollBar->getPositionFromCorner());
    }
    if (_direction != Direction::VERTICAL && _horizontalScrollBar && model->_horizontalScrollBar) {
        _horizontalScrollBar->setPositionFromCorner(model->_horizontalScrollBar->getPositionFromCorner());
    }
    // The view's setters treat both bars alike, so one of the model's bars is enough to read the
    // settings from, the vertical one if it exists.
    ScrollViewBar* modelBar = model->_verticalScrollBar ? model->_verticalScrollBar : model->_horizontalScrollBar;
    const float width = modelBar ? modelBar->getWidth() : 0.0f;
    const Color3B color = modelBar ? modelBar->getColor() : Color3B::WHITE;
    const bool autoHide = modelBar ? modelBar->isAutoHideEnabled() : false;
    const float autoHideTime = modelBar ? modelBar->getAutoHideTime() : 0.0f;
    // Applied last, to the bars that exist after the direction and the enabling have been settled.
    setScrollBarWidth(width);
    forEachBar([&color](ScrollViewBar* bar) { bar->setColor(color); });
    setScrollBarAutoHideEnabled(autoHide);
    setScrollBarAutoHideTime(autoHideTime);
}

} // namespace ui
} // namespace engine
