/*
 * Shows widgets in a row or column inside a scroll view and can snap the scrolling to an item.
 * _items holds the widget children in the order they were added, and an item's index in it decides
 * its margins and its place. Most edits only raise a dirty flag; doLayout later writes the
 * margins, sizes the inner container and arranges it in one go, and the jumps run it first because
 * they depend on that size. Snapping finds the item nearest to a magnetic point of the view,
 * either when a touch ends without further scrolling or by adjusting the length of a flick.
 */
#include "engine/ui/ListView.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/LayoutParameter.h"

#include <new>

namespace engine {
namespace ui {

namespace {

Ref* createListViewObject() {
    return ListView::create();
}

// Built during static initialisation, it hands the factory the type name together with the
// function that creates a list.
const ObjectFactory::TypeInfo kListViewType("ListView", &createListViewObject);

// The result is a fraction of a size, with y growing upward. Callers apply it to both the view and
// the item, so TOP means the item's top edge meets the view's top edge. BOTH_END gives the top
// left corner, which suits either direction.
Vec2 getAnchorPointByMagneticType(ListView::MagneticType magneticType) {
    switch (magneticType) {
    case ListView::MagneticType::CENTER: return Vec2(0.5f, 0.5f);
    case ListView::MagneticType::BOTH_END: return Vec2(0.0f, 1.0f);
    case ListView::MagneticType::LEFT: return Vec2(0.0f, 0.5f);
    case ListView::MagneticType::RIGHT: return Vec2(1.0f, 0.5f);
    case ListView::MagneticType::TOP: return Vec2(0.5f, 1.0f);
    case ListView::MagneticType::BOTTOM: return Vec2(0.5f, 0.0f);
    default: return Vec2::ZERO;
    }
}

// The item's point at that fraction of its size, in the inner container.
Vec2 calculateItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint) {
    const Vec2 origin(item->getLeftBoundary(), item->getBottomBoundary());
    const Size size = item->getContentSize();
    return origin + Vec2(size.width * itemAnchorPoint.x, size.height * itemAnchorPoint.y);
}

// Halves the range instead of measuring every item, keeping the half next to the nearer end. This
// relies on the items lying in order along the scroll direction, and on a valid first index not
// above the last. With items at 0, 100, 200, 300 and 400 and a target of 130, the end distances
// 130 and 270 move the last index to 2; 130 against 70 then moves the first to 1; 30 against 70
// picks item 1.
Widget* findClosestItem(const Vec2& targetPosition, const Vector<Widget*>& items, const Vec2& itemAnchorPoint,
                        ssize_t firstIndex, float distanceFromFirst, ssize_t lastIndex, float distanceFromLast) {
    for (;;) {
        if (lastIndex == firstIndex) {
            return items.at(firstIndex);
        }
        if (lastIndex - firstIndex == 1) {
            // Ties go to the lower index.
            return distanceFromFirst <= distanceFromLast ? items.at(firstIndex) : items.at(lastIndex);
        }
        // The range spans at least two steps here, so the middle lies strictly inside it and each
        // turn shrinks the range.
        const ssize_t midIndex = (firstIndex + lastIndex) / 2;
        const float distanceFromMid =
            targetPosition.distance(calculateItemPositionWithAnchor(items.at(midIndex), itemAnchorPoint));
        if (distanceFromFirst <= distanceFromLast) {
            lastIndex = midIndex;
            distanceFromLast = distanceFromMid;
        } else {
            firstIndex = midIndex;
            distanceFromFirst = distanceFromMid;
        }
    }
}

} // namespace

ListView::ListView() {
    setTouchEnabled(true);
}

ListView::~ListView() {
    _items.clear();
    // Balances the retain in setItemModel.
    if (_model) {
        _model->release();
        _model = nullptr;
    }
}

ListView* ListView::create() {
    return autoreleasedIfInitialised(new (std::nothrow) ListView(),
                                     [](ListView* list) { return list->init(); });
}

bool ListView::init() {
    if (!ScrollView::init()) {
        return false;
    }
    // This also chooses the layout type, so a new list is vertical until told otherwise.
    setDirection(Direction::VERTICAL);
    return true;
}

std::string ListView::getDescription() const {
    return "ListView";
}

void ListView::setItemModel(Widget* model) {
    if (!model) {
        return;
    }
    // Retained before the old model is released, so passing the current model again cannot destroy
    // it in between.
    model->retain();
    if (_model) {
        _model->release();
    }
    _model = model;
}

void ListView::pushBackCustomItem(Widget* item) {
    // The item is not in _items yet, so these margins are provisional; doLayout sets them again
    // from its real index.
    remedyLayoutParameter(item);
    addChild(item);
    requestDoLayout();
}

Widget* ListView::getItem(ssize_t index) const {
    if (index < 0 || index >= _items.size()) {
        return nullptr;
    }
    return _items.at(index);
}

ssize_t ListView::getIndex(Widget* item) const {
    return item ? _items.getIndex(item) : -1;
}

void ListView::setGravity(Gravity gravity) {
    if (_gravity == gravity) {
        return;
    }
    _gravity = gravity;
    requestDoLayout();
}

void ListView::setItemsMargin(float margin) {
    if (_itemsMargin == margin) {
        return;
    }
    _itemsMargin = margin;
    requestDoLayout();
}

void ListView::setPadding(float left, float top, float right, float bottom) {
    _leftPadding = left;
    _topPadding = top;
    _rightPadding = right;
    _bottomPadding = bottom;
    requestDoLayout();
}

void ListView::setMagneticType(MagneticType type) {
    _magneticType = type;
    // The scroll limits depend on the magnetic type, so the cached amount no longer holds. It is
    // marked before the snap below, which may start scrolling at once.
    _outOfBoundaryAmountDirty = true;
    startMagneticScroll();
}

void ListView::setMagneticAllowedOutOfBoundary(bool allowed) {
    _magneticAllowedOutOfBoundary = allowed;
    _outOfBoundaryAmountDirty = true;
}

void ListView::setDirection(Direction direction) {
    switch (direction) {
    case Direction::VERTICAL: setLayoutType(Type::VERTICAL); break;
    case Direction::HORIZONTAL: setLayoutType(Type::HORIZONTAL); break;
    // These two have no matching linear layout, so the layout type stays as it was while the base
    // still learns the direction. Values outside the enum change nothing.
    case Direction::NONE:
    case Direction::BOTH: break;
    default: return;
    }
    ScrollView::setDirection(direction);
}

// --- children ----------------------------------------------------------------

void ListView::addChild(Node* child) {
    if (child) {
        addChild(child, child->getLocalZOrder(), child->getName());
    }
}

// Forwards to the name overload, which does the list's bookkeeping; a null child is dropped here.
void ListView::addChild(Node* child, int localZOrder) {
    if (child) {
        addChild(child, localZOrder, child->getName());
    }
}

// Widgets join the end of _items whatever z order is passed, and doLayout later replaces that z
// order with the index. Other nodes become children without being items.
void ListView::addChild(Node* child, int localZOrder, int tag) {
    ScrollView::addChild(child, localZOrder, tag);
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name) {
    ScrollView::addChild(child, localZOrder, name);
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        _items.pushBack(widget);
        onItemListChanged();
    }
}

