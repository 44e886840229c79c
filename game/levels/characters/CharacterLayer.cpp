/*
 * A scene node that hands its opacity down to its children, tests touches around its origin and
 * mirrors itself through the sign of its horizontal scale.
 */
#include "game/levels/characters/CharacterLayer.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/scene/Touch.h"

#include <cmath>

CharacterLayer* CharacterLayer::create() {
    return engine::autoreleasedIfInitialised(new CharacterLayer(), [](CharacterLayer* l) { return l->init(); });
}

void CharacterLayer::setTouchTargetAndSelector(engine::Ref* target, engine::SEL_CallFuncO selector) {
    setTouchTarget(target);
    setTouchSelector(selector);
}

void CharacterLayer::setOpacityFraction(float fraction) {
    // 0.5 gives 127. The fraction must stay within 0 to 1, since a larger one wraps around: 1.1
    // becomes 280 and ends as 24.
    setOpacity(static_cast<uint8_t>(static_cast<int>(fraction * 255)));
}

void CharacterLayer::setOpacity(uint8_t opacity) {
    engine::Node::setOpacity(opacity);
    for (engine::Node* child : getChildren()) child->setOpacity(opacity);
}

bool CharacterLayer::isTouchInside(engine::Touch* touch) {
    const engine::EngineServices& engineServices = engine::services();
    if (!touch || engineServices.isPaused()) return false;
    const engine::Vec2 point = engineServices.convertToGL(touch->getLocationInView());
    const engine::Rect box = getBoundingBox();
    // A 40 by 60 box at (100, 50) accepts x from 60 to 140 and y from -10 to 110.
    const engine::Rect grown(box.origin.x - box.size.width, box.origin.y - box.size.height, 2 * box.size.width,
                             2 * box.size.height);
    return grown.containsPoint(point);
}

void CharacterLayer::setFlippedX(bool flipped) {
    // Starting from the magnitude makes repeated calls with the same value harmless.
    const float magnitude = std::fabs(getScaleX());
    setScaleX(flipped ? -magnitude : magnitude);
}

void CharacterLayer::onExit() {
    engine::Node::onExit();
    _touchTarget = nullptr;
}
