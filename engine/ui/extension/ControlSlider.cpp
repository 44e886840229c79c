/*
 * Turns a drag along a track into a value and draws that value with the thumb and the progress
 * sprite. A touch is converted to a track position, then to a value inside the allowed range, and
 * ends in setValue, as do the range setters. setValue limits the value, has needsLayout move both
 * thumbs and cut the progress picture, and then notifies the listeners. The sprites are held by a
 * reference of the slider's own besides being its children, and they must be stored before a touch
 * is handled.
 */
#include "engine/ui/extension/ControlSlider.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Touch.h"

#include <algorithm>
#include <new>

namespace engine {
namespace extension {

namespace {

// As a sprite colour this multiplies the picture, leaving about 65% (166 / 255) of each channel.
const Color3B kSelectedThumbColor(166, 166, 166);

// Replaces a retained sprite field.
void store(Sprite*& field, Sprite* sprite) {
    if (field == sprite) {
        return;
    }
    // The new sprite is retained before the old one is released, and passing null just lets go of
    // the old one, which is how the destructor uses it.
    if (sprite) {
        sprite->retain();
    }
    if (field) {
        field->release();
    }
    field = sprite;
}

bool hasTexture(const Sprite* sprite) {
    return sprite && sprite->getTexture();
}

} // namespace

ControlSlider* ControlSlider::create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    if (!hasTexture(backgroundSprite) || !hasTexture(progressSprite) || !hasTexture(thumbSprite)) {
        log("ControlSlider: a slider needs a background, a progress and a thumb sprite with textures");
        return nullptr;
    }
    auto* slider = new (std::nothrow) ControlSlider();
    if (!slider) {
        return nullptr;
    }
    slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite);
    slider->autorelease();
    return slider;
}

ControlSlider::~ControlSlider() {
    store(_thumbSprite, nullptr);
    store(_selectedThumbSprite, nullptr);
    store(_progressSprite, nullptr);
    store(_backgroundSprite, nullptr);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite) {
    if (!thumbSprite) {
        return false;
    }
    // The pressed thumb shares the normal thumb's texture and rectangle, including a rotated
    // frame, so only the tint differs.
    Sprite* selectedThumbSprite = Sprite::createWithTextureAndRect(
        thumbSprite->getTexture(), thumbSprite->getTextureRect(), thumbSprite->isTextureRectRotated());
    if (!selectedThumbSprite) {
        return false;
    }
    selectedThumbSprite->setColor(kSelectedThumbColor);
    return initWithSprites(backgroundSprite, progressSprite, thumbSprite, selectedThumbSprite);
}

bool ControlSlider::initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                    Sprite* selectedThumbSprite) {
    if (!Control::init() || !backgroundSprite || !progressSprite || !thumbSprite || !selectedThumbSprite) {
        return false;
    }
    // From here on the slider's position refers to its anchor point.
    setIgnoreAnchorPointForPosition(false);
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);
    setSelectedThumbSprite(selectedThumbSprite);

    // Large enough for the track and the thumb.
    const Rect background = _backgroundSprite->getBoundingBox();
    const Rect thumb = _thumbSprite->getBoundingBox();
    // The size is that of the union of both boxes: a 200x20 track and a 40x40 thumb centred on the
    // same point give 200x40.
    const float width = std::max(background.getMaxX(), thumb.getMaxX()) - std::min(background.getMinX(), thumb.getMinX());
    const float height =
        std::max(background.getMaxY(), thumb.getMaxY()) - std::min(background.getMinY(), thumb.getMinY());
    setContentSize(Size(width, height));

    _backgroundSprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    _backgroundSprite->setPosition(Vec2(width / 2.0f, height / 2.0f));
    // With equal z order later children draw on top, so the order is track, progress, then the two
    // thumbs.
    addChild(_backgroundSprite);
    _progressSprite->setAnchorPoint(Vec2(0.0f, 0.5f));
    _progressSprite->setPosition(Vec2(0.0f, height / 2.0f));
    addChild(_progressSprite);
    _thumbSprite->setPosition(Vec2(0.0f, height / 2.0f));
    addChild(_thumbSprite);
    _selectedThumbSprite->setPosition(Vec2(0.0f, height / 2.0f));
    _selectedThumbSprite->setVisible(false);
    addChild(_selectedThumbSprite);

    // The range must have a length before setValue runs, since needsLayout divides by it and both
    // ends start at 0.
    _minimumValue = 0.0f;
    _maximumValue = 1.0f;
    setValue(_minimumValue);
    return true;
}

void ControlSlider::setThumbSprite(Sprite* sprite) {
    store(_thumbSprite, sprite);
}

void ControlSlider::setSelectedThumbSprite(Sprite* sprite) {
    store(_selectedThumbSprite, sprite);
}

void ControlSlider::setProgressSprite(Sprite* sprite) {
    store(_progressSprite, sprite);
}

void ControlSlider::setBackgroundSprite(Sprite* sprite) {
    store(_backgroundSprite, sprite);
}

void ControlSlider::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    // Control::init calls this before the sprites are stored, so the thumb may still be null.
    if (_thumbSprite) {
        _thumbSprite->setOpacity(enabled ? 255 : 128);
    }
}

