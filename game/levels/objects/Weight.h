#pragma once

// Depends on: the movable objects (a weight is one of type 1), the level's
// board (tile size, power-ups, step count); the physics world is only named
// here and used in the .cpp.
//
// The boxes and balloons of the balancing levels: a box's number is its
// mass, a balloon's negative number pulls it up. Two glue into one box with
// their sum; a swipe splits one into two halves of the same kind.

#include "engine/math/Geometry.h"
#include "game/levels/objects/UserInputObject.h"

#include <string>
#include <vector>

class b2Fixture;

namespace engine {
class Label;
class Sprite;
}

class Weight : public UserInputObject {
public:
    static Weight* create(GameBoard* board, int value, bool textEnabled, bool frozen);
    // The square a box fills on screen: one and a half tiles.
    static engine::Size getUnitSize(GameBoard* board);
    // The weight factory's icon: the one-box picture, twice `size` wide.
    static engine::Sprite* createFactoryIcon(const engine::Size& size);
    // The box picture of a value: box1-box10 by |value|, box10 up to 20,
    // the metal box above.
    static std::string pictureName(int value);

    std::string getClassName() override { return "Weight"; }
    // Kept word for word: the voice clip's key.
    const char* getFrozenVoiceLine() const override { return "FrozenWeightsCannotBeDetached"; }
    bool isWeight() override { return true; }
    bool isTextEnabled() const { return _showValueLabel; }

    void onExit() override;
    void activatePhysics() override;
    bool canConsume(LevelObject* object) override;
    void onConsume(LevelObject* object) override;
    float onRayCast(const engine::Vec2& point, const engine::Vec2& normal, const engine::Vec2& rayStart,
                    const engine::Vec2& rayEnd, const std::vector<engine::Vec2>& swipePoints,
                    float fraction) override;
    bool beginContact(LevelObject* other) override;
    // Grown generously: a finger covers a small box on a phone.
    engine::Rect getTouchRect(engine::Node* target) override;
    float getDefaultRotation() override { return 0.0f; }
    void applyGravityScale() override;
    // Also watches a weight the child let go until it comes to rest.
    void update(float dt) override;

    static constexpr int kValueLabelTag = 364;
    static constexpr const char* kLandingSound = "Assets/audio/sounds/userInputObject/metal_tin_impacts_soft_01.aac";

protected:
    Weight(GameBoard* board, int value, bool textEnabled, bool frozen)
        : UserInputObject(board, value, textEnabled, frozen) {
        _type = kTypeWeight;
    }
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
    // The number on the weight, `shown` as "%d" at `fontSize`, or smaller
    // where it would be wider than `plate` (a share of the picture's width).
    engine::Label* addValueLabel(int shown, float fontSize, float plate, int tag);
    // One of the halves a split makes.
    virtual Weight* createHalf(int value);
    // The body every weight has: dynamic, upright, one box.
    void createBody();
    // Let go where it is, it is watched until it comes to rest; one the
    // child has just taken off a beam is not (what is taken off stays off).
    void onLetGo(bool moved) override;

private:
    // Come to rest against the place it would hang from, the weight is
    // taken as if the child had let it go there.
    void hangWhereItRests();

    bool _settling = false;
    int _stillFrames = 0;
};

// A balloon: a weight of negative value that rises.
class FlyingWeight : public Weight {
public:
    static FlyingWeight* create(GameBoard* board, int value, bool textEnabled, bool frozen);
    std::string getClassName() override { return "FlyingWeight"; }
    // Kept word for word: the voice clip's key.
    const char* getFrozenVoiceLine() const override { return "FrozenBalloonsCannotBeDetached"; }

    void activatePhysics() override;
    // Held by a gap, it still meets everything but the loose pieces (below).
    void snapToConnector(Connector* connector) override;
    // Whether the contact is between a balloon a beam holds and a loose
    // piece. A loose balloon floating against the ceiling over the chain, or
    // a piece lying over it, would hold the hung balloon down, its string
    // slack, and its side of the beam would weigh more than its numbers say:
    // the sides would read equal and the beam stay tilted. Such a contact is
    // let through, and the beam's joint moves the loose piece aside.
    static bool isHeldAndLoose(b2Fixture* a, b2Fixture* b);
    float getGravityScale() override { return -1.0f; }
    std::string getFrozenImageName() override {
        return "Game-Assets/image/zorvanta/levelObjects/frozen_balloon.png";
    }
    // No icicles on balloons.
    std::string getIciclesImageName() override { return ""; }

protected:
    FlyingWeight(GameBoard* board, int value, bool textEnabled, bool frozen)
        : Weight(board, value, textEnabled, frozen) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
    Weight* createHalf(int value) override;
};
