/*
 * Wraps an RGB value in an autoreleased object; the public factories differ only in the value they
 * hand to createWith.
 */
#include "game/base/ZorvantaColor.h"

#include "game/base/FrameInstance.h"

ZorvantaColor* ZorvantaColor::createWith(const engine::Color3B& value) {
    ZorvantaColor* colour = createAutoreleased<ZorvantaColor>();
    // The local pointer hides the member of the same name, which is therefore reached through it.
    if (colour != nullptr) {
        colour->colour = value;
    }
    return colour;
}

ZorvantaColor* ZorvantaColor::create() { return createWith(engine::Color3B()); }

ZorvantaColor* ZorvantaColor::createWhite() { return createWith(engine::Color3B::WHITE); }

ZorvantaColor* ZorvantaColor::createBlack() { return createWith(engine::Color3B::BLACK); }

ZorvantaColor* ZorvantaColor::createRed() { return createWith(engine::Color3B::RED); }

bool ZorvantaColor::init() { return true; }