void ListView::removeChild(Node* child, bool cleanup) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        // Keeps the selection on the same item. With item 3 selected, removing item 1 makes it 2,
        // removing item 3 clears it to -1, and removing item 5 leaves it alone. This must come
        // before the erase, since the index is looked up in _items.
        if (_curSelectedIndex != -1) {
            const ssize_t removedIndex = getIndex(widget);
            if (_curSelectedIndex > removedIndex) {
                _curSelectedIndex -= 1;
            } else if (_curSelectedIndex == removedIndex) {
                _curSelectedIndex = -1;
            }
        }
        // Erased before the base removes the child, while the pointer is still certain to be
        // valid.
        _items.eraseObject(widget);
        onItemListChanged();
    }
    ScrollView::removeChild(child, cleanup);
    requestDoLayout();
}

void ListView::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup) {
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    _curSelectedIndex = -1;
    _items.clear();
    onItemListChanged();
}

// The cached amount depends on the sizes of the first and last items, and an edit may have changed
// which items those are.
void ListView::onItemListChanged() {
    _outOfBoundaryAmountDirty = true;
}

// --- layout ------------------------------------------------------------------

void ListView::remedyLayoutParameter(Widget* item) {
    if (!item) {
        return;
    }
    // A linear parameter already on the item is edited in place, keeping its identity. Anything
    // else is replaced by a new one at the end.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool isLayoutParameterExists = parameter != nullptr;
    if (!parameter) {
        parameter = LinearLayoutParameter::create();
        if (!parameter) {
            return;
        }
    }
    const ssize_t itemIndex = getIndex(item);
    const ssize_t count = _items.size();
    using LinearGravity = LinearLayoutParameter::LinearGravity;
    switch (_direction) {
    case Direction::VERTICAL:
        // A gravity that does not fit the direction leaves the parameter's own gravity untouched.
        switch (_gravity) {
        case Gravity::LEFT: parameter->setGravity(LinearGravity::LEFT); break;
        case Gravity::RIGHT: parameter->setGravity(LinearGravity::RIGHT); break;
        case Gravity::CENTER_HORIZONTAL: parameter->setGravity(LinearGravity::CENTER_HORIZONTAL); break;
        default: break;
        }
        // The gap belongs to the item after it, so the first item takes the top padding instead
        // and the last one adds the bottom padding. A lone item counts as first and gets no bottom
        // margin; its bottom padding comes from the container height.
        if (itemIndex == 0) {
            parameter->setMargin(Margin(_leftPadding, _topPadding, _rightPadding, 0.0f));
        } else if (count > 1 && itemIndex == count - 1) {
            parameter->setMargin(Margin(_leftPadding, _itemsMargin, _rightPadding, _bottomPadding));
        } else {
            parameter->setMargin(Margin(_leftPadding, _itemsMargin, _rightPadding, 0.0f));
        }
        break;
    case Direction::HORIZONTAL:
        switch (_gravity) {
        case Gravity::TOP: parameter->setGravity(LinearGravity::TOP); break;
        case Gravity::BOTTOM: parameter->setGravity(LinearGravity::BOTTOM); break;
        case Gravity::CENTER_VERTICAL: parameter->setGravity(LinearGravity::CENTER_VERTICAL); break;
        default: break;
        }
        // The same scheme turned sideways: the left padding goes to the first item and the right
        // padding to the last, while top and bottom padding go to all of them.
        if (itemIndex == 0) {
            parameter->setMargin(Margin(_leftPadding, _topPadding, 0.0f, _bottomPadding));
        } else if (count > 1 && itemIndex == count - 1) {
            parameter->setMargin(Margin(_itemsMargin, _topPadding, _rightPadding, _bottomPadding));
        } else {
            parameter->setMargin(Margin(_itemsMargin, _topPadding, 0.0f, _bottomPadding));
        }
        break;
    default: break;
    }
    if (!isLayoutParameterExists) {
        item->setLayoutParameter(parameter);
    }
}

