#pragma once

// Depends on: the movable objects (water is one of type 2) and the level's
// board (tile size); the physics world is only named here and used in the
// .cpp.
//
// The water ball the water factory hangs at the nozzle: it grows with the
// water it carries when made, shows its amount upright however the ball
// turns, and is no one's to drag or cut. Its body is a sensor that meets
// nothing; the fires find it themselves.

#include "game/levels/objects/UserInputObject.h"

#include <string>
#include <vector>

class Water : public UserInputObject {
public:
    static Water* create(GameBoard* board, int value, bool showValueLabel, bool frozen);
    // The side of the square ball for its value.
    float getDisplaySize(GameBoard* board);
    static float displaySizeFor(GameBoard* board, int value);
    // Writes the value on the ball, making the label the first time.
    void updateValueLabel();

    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void activatePhysics() override;
    // Water never joins water: the drop path would spend a step and glue on
    // a join that does nothing.
    bool canConsume(LevelObject*) override { return false; }
    void onConsume(LevelObject*) override {}
    // The slicing ray goes through water.
    float onRayCast(const engine::Vec2&, const engine::Vec2&, const engine::Vec2&, const engine::Vec2&,
                    const std::vector<engine::Vec2>&, float) override {
        return -1.0f;
    }
    float getDefaultRotation() override { return 0.0f; }
    std::string getClassName() override { return "Water"; }
    // The number changes; the ball keeps the size it was made with.
    void setValue(int value) override;
    void applyGravityScale() override;

    static constexpr int kValueLabelTag = 364;

protected:
    Water(GameBoard* board, int value, bool showValueLabel, bool frozen)
        : UserInputObject(board, value, showValueLabel, frozen) {
        _type = kTypeWater;
    }
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
};
