#pragma once

// Depends on: the engine's control slider (engine/ui) and the game's
// actions (game/shell). The character base builds one for its health bar.

#include "engine/foundation/Ref.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

namespace engine {
class Action;
class Node;
class Sprite;
class __String;
namespace extension {
class ControlSlider;
}
} // namespace engine

// A bar showing how much of a total has been collected.
class CandyCounter {
public:
    virtual ~CandyCounter() = default;
    virtual float getWidth() = 0;
    virtual CandyCounter* initWithCandies(int collected, int total, engine::__String* style, float x, float y) = 0;
    virtual void addToParent(engine::Node* node) = 0;
    virtual void removeFromParent() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setPosition(const engine::Vec2& point) = 0;
    virtual engine::Sprite* getBackgroundSprite() = 0;
    virtual engine::Vec2 getPosition() = 0;
    virtual void pulse(float duration) = 0;
    virtual void fadeTo(float opacity, float duration) = 0;
    virtual void update(int collected, int total, int tag, bool visible) = 0;
    virtual void updateAndTotalCandiesToCollectAndTagAndIsVisibleWithDuration(int collected, int total, int tag,
                                                                             bool visible, float duration) = 0;
    virtual void runAction(engine::Action* action) = 0;
};

class BaseCandyCounter : public engine::Ref, public CandyCounter {};

// The counter as a slider from 0 to 100 percent, 15 % of the window wide.
// Styles: "long" (the result pictures, from files), or "bar_..." (sprite
// frames "<style>_fg.png" over "bar_small_bg.png" when the style says
// "small", else "bar_bg.png"). An update moves the bar in ten equal steps
// over its duration; a step that would pass 100 is skipped.
class ProgressBarCandyCounter : public BaseCandyCounter {
public:
    static ProgressBarCandyCounter* create();
    ~ProgressBarCandyCounter() override;
    virtual bool init() { return true; }

    float getWidth() override;
    // Null for a style that names no pictures, or pictures that cannot be loaded.
    CandyCounter* initWithCandies(int collected, int total, engine::__String* style, float x, float y) override;
    void addToParent(engine::Node* node) override;
    void removeFromParent() override;
    void setVisible(bool visible) override;
    void setPosition(const engine::Vec2& point) override;
    engine::Sprite* getBackgroundSprite() override;
    engine::Vec2 getPosition() override;
    void pulse(float duration) override;
    void fadeTo(float opacity, float duration) override;
    void update(int collected, int total, int tag, bool visible) override;
    void updateAndTotalCandiesToCollectAndTagAndIsVisibleWithDuration(int collected, int total, int tag,
                                                                     bool visible, float duration) override;
    void runAction(engine::Action* action) override;

    engine::extension::ControlSlider* getSlider() const { return _slider; }
    void setSlider(engine::extension::ControlSlider* slider);
    engine::Ref* getAccessory() const { return _accessory; }
    void setAccessory(engine::Ref* accessory);
    void setScale(float scale);
    void setScaleY(float scale);
    void detach(bool cleanup);

protected:
    ProgressBarCandyCounter() = default;
    template <class T> friend T* createAutoreleased();

private:
    engine::Size _windowSize;
    engine::extension::ControlSlider* _slider = nullptr;
    engine::Ref* _accessory = nullptr;
};
