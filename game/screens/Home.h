#pragma once

#include "game/app/ZorvantaLayerBase.h"

namespace engine {
class Scene;
}

// The home screen: the product's name over the start button.
class Home : public ZorvantaLayerBase {
public:
    // A new scene holding the home layer, named "Home".
    static engine::Scene* createScene();
    static Home* create();

    bool init() override;

    // Where the parts stand, as fractions of the visible size.
    static constexpr float kTitleHeight = 0.68f;
    static constexpr float kStartButtonHeight = 0.32f;
    // The start button's frame in the sprite-frame cache (a launch sheet).
    static const char* const kStartButtonFrame;
};