// Must agree with the margins from remedyLayoutParameter, or the items would not fill the
// container exactly. Across the scroll direction the container takes the view's own size.
void ListView::updateInnerContainerSize() {
    const ssize_t length = _items.size();
    switch (_direction) {
    case Direction::VERTICAL: {
        // Three items 20 high with a gap of 5 and paddings of 10 and 8 give 2 * 5 + 18 = 28, and
        // 88 once the heights are added. An empty list gets no padding either.
        float totalHeight = length == 0 ? 0.0f : (length - 1) * _itemsMargin + (_topPadding + _bottomPadding);
        for (Widget* item : _items) {
            totalHeight += item->getContentSize().height;
        }
        setInnerContainerSize(Size(_contentSize.width, totalHeight));
        break;
    }
    case Direction::HORIZONTAL: {
        float totalWidth = length == 0 ? 0.0f : (length - 1) * _itemsMargin + (_leftPadding + _rightPadding);
        for (Widget* item : _items) {
            totalWidth += item->getContentSize().width;
        }
        setInnerContainerSize(Size(totalWidth, _contentSize.height));
        break;
    }
    default: break;
    }
}

// Several edits in a row cost one arrangement, as nothing is computed until doLayout runs.
void ListView::requestDoLayout() {
    _innerContainerDoLayoutDirty = true;
}

void ListView::doLayout() {
    if (!_innerContainerDoLayoutDirty) {
        return;
    }
    const ssize_t count = _items.size();
    for (ssize_t i = 0; i < count; ++i) {
        Widget* item = _items.at(i);
        // Makes the z order match the list order, so the container's children sort the way the
        // items are indexed.
        item->setLocalZOrder(static_cast<int>(i));
        remedyLayoutParameter(item);
    }
    // Comes before the arrangement because a vertical layout places its items down from the
    // container's height; an old height would shift them all.
    updateInnerContainerSize();
    _innerContainer->forceDoLayout();
    // Cleared last, so requests raised by the steps above do not lead to another pass.
    _innerContainerDoLayoutDirty = false;
}

