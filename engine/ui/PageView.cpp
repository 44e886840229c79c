/*
 * Turns a scrolling list into a pager by giving each item the size of the view and choosing a
 * target page when a touch ends. Each move of the inner container updates the current page index,
 * and the release logic starts from that index. The optional indicator is a protected child that
 * gets its dot count from the item list and its marker position from the same index.
 */
#include "engine/ui/PageView.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/PageViewIndicator.h"

#include <algorithm>
#include <new>

namespace engine {
namespace ui {

namespace {

// Returns the base type so that its address fits the creator pointer passed to TypeInfo.
Ref* createPageViewObject() {
    return PageView::create();
}

const ObjectFactory::TypeInfo kPageViewType("PageView", &createPageViewObject);

// Releases at least this fast (points per second) turn a page.
constexpr float kPageTurnVelocity = 500.0f;
// The dots lie over the pages.
constexpr int kIndicatorZOrder = 10000;

} // namespace

PageView* PageView::create() {
    return autoreleasedIfInitialised(new (std::nothrow) PageView(),
                                     [](PageView* view) { return view->init(); });
}

bool PageView::init() {
    if (!ListView::init()) {
        return false;
    }
    // Goes through the override below, which also sets the indicator's default anchor; there is no
    // indicator yet to update.
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

std::string PageView::getDescription() const {
    return "PageView";
}

void PageView::addPage(Widget* page) {
    pushBackCustomItem(page);
}

// Changing direction replaces a custom indicator anchor with the default for the new axis, so set
// a custom one afterwards.
void PageView::setDirection(Direction direction) {
    ListView::setDirection(direction);
    if (direction == Direction::HORIZONTAL) {
        _indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    } else if (direction == Direction::VERTICAL) {
        _indicatorPositionAsAnchorPoint = Vec2(0.1f, 0.5f);
    }
    if (_indicator) {
        _indicator->setDirection(direction);
        refreshIndicatorPosition();
    }
}

void PageView::setIndicatorEnabled(bool enabled) {
    if (enabled == (_indicator != nullptr)) {
        return;
    }
    if (!enabled) {
        removeProtectedChild(_indicator, true);
        // The protected child list held the indicator; the raw pointer is cleared because
        // getIndicatorEnabled tests it.
        _indicator = nullptr;
        return;
    }
    _indicator = PageViewIndicator::create();
    if (!_indicator) {
        return;
    }
    _indicator->setDirection(_direction);
    addProtectedChild(_indicator, kIndicatorZOrder);
    // The dots must exist before followCenterItem, since indicate ignores an index that has no
    // dot.
    _indicator->reset(_items.size());
    refreshIndicatorPosition();
    followCenterItem();
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint) {
    _indicatorPositionAsAnchorPoint = positionAsAnchorPoint;
    refreshIndicatorPosition();
}

void PageView::refreshIndicatorPosition() {
    if (_indicator) {
        // A 400x300 view with the anchor (0.5, 0.1) puts the indicator at (200, 30).
        _indicator->setPosition(Vec2(_contentSize.width * _indicatorPositionAsAnchorPoint.x,
                                     _contentSize.height * _indicatorPositionAsAnchorPoint.y));
    }
}

void PageView::followCenterItem() {
    _currentPageIndex = getIndex(getCenterItemInCurrentView());
    if (_indicator) {
        _indicator->indicate(_currentPageIndex);
    }
}

void PageView::onSizeChanged() {
    ListView::onSizeChanged();
    // The indicator's position is a fraction of the content size, so it must be worked out again
    // after a resize.
    refreshIndicatorPosition();
}

void PageView::remedyLayoutParameter(Widget* item) {
    if (item) {
        // The page is sized before the base class handles its layout parameter, so that the base
        // sees the final size.
        item->setContentSize(getContentSize());
    }
    ListView::remedyLayoutParameter(item);
}

void PageView::doLayout() {
    if (!_innerContainerDoLayoutDirty) {
        return;
    }
    ListView::doLayout();
    if (_indicator) {
        // The layout may have moved the pages, so the marker is matched to whichever page is now
        // central.
        followCenterItem();
    }
    _innerContainerDoLayoutDirty = false;
}

void PageView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) {
    ListView::moveInnerContainer(deltaMove, canStartBounceBack);
    followCenterItem();
}

void PageView::onItemListChanged() {
    ListView::onItemListChanged();
    if (_indicator) {
        // Only the number of dots is settled here; the marker follows at the next layout or move.
        _indicator->reset(_items.size());
    }
}

void PageView::handlePressLogic(Touch* touch) {
    ListView::handlePressLogic(touch);
    if (!_isTouchBegin) {
        _currentPageIndex = getIndex(getCenterItemInCurrentView());
        _previousPageIndex = _currentPageIndex;
        _isTouchBegin = true;
    }
}

void PageView::handleReleaseLogic(Touch* touch) {
    // An inertial scroll started here already ends on a page (ListView).
    ScrollView::handleReleaseLogic(touch);
    if (_items.empty()) {
        return;
    }
    // The direction tests below read both axes, so they rely on the flattening to leave only the
    // scroll axis.
    const Vec2 touchMoveVelocity = flattenVectorByDirection(calculateTouchMoveVelocity());
    if (touchMoveVelocity.length() < kPageTurnVelocity) {
        startMagneticScroll();
        return;
    }
    Widget* currentPage = getItem(_currentPageIndex);
    if (!currentPage) {
        startMagneticScroll();
        return;
    }
    const Vec2 destination = calculateItemDestination(Vec2(0.5f, 0.5f), currentPage, Vec2(0.5f, 0.5f));
    // The delta points from the container's present position to the one that centres the current
    // page. Dragged 100 to the left but not yet past halfway, it is +100; a leftward flick of -800
    // gives a negative product and turns the page. Past halfway the index has already advanced,
    // both signs agree, and the magnetic scroll completes that same turn instead of skipping a
    // page.
    const Vec2 deltaToCurrentPage = flattenVectorByDirection(destination - getInnerContainerPosition());
    // A flick back towards the current page returns to it.
    if (touchMoveVelocity.x * deltaToCurrentPage.x > 0.0f || touchMoveVelocity.y * deltaToCurrentPage.y > 0.0f) {
        startMagneticScroll();
        return;
    }
    // A flick to the left or upwards shows the next page.
    const ssize_t step = (touchMoveVelocity.y > 0.0f || touchMoveVelocity.x < 0.0f) ? 1 : -1;
    const ssize_t lastIndex = _items.size() - 1;
    // Clamped to the existing pages: with three pages, a forward flick on index 2 gives min(2, 3)
    // = 2 and scrolls back to the last page.
    _currentPageIndex = std::min(lastIndex, std::max<ssize_t>(0, _currentPageIndex + step));
    // A pending layout is done first, because the scroll target is reckoned from the pages'
    // positions.
    if (_innerContainerDoLayoutDirty) {
        forceDoLayout();
    }
    scrollToItem(_currentPageIndex, Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

Widget* PageView::createCloneInstance() {
    return PageView::create();
}

void PageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model) {
        return;
    }
    // The base copy comes first; setDirection resets the indicator anchor, so the model's anchor
    // is written after it.
    ListView::copySpecialProperties(widget);
    _eventCallback = model->_eventCallback;
    _currentPageIndex = model->_currentPageIndex;
    _previousPageIndex = model->_previousPageIndex;
    _autoScrollStopEpsilon = model->_autoScrollStopEpsilon;
    _indicatorPositionAsAnchorPoint = model->_indicatorPositionAsAnchorPoint;
    _isTouchBegin = model->_isTouchBegin;
}

} // namespace ui
} // namespace engine
