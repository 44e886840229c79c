#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"

// One opaque colour as a reference-counted object, for places that pass
// colours where the engine expects an object.
class ZorvantaColor : public engine::Ref {
public:
    // Autoreleased; null when it cannot be made.
    static ZorvantaColor* create();
    static ZorvantaColor* createWhite();
    static ZorvantaColor* createBlack();
    static ZorvantaColor* createRed();

    virtual bool init();

    // The colour with alpha 255.
    engine::Color4B toColor4B() const { return engine::Color4B(colour, 255); }

    engine::Color3B colour;

protected:
    ZorvantaColor() = default;
    template <class T> friend T* createAutoreleased();

private:
    static ZorvantaColor* createWith(const engine::Color3B& value);
};
