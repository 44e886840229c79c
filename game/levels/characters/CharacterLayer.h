#pragma once

// The node that holds a character's skeleton (and the bat's number label):
// what callers place, scale, fade and flip.
// Depends on: the scene graph (engine/scene) and the published engine
// services (pause state, touch conversion).

#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/Node.h"

namespace engine {
class Touch;
}

class CharacterLayer : public engine::Node {
public:
    static CharacterLayer* create();

    // Who is told of touches on the character; not retained, and forgotten
    // when the layer leaves the scene.
    virtual engine::Ref* getTouchTarget() const { return _touchTarget; }
    virtual void setTouchTarget(engine::Ref* target) { _touchTarget = target; }
    virtual engine::SEL_CallFuncO getTouchSelector() const { return _touchSelector; }
    virtual void setTouchSelector(engine::SEL_CallFuncO selector) { _touchSelector = selector; }
    virtual void setTouchTargetAndSelector(engine::Ref* target, engine::SEL_CallFuncO selector);
    // Opacity = integer part of fraction x 255, on the layer and each child.
    virtual void setOpacityFraction(float fraction);
    // False while the director is paused; else whether the touch lies within
    // one box size of the bounding box's origin, where the skeleton's origin
    // is: the box doubled around it.
    virtual bool isTouchInside(engine::Touch* touch);
    virtual void setFlippedX(bool flipped);

    // Every child takes the same opacity.
    void setOpacity(uint8_t opacity) override;
    void onExit() override;

protected:
    CharacterLayer() = default;

private:
    engine::Ref* _touchTarget = nullptr;
    engine::SEL_CallFuncO _touchSelector = nullptr;
};
