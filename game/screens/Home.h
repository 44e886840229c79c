#pragma once

#include "game/app/ZorvantaLayerBase.h"

namespace engine {
class Scene;
}
class Quill;

// The home screen: the product's name over the start button, and Quill
// thinking beside them.
class Home : public ZorvantaLayerBase {
public:
    ~Home() override;

    // A new scene holding the home layer, named "Home".
    static engine::Scene* createScene();
    static Home* create();

    bool init() override;

    // The main character (retained); null when its skeleton cannot be read.
    virtual Quill* getCharacter() const { return _character; }
    virtual void setCharacter(Quill* character);

    // Where the parts stand, as fractions of the visible size.
    static constexpr float kTitleHeight = 0.68f;
    static constexpr float kStartButtonHeight = 0.32f;
    // The start button's frame in the sprite-frame cache (a launch sheet).
    static const char* const kStartButtonFrame;
    // Where Quill's feet stand, as fractions of the visible size.
    static constexpr float kCharacterX = 0.25f;
    static constexpr float kCharacterGround = 0.15f;

private:
    void addCharacter();

    Quill* _character = nullptr;
};