void ListView::onSizeChanged() {
    ScrollView::onSizeChanged();
    // The container's size across the scroll direction comes from the view, so it has to be
    // computed again.
    requestDoLayout();
}

// --- jumps lay out first -----------------------------------------------------

void ListView::jumpToBottom() {
    // After unprocessed edits the inner container still has its old size, and the base would jump
    // to the end of that.
    doLayout();
    ScrollView::jumpToBottom();
}

void ListView::jumpToTop() {
    doLayout();
    ScrollView::jumpToTop();
}

void ListView::jumpToLeft() {
    doLayout();
    ScrollView::jumpToLeft();
}

void ListView::jumpToRight() {
    doLayout();
    ScrollView::jumpToRight();
}

void ListView::jumpToTopLeft() {
    doLayout();
    ScrollView::jumpToTopLeft();
}

void ListView::jumpToTopRight() {
    doLayout();
    ScrollView::jumpToTopRight();
}

void ListView::jumpToBottomLeft() {
    doLayout();
    ScrollView::jumpToBottomLeft();
}

void ListView::jumpToBottomRight() {
    doLayout();
    ScrollView::jumpToBottomRight();
}

// A percentage only makes sense against the current inner size, so pending edits are arranged
// before the base uses it.
void ListView::jumpToPercentVertical(float percent) {
    doLayout();
    ScrollView::jumpToPercentVertical(percent);
}

void ListView::jumpToPercentHorizontal(float percent) {
    doLayout();
    ScrollView::jumpToPercentHorizontal(percent);
}

void ListView::jumpToPercentBothDirection(const Vec2& percent) {
    doLayout();
    ScrollView::jumpToPercentBothDirection(percent);
}

