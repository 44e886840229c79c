/*
 * Draws a scroll view's position indicator as a capsule of three sprites: a stretched body between
 * two copies of one half-circle picture. An onScrolled call reads the sizes of the parent and its
 * inner container, turns them into a length and a position and, with auto-hide on, relights the
 * bar; update then lowers the drawn opacity frame by frame. The stored _opacity is the full
 * strength, while ProtectedNode::setOpacity sets what is drawn. The parent is held by a plain
 * pointer, and its inner container must exist before init runs.
 */
#include "engine/ui/ScrollViewBar.h"

#include "engine/scene/SceneUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/BuiltInPictures.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace engine {
namespace ui {

namespace {

const Color3B kBarColor(52, 65, 87);
// Points of content the bar loses per point of overscroll.
constexpr float kOverscrollShrink = 20.0f;

} // namespace

ScrollViewBar::ScrollViewBar(ScrollView* parent, ScrollView::Direction direction)
    : _parent(parent), _direction(direction) {
    // The tint and the fade are set on the bar itself and reach the three sprites by cascading.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
}

ScrollViewBar* ScrollViewBar::create(ScrollView* parent, ScrollView::Direction direction) {
    auto* bar = new (std::nothrow) ScrollViewBar(parent, direction);
    if (bar && bar->init()) {
        bar->autorelease();
        return bar;
    }
    delete bar;
    return nullptr;
}

bool ScrollViewBar::init() {
    if (!ProtectedNode::init()) {
        return false;
    }
    // The pictures are decoded once and shared by every bar through the
    // texture cache; without them (no GL) there is no bar.
    _upperHalfCircle = utils::createSpriteFromBase64Cached(kHalfCirclePngBase64, "/__halfCircleImage");
    _body = utils::createSpriteFromBase64Cached(kBarBodyPngBase64, "/__bodyImage");
    if (!_upperHalfCircle || !_body) {
        return false;
    }
    // The second cap reuses the first one's texture and rectangle; turned over by a negative y
    // scale, it hangs down from the bar's origin.
    _lowerHalfCircle = Sprite::createWithTextureAndRect(_upperHalfCircle->getTexture(),
                                                        _upperHalfCircle->getTextureRect(),
                                                        _upperHalfCircle->isTextureRectRotated());
    if (!_lowerHalfCircle) {
        return false;
    }
    _upperHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_upperHalfCircle);
    _lowerHalfCircle->setScaleY(-1.0f);
    _lowerHalfCircle->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_lowerHalfCircle);
    _body->setAnchorPoint(Vec2(0.5f, 0.0f));
    addProtectedChild(_body);

    setColor(kBarColor);
    // Takes length and place from the parent's current sizes. As auto-hide starts out on, this
    // also lights the bar and starts the fade timer, so both are undone right after.
    onScrolled(Vec2::ZERO);
    // A new bar is invisible until the view scrolls.
    ProtectedNode::setOpacity(0);
    _autoHideRemainingTime = 0.0f;
    // The parts are laid out along the local y axis, so a horizontal bar is the same capsule
    // turned a quarter.
    if (_direction == ScrollView::Direction::HORIZONTAL) {
        setRotation(90.0f);
    }
    return true;
}

void ScrollViewBar::setPositionFromCorner(const Vec2& positionFromCorner) {
    if (_direction == ScrollView::Direction::VERTICAL) {
        _marginForLength = positionFromCorner.y;
        _marginFromBoundary = positionFromCorner.x;
    } else {
        _marginForLength = positionFromCorner.x;
        _marginFromBoundary = positionFromCorner.y;
    }
}

Vec2 ScrollViewBar::getPositionFromCorner() const {
    if (_direction == ScrollView::Direction::VERTICAL) {
        return Vec2(_marginFromBoundary, _marginForLength);
    }
    return Vec2(_marginForLength, _marginFromBoundary);
}

// Scales from the picture's own width, so repeated calls do not compound. The body's y scale is
// left alone because updateLength sets it.
void ScrollViewBar::setWidth(float width) {
    const float scale = width / _body->getContentSize().width;
    _body->setScaleX(scale);
    _upperHalfCircle->setScale(scale);
    _lowerHalfCircle->setScale(-scale);
}

float ScrollViewBar::getWidth() const {
    return _body->getBoundingBox().size.width;
}

void ScrollViewBar::setAutoHideEnabled(bool autoHideEnabled) {
    _autoHideEnabled = autoHideEnabled;
    const bool shown = !_autoHideEnabled && !_touching && _autoHideRemainingTime <= 0.0f;
    ProtectedNode::setOpacity(shown ? _opacity : 0);
}

