#pragma once

#include "engine/ui/extension/Control.h"

namespace engine {

class Sprite;

namespace extension {

// A slider of four sprites (background track, progress cut at the thumb,
// thumb, and a grey thumb shown while dragging) over a floating-point range.
// Touches give values inside the allowed range, which only the range
// setters set: until then every touch gives 0. Sends VALUE_CHANGED on every
// setValue. Main thread only.
class ControlSlider : public Control {
public:
    // Null, with a log line, when a sprite or its texture is missing.
    static ControlSlider* create(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);

    ~ControlSlider() override;

    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite);
    virtual bool initWithSprites(Sprite* backgroundSprite, Sprite* progressSprite, Sprite* thumbSprite,
                                 Sprite* selectedThumbSprite);

    // Each range setter also sets that end of the allowed range and keeps
    // the maximum above the minimum.
    virtual void setMaximumValue(float maximumValue);
    // Limited to the range; sends VALUE_CHANGED even when unchanged.
    virtual void setValue(float value);
    virtual void setMinimumValue(float minimumValue);
    virtual float getValue() const { return _value; }
    virtual float getMinimumValue() const { return _minimumValue; }
    virtual float getMaximumValue() const { return _maximumValue; }
    virtual float getMinimumAllowedValue() const { return _minimumAllowedValue; }
    virtual void setMinimumAllowedValue(float value) { _minimumAllowedValue = value; }
    virtual float getMaximumAllowedValue() const { return _maximumAllowedValue; }
    virtual void setMaximumAllowedValue(float value) { _maximumAllowedValue = value; }

    // The sprite setters retain and store; they do not add the sprite as a child.
    virtual Sprite* getThumbSprite() const { return _thumbSprite; }
    virtual void setThumbSprite(Sprite* sprite);
    virtual Sprite* getSelectedThumbSprite() const { return _selectedThumbSprite; }
    virtual void setSelectedThumbSprite(Sprite* sprite);
    virtual Sprite* getProgressSprite() const { return _progressSprite; }
    virtual void setProgressSprite(Sprite* sprite);
    virtual Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(Sprite* sprite);

    // Disabled dims the thumb and lets touches through.
    void setEnabled(bool enabled) override;
    void needsLayout() override;
    // The bounding box widened by the thumb's width.
    bool isTouchInside(Touch* touch) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;

protected:
    ControlSlider() = default;

    Vec2 locationFromTouch(Touch* touch);
    float valueForLocation(const Vec2& location) const;
    void sliderBegan(const Vec2& location);
    void sliderMoved(const Vec2& location);
    void sliderEnded(const Vec2& location);

    float _value = 0.0f;
    float _minimumValue = 0.0f;
    float _maximumValue = 0.0f;
    float _minimumAllowedValue = 0.0f;
    float _maximumAllowedValue = 0.0f;
    Sprite* _thumbSprite = nullptr;
    Sprite* _selectedThumbSprite = nullptr;
    Sprite* _progressSprite = nullptr;
    Sprite* _backgroundSprite = nullptr;
};

} // namespace extension
} // namespace engine