// --- closest items and snapping ----------------------------------------------

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const {
    if (_items.empty()) {
        return nullptr;
    }
    // The search starts from the two ends and their distances; a single item makes both indexes 0
    // and is returned at once.
    const ssize_t firstIndex = 0;
    const ssize_t lastIndex = _items.size() - 1;
    const float distanceFromFirst =
        targetPosition.distance(calculateItemPositionWithAnchor(_items.at(firstIndex), itemAnchorPoint));
    const float distanceFromLast =
        targetPosition.distance(calculateItemPositionWithAnchor(_items.at(lastIndex), itemAnchorPoint));
    return findClosestItem(targetPosition, _items, itemAnchorPoint, firstIndex, distanceFromFirst, lastIndex,
                           distanceFromLast);
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const {
    const Size& size = getContentSize();
    Vec2 targetPosition(size.width * positionRatioInView.x, size.height * positionRatioInView.y);
    // Converts from view to inner container coordinates. In a view 200 high, ratio 0.5 is 100;
    // with the container at y -300 the target becomes 400.
    targetPosition -= getInnerContainerPosition();
    return getClosestItemToPosition(targetPosition, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const {
    return getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.5f), Vec2(0.5f, 0.5f));
}

// Gives the container position that brings the item's point onto the view's point. In a view 200
// high at ratio 0.5, an item point at 400 gives 100 - 400 = -300, the reverse of the conversion in
// getClosestItemToPositionInCurrentView.
Vec2 ListView::calculateItemDestination(const Vec2& positionRatioInView, Widget* item,
                                        const Vec2& itemAnchorPoint) const {
    const Size& size = getContentSize();
    Vec2 destination(size.width * positionRatioInView.x, size.height * positionRatioInView.y);
    destination -= calculateItemPositionWithAnchor(item, itemAnchorPoint);
    return destination;
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) {
    scrollToItem(itemIndex, positionRatioInView, itemAnchorPoint, _scrollTime);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec) {
    // An index out of range gives null, so the call has no effect.
    Widget* item = getItem(itemIndex);
    if (!item) {
        return;
    }
    const Vec2 destination = calculateItemDestination(positionRatioInView, item, itemAnchorPoint);
    startAutoScrollToDestination(destination, timeInSec, true);
}

// Scrolls the item nearest to the magnetic point onto it, using the same fraction for view and
// item. The list is not empty past the first check, so an item is found.
void ListView::startMagneticScroll() {
    if (_items.empty() || _magneticType == MagneticType::NONE) {
        return;
    }
    const Vec2 magneticAnchorPoint = getAnchorPointByMagneticType(_magneticType);
    Vec2 magneticPosition(_contentSize.width * magneticAnchorPoint.x, _contentSize.height * magneticAnchorPoint.y);
    magneticPosition -= getInnerContainerPosition();
    Widget* item = getClosestItemToPosition(magneticPosition, magneticAnchorPoint);
    scrollToItem(getIndex(item), magneticAnchorPoint, magneticAnchorPoint);
}

void ListView::handleReleaseLogic(Touch* touch) {
    ScrollView::handleReleaseLogic(touch);
    // The base goes first because it may start a scroll of its own on release. Snapping then would
    // override that movement, and a flick is already aimed at an item by
    // startAttenuatingAutoScroll.
    if (!_autoScrolling) {
        startMagneticScroll();
    }
}

// Changes how far a flick travels, not its initial velocity, so that it comes to rest with an item
// on the magnetic point.
void ListView::startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) {
    Vec2 adjustedDeltaMove = deltaMove;
    if (!_items.empty() && _magneticType != MagneticType::NONE) {
        // Drops the part of the move the list cannot scroll along, which would otherwise distort
        // the limit check and the search.
        adjustedDeltaMove = flattenVectorByDirection(adjustedDeltaMove);
        // Only a flick that ends inside the limits is made to end on an item.
        const Vec2 howMuchOutOfBoundary = getHowMuchOutOfBoundary(adjustedDeltaMove);
        if (howMuchOutOfBoundary.x == 0.0f && howMuchOutOfBoundary.y == 0.0f) {
            MagneticType magType = _magneticType;
            if (magType == MagneticType::BOTH_END) {
                if (_direction == Direction::HORIZONTAL) {
                    // The end is chosen by the direction of travel: content moving right brings
                    // its left end into view, so the snap is to the left edge. Likewise, content
                    // moving up reveals the bottom.
                    magType = adjustedDeltaMove.x > 0.0f ? MagneticType::LEFT : MagneticType::RIGHT;
                } else if (_direction == Direction::VERTICAL) {
                    magType = adjustedDeltaMove.y > 0.0f ? MagneticType::BOTTOM : MagneticType::TOP;
                }
            }
            const Vec2 magneticAnchorPoint = getAnchorPointByMagneticType(magType);
            Vec2 magneticPosition(_contentSize.width * magneticAnchorPoint.x,
                                  _contentSize.height * magneticAnchorPoint.y);
            magneticPosition -= getInnerContainerPosition();
            // Where the magnetic point will be after the flick.
            Widget* item = getClosestItemToPosition(magneticPosition - adjustedDeltaMove, magneticAnchorPoint);
            const Vec2 itemPosition = calculateItemPositionWithAnchor(item, magneticAnchorPoint);
            // With the magnetic point at 400 and a flick of 120, the search looks near 280. If the
            // closest item point is at 300, the flick is shortened to 400 - 300 = 100.
            adjustedDeltaMove = magneticPosition - itemPosition;
        }
    }
    ScrollView::startAttenuatingAutoScroll(adjustedDeltaMove, initialVelocity);
}

