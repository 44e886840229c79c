#pragma once

#include "engine/scene/ProtectedNode.h"
#include "engine/ui/ScrollView.h"

#include <cstdint>

namespace engine {

class Sprite;

namespace ui {

// The thin rounded indicator along a scroll view's right edge (vertical) or
// bottom edge (horizontal): its length shows how much of the content is
// visible, its place where the visible part lies; it shrinks while the
// content is dragged past an edge and fades out after scrolling stops.
// Drawn from two built-in pictures. Main thread only.
class ScrollViewBar : public ProtectedNode {
public:
    // A new autoreleased bar for the view (not retained), or null.
    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);

    // Vertical bar: (distance from the right edge, margin at the ends);
    // horizontal bar: (margin at the ends, distance from the bottom edge).
    void setPositionFromCorner(const Vec2& positionFromCorner);
    Vec2 getPositionFromCorner() const;
    // The capsule's thickness (12 by default).
    void setWidth(float width);
    float getWidth() const;
    // On makes the bar transparent until the next scroll step.
    void setAutoHideEnabled(bool autoHideEnabled);
    bool isAutoHideEnabled() const { return _autoHideEnabled; }
    void setAutoHideTime(float autoHideTime) { _autoHideTime = autoHideTime; }
    float getAutoHideTime() const { return _autoHideTime; }

    // The opacity the bar shows while visible; what is drawn follows the fade.
    void setOpacity(uint8_t opacity) override { _opacity = opacity; }
    uint8_t getOpacity() const override { return _opacity; }

    void onEnter() override;
    void update(float deltaTime) override;

    // A touch-scroll began or ended on the view.
    void onTouchBegan();
    void onTouchEnded();
    // The view moved; outOfBoundary is its getHowMuchOutOfBoundary().
    virtual void onScrolled(const Vec2& outOfBoundary);

protected:
    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);
    bool init() override;

private:
    float calculateLength(float innerContainerMeasure, float scrollViewMeasure, float outOfBoundaryValue) const;
    Vec2 calculatePosition(float innerContainerMeasure, float scrollViewMeasure, float innerContainerPosition,
                           float outOfBoundaryValue, float length) const;
    void updateLength(float length);

    ScrollView* _parent;
    ScrollView::Direction _direction;
    Sprite* _upperHalfCircle = nullptr;
    Sprite* _lowerHalfCircle = nullptr;
    Sprite* _body = nullptr;
    uint8_t _opacity = 102;
    float _marginFromBoundary = 20.0f;
    float _marginForLength = 20.0f;
    bool _touching = false;
    bool _autoHideEnabled = true;
    float _autoHideTime = 0.2f;
    float _autoHideRemainingTime = 0.0f;
};

} // namespace ui
} // namespace engine