void ScrollViewBar::onEnter() {
    ProtectedNode::onEnter();
    scheduleUpdate();
}

void ScrollViewBar::update(float deltaTime) {
    if (!_autoHideEnabled || _autoHideRemainingTime <= 0.0f || _touching) {
        return;
    }
    _autoHideRemainingTime -= deltaTime;
    // False when setAutoHideTime was lowered during a fade: the bar then keeps its opacity until
    // the remaining time has dropped to the new value, so the ratio below cannot exceed 1.
    if (_autoHideRemainingTime <= _autoHideTime) {
        _autoHideRemainingTime = std::max(0.0f, _autoHideRemainingTime);
        ProtectedNode::setOpacity(static_cast<uint8_t>(_opacity * (_autoHideRemainingTime / _autoHideTime)));
    }
}

void ScrollViewBar::onTouchBegan() {
    if (_autoHideEnabled) {
        _touching = true;
    }
}

void ScrollViewBar::onTouchEnded() {
    if (!_autoHideEnabled) {
        return;
    }
    _touching = false;
    // A touch that ends while the bar is hidden does not light it.
    if (_autoHideRemainingTime > 0.0f) {
        // The fade starts again from full strength.
        _autoHideRemainingTime = _autoHideTime;
    }
}

void ScrollViewBar::onScrolled(const Vec2& outOfBoundary) {
    if (_autoHideEnabled) {
        _autoHideRemainingTime = _autoHideTime;
        ProtectedNode::setOpacity(_opacity);
    }
    Layout* inner = _parent->getInnerContainer();
    float innerMeasure = 0.0f;
    float viewMeasure = 0.0f;
    float outValue = 0.0f;
    float innerPosition = 0.0f;
    if (_direction == ScrollView::Direction::VERTICAL) {
        innerMeasure = inner->getContentSize().height;
        viewMeasure = _parent->getContentSize().height;
        outValue = outOfBoundary.y;
        innerPosition = -inner->getPositionY();
    } else {
        innerMeasure = inner->getContentSize().width;
        viewMeasure = _parent->getContentSize().width;
        outValue = outOfBoundary.x;
        innerPosition = -inner->getPositionX();
    }
    const float length = calculateLength(innerMeasure, viewMeasure, outValue);
    const Vec2 position = calculatePosition(innerMeasure, viewMeasure, innerPosition, outValue, length);
    updateLength(length);
    setPosition(position);
}

// The track is the view's length less both end margins, scaled by the visible share. A view of 200
// over content of 400 with margins of 20 gives 160 * 0.5 = 80; an overscroll of 10 counts as 200
// more content and gives 160 / 3, about 53.
float ScrollViewBar::calculateLength(float innerContainerMeasure, float scrollViewMeasure,
                                     float outOfBoundaryValue) const {
    float denominator = innerContainerMeasure;
    if (outOfBoundaryValue != 0.0f) {
        denominator += std::fabs(outOfBoundaryValue) * kOverscrollShrink;
    }
    const float lengthRatio = scrollViewMeasure / denominator;
    return std::fabs(scrollViewMeasure - 2.0f * _marginForLength) * lengthRatio;
}

// Maps the scrolled distance onto the track left free by the bar. With view 200, content 400,
// margin 20, length 80 and a distance of 50, the ratio is 0.25 and the position 20 + 0.25 * 80 =
// 40. Content that just fits has a zero denominator and keeps the ratio 0.
Vec2 ScrollViewBar::calculatePosition(float innerContainerMeasure, float scrollViewMeasure,
                                      float innerContainerPosition, float outOfBoundaryValue, float length) const {
    float denominator = innerContainerMeasure - scrollViewMeasure;
    if (outOfBoundaryValue != 0.0f) {
        denominator += std::fabs(outOfBoundaryValue);
    }
    float positionRatio = 0.0f;
    if (denominator != 0.0f) {
        positionRatio = std::min(1.0f, std::max(0.0f, innerContainerPosition / denominator));
    }
    const float position =
        _marginForLength + positionRatio * (scrollViewMeasure - length - 2.0f * _marginForLength);
    if (_direction == ScrollView::Direction::VERTICAL) {
        return Vec2(_parent->getContentSize().width - _marginFromBoundary, position);
    }
    return Vec2(position, _marginFromBoundary);
}

// The body is anchored at its lower end, so stretching grows it away from the origin and only the
// upper cap has to move.
void ScrollViewBar::updateLength(float length) {
    const float ratio = length / _body->getTextureRect().size.height;
    _body->setScaleY(ratio);
    _upperHalfCircle->setPositionY(_body->getPositionY() + length);
}

} // namespace ui
} // namespace engine
