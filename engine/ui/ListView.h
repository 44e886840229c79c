#pragma once

#include "engine/foundation/Vector.h"
#include "engine/ui/ScrollView.h"

#include <cstdint>
#include <string>

namespace engine {
namespace ui {

// A scroll view whose widget children are items laid out one after another
// along its direction, with a common margin and gaps at the ends, aligned
// across the axis by a gravity. It reports which item a touch selected and
// can snap so that an item comes to rest at a chosen anchor of the view.
// Main thread only.
class ListView : public ScrollView {
public:
    enum class Gravity : int32_t {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
    };
    enum class EventType : int32_t { ON_SELECTED_ITEM_START = 0, ON_SELECTED_ITEM_END = 1 };
    enum class MagneticType : int32_t { NONE = 0, CENTER = 1, BOTH_END = 2, LEFT = 3, RIGHT = 4, TOP = 5, BOTTOM = 6 };

    // A new autoreleased vertical list, or null when init fails.
    static ListView* create();

    ~ListView() override;

    // The template of default items; null keeps the old one.
    void setItemModel(Widget* model);
    Widget* getItemModel() const { return _model; }
    // Appends the item and lays the list out again on the next visit.
    void pushBackCustomItem(Widget* item);

    // Null for an index out of range.
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return _items; }
    // -1 for null or an item not in the list.
    ssize_t getIndex(Widget* item) const;

    void setGravity(Gravity gravity);
    Gravity getGravity() const { return _gravity; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return _itemsMargin; }
    // Space before the first item, after the last, and beside the items.
    void setPadding(float left, float top, float right, float bottom);
    float getLeftPadding() const { return _leftPadding; }
    float getTopPadding() const { return _topPadding; }
    float getRightPadding() const { return _rightPadding; }
    float getBottomPadding() const { return _bottomPadding; }
    // Seconds that snapping and scrollToItem without a time take (1 by default).
    void setScrollDuration(float time) { _scrollTime = time; }
    float getScrollDuration() const { return _scrollTime; }

    // Snapping starts at once when the list is idle.
    void setMagneticType(MagneticType type);
    MagneticType getMagneticType() const { return _magneticType; }
    // With a type other than NONE and BOTH_END, whether the first and last
    // items may be scrolled to the anchor.
    void setMagneticAllowedOutOfBoundary(bool allowed);
    bool getMagneticAllowedOutOfBoundary() const { return _magneticAllowedOutOfBoundary; }

    // The item whose anchored point lies nearest the position in the inner
    // container (a bisection over the ordered items); null without items.
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    // The same for a point given as a fraction of the view.
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                  const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;

    // Puts the item's anchor at that fraction of the view by an eased scroll.
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                      float timeInSec);

    ssize_t getCurSelectedIndex() const { return _curSelectedIndex; }

    // Every jump lays the list out first.
    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;

    void setDirection(Direction direction) override;
    Vec2 getHowMuchOutOfBoundary(const Vec2& addition = Vec2::ZERO) override;

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void removeChild(Node* child, bool cleanup = true) override;

    void requestDoLayout() override;
    void doLayout() override;
    void interceptTouchEvent(TouchEventType event, Widget* sender, Touch* touch) override;
    bool init() override;
    std::string getDescription() const override;

protected:
    ListView();

    virtual void onItemListChanged();
    virtual void remedyLayoutParameter(Widget* item);

    void handleReleaseLogic(Touch* touch) override;
    void startAttenuatingAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    void updateInnerContainerSize();
    void startMagneticScroll();
    void selectedItemEvent(TouchEventType event);
    Vec2 calculateItemDestination(const Vec2& positionRatioInView, Widget* item, const Vec2& itemAnchorPoint) const;

    Widget* _model = nullptr;
    Vector<Widget*> _items;
    Gravity _gravity = Gravity::CENTER_VERTICAL;
    MagneticType _magneticType = MagneticType::NONE;
    bool _magneticAllowedOutOfBoundary = true;
    float _itemsMargin = 0.0f;
    float _leftPadding = 0.0f;
    float _topPadding = 0.0f;
    float _rightPadding = 0.0f;
    float _bottomPadding = 0.0f;
    float _scrollTime = 1.0f;
    ssize_t _curSelectedIndex = -1;
    bool _innerContainerDoLayoutDirty = true;
};

} // namespace ui
} // namespace engine