void ControlSlider::setValue(float value) {
    value = std::max(value, _minimumValue);
    value = std::min(value, _maximumValue);
    _value = value;
    // The sprites move before the event goes out, so a listener finds them already at the new
    // value. The allowed range is not consulted here; it limits touches alone.
    needsLayout();
    sendActionsForControlEvents(ControlEvent::VALUE_CHANGED);
}

void ControlSlider::setMinimumValue(float minimumValue) {
    _minimumValue = minimumValue;
    _minimumAllowedValue = minimumValue;
    // With a range of 0 to 1 and a value of 0, a new minimum of 5 moves the maximum to 6, and
    // setValue then lifts the value to 5.
    if (_minimumValue >= _maximumValue) {
        _maximumValue = _minimumValue + 1.0f;
    }
    setValue(_value);
}

void ControlSlider::setMaximumValue(float maximumValue) {
    _maximumValue = maximumValue;
    _maximumAllowedValue = maximumValue;
    // Mirrors setMinimumValue: with a range of 0 to 1, a new maximum of -2 moves the minimum to
    // -3.
    if (_maximumValue <= _minimumValue) {
        _minimumValue = _maximumValue - 1.0f;
    }
    setValue(_value);
}

void ControlSlider::needsLayout() {
    // The flag setters in Control::init reach this point before there are any sprites to place.
    if (!_thumbSprite || !_selectedThumbSprite || !_backgroundSprite || !_progressSprite) {
        return;
    }
    // A value of 25 in 0 to 100 on a track 200 wide gives 0.25, which puts the thumbs at x = 50
    // and cuts the progress picture to its first 50 units.
    const float percent = (_value - _minimumValue) / (_maximumValue - _minimumValue);
    Vec2 position = _thumbSprite->getPosition();
    position.x = percent * _backgroundSprite->getContentSize().width;
    _thumbSprite->setPosition(position);
    _selectedThumbSprite->setPosition(position);

    // The progress picture is cut at the thumb.
    Rect textureRect = _progressSprite->getTextureRect();
    textureRect = Rect(textureRect.origin.x, textureRect.origin.y, position.x, textureRect.size.height);
    _progressSprite->setTextureRect(textureRect, _progressSprite->isTextureRectRotated(), textureRect.size);
}

bool ControlSlider::isTouchInside(Touch* touch) {
    const Vec2 touchLocation = getParent() ? getParent()->convertToNodeSpace(touch->getLocation())
                                           : touch->getLocation();
    Rect rect = getBoundingBox();
    const float thumbWidth = _thumbSprite ? _thumbSprite->getContentSize().width : 0.0f;
    // At either end of the range half the thumb sticks out past the track, so the box grows by
    // half a thumb on each side: 100 to 300 with a thumb 40 wide becomes 80 to 320.
    rect.size.width += thumbWidth;
    rect.origin.x -= thumbWidth / 2.0f;
    return touchLocation.x >= rect.getMinX() && touchLocation.x <= rect.getMaxX() &&
           touchLocation.y >= rect.getMinY() && touchLocation.y <= rect.getMaxY();
}

Vec2 ControlSlider::locationFromTouch(Touch* touch) {
    Vec2 touchLocation = getTouchLocation(touch);
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    // The widened touch area and drags that leave the slider give positions off the track; on a
    // track 200 wide, -20 becomes 0 and 215 becomes 200.
    if (touchLocation.x < 0.0f) {
        touchLocation.x = 0.0f;
    } else if (touchLocation.x > width) {
        touchLocation.x = width;
    }
    return touchLocation;
}

float ControlSlider::valueForLocation(const Vec2& location) const {
    const float width = _backgroundSprite ? _backgroundSprite->getContentSize().width : 0.0f;
    const float fraction = width > 0.0f ? location.x / width : 0.0f;
    // On a track 200 wide with a range of 0 to 10, x = 50 gives 2.5; an allowed range of 3 to 8
    // raises that to 3. A track without width gives the minimum before this limit.
    return std::max(std::min(_minimumValue + fraction * (_maximumValue - _minimumValue), _maximumAllowedValue),
                    _minimumAllowedValue);
}

void ControlSlider::sliderBegan(const Vec2& location) {
    // The selected flag marks a drag in progress, and sliderEnded checks it. needsLayout moves
    // both thumbs together, so swapping them causes no jump.
    setSelected(true);
    _thumbSprite->setVisible(false);
    _selectedThumbSprite->setVisible(true);
    setValue(valueForLocation(location));
}

void ControlSlider::sliderMoved(const Vec2& location) {
    setValue(valueForLocation(location));
}

void ControlSlider::sliderEnded(const Vec2& location) {
    (void)location;
    if (isSelected()) {
        // The final value is read back from the normal thumb, which followed the drag while
        // hidden, so the release point does not matter. This sends one more VALUE_CHANGED.
        setValue(valueForLocation(_thumbSprite->getPosition()));
    }
    _thumbSprite->setVisible(true);
    _selectedThumbSprite->setVisible(false);
    setSelected(false);
}

bool ControlSlider::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // Returning false leaves the touch to others; returning true claims it, and the listener then
    // swallows it.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !_thumbSprite) {
        return false;
    }
    sliderBegan(locationFromTouch(touch));
    return true;
}

void ControlSlider::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    sliderMoved(locationFromTouch(touch));
}

void ControlSlider::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    sliderEnded(Vec2::ZERO);
    (void)touch;
}

} // namespace extension
} // namespace engine