Vec2 ListView::getHowMuchOutOfBoundary(const Vec2& addition) {
    // The base limits apply unless the wider ones are allowed and a single anchor is set. The
    // empty check also protects the front and back calls below.
    if (!_magneticAllowedOutOfBoundary || _items.empty() || _magneticType == MagneticType::NONE ||
        _magneticType == MagneticType::BOTH_END) {
        return ScrollView::getHowMuchOutOfBoundary(addition);
    }
    const bool zero = addition.x == 0.0f && addition.y == 0.0f;
    // Only the amount for no extra move is cached; the answer for a real move depends on that move
    // and is worked out each time.
    if (zero && !_outOfBoundaryAmountDirty) {
        return _outOfBoundaryAmount;
    }
    // The limits widen so that the first and last items can reach the anchor.
    const Size contentSize = getContentSize();
    const Size firstSize = _items.front()->getContentSize();
    const Size lastSize = _items.back()->getContentSize();
    Vec2 firstItemAdjustment;
    Vec2 lastItemAdjustment;
    switch (_magneticType) {
    // In a view 200 high, a first item 40 high gives (200 - 40) / 2 = 80. Content pulled 80 below
    // the view's top puts that item's middle at 100, the centre of the view.
    case MagneticType::CENTER:
        firstItemAdjustment = Vec2((contentSize.width - firstSize.width) / 2.0f,
                                   (contentSize.height - firstSize.height) / 2.0f);
        lastItemAdjustment =
            Vec2((contentSize.width - lastSize.width) / 2.0f, (contentSize.height - lastSize.height) / 2.0f);
        break;
    // The first item reaches this edge within the normal limits, so only the last one needs room.
    // With the same sizes the content's bottom may rise by 160, which brings the last item's top
    // to 200.
    case MagneticType::LEFT:
    case MagneticType::TOP:
        lastItemAdjustment = Vec2(contentSize.width - lastSize.width, contentSize.height - lastSize.height);
        break;
    // The mirror case: the last item already reaches this edge, and the first needs room to travel
    // across the view.
    case MagneticType::RIGHT:
    case MagneticType::BOTTOM:
        firstItemAdjustment = Vec2(contentSize.width - firstSize.width, contentSize.height - firstSize.height);
        break;
    default: break;
    }

    // The adjustments move the limits inward, letting the content's ends stop inside the view
    // instead of at its edges.
    const float leftBoundary = _leftBoundary + firstItemAdjustment.x;
    const float rightBoundary = _rightBoundary - lastItemAdjustment.x;
    const float topBoundary = _topBoundary - firstItemAdjustment.y;
    const float bottomBoundary = _bottomBoundary + lastItemAdjustment.y;

    const Vec2 result = outOfBoundaryWithin(addition, leftBoundary, rightBoundary, topBoundary, bottomBoundary);
    if (zero) {
        _outOfBoundaryAmount = result;
        _outOfBoundaryAmountDirty = false;
    }
    return result;
}

// --- selection ---------------------------------------------------------------

void ListView::selectedItemEvent(TouchEventType event) {
    // The callback may drop the last outside reference to the list; this one keeps it alive until
    // the method is done.
    retain();
    // Whatever is not a begin is reported as an end, so a cancelled touch ends the selection event
    // as well.
    const EventType type =
        event == TouchEventType::BEGAN ? EventType::ON_SELECTED_ITEM_START : EventType::ON_SELECTED_ITEM_END;
    if (_eventCallback) {
        _eventCallback(this, static_cast<int>(type));
    }
    release();
}

void ListView::interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) {
    ScrollView::interceptTouchEvent(event, sender, touch);
    // The base has already seen the event, so moves still scroll; they just do not change the
    // selection.
    if (!_touchEnabled || event == TouchEventType::MOVED) {
        return;
    }
    Widget* parent = sender;
    // The touched widget may sit deep inside an item, so this climbs until it finds the direct
    // child of the inner container, which is the item. If the climb ends without one, the earlier
    // selection stays. It runs before the event below, so the callback reads the new index.
    while (parent) {
        auto* next = dynamic_cast<Widget*>(parent->getParent());
        if (parent->getParent() == _innerContainer) {
            _curSelectedIndex = getIndex(parent);
            break;
        }
        parent = next;
    }
    if (sender->isHighlighted()) {
        selectedItemEvent(event);
    }
}

// --- copying -----------------------------------------------------------------

Widget* ListView::createCloneInstance() {
    return ListView::create();
}

void ListView::copyClonedWidgetChildren(Widget* model) {
    auto* list = dynamic_cast<ListView*>(model);
    if (!list) {
        return;
    }
    // Items are cloned in list order, so the copies keep their indexes as long as no clone fails;
    // a failed one is skipped. Their margins are provisional, as in pushBackCustomItem.
    for (Widget* item : list->getItems()) {
        Widget* copy = item->clone();
        if (!copy) {
            continue;
        }
        remedyLayoutParameter(copy);
        addChild(copy);
        requestDoLayout();
    }
}

void ListView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model) {
        return;
    }
    ScrollView::copySpecialProperties(widget);
    // The model widget is shared and retained, not cloned. When the source has none, this list
    // keeps its own.
    setItemModel(model->_model);
    setItemsMargin(model->_itemsMargin);
    setGravity(model->_gravity);
}

} // namespace ui
} // namespace engine
