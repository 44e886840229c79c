#pragma once

// Depends on: the level object base, the player (whom it rides with), the
// physics queries (the next fire ahead) and the power-ups (a throw costs a
// balloon); the physics world is only named here and used in the .cpp.
//
// The nozzle the player carries in fire-and-water levels. Pumped water hangs
// welded at its mouth; every frame it turns so that water thrown from the
// mouth at 450 points per second lands on the next free gap ahead, and the
// launch button throws what hangs there.

#include "engine/math/Vec2.h"
#include "game/levels/objects/LevelObject.h"

#include <string>

class Player;
class UserInputObject;

class FactoryNozzle : public LevelObject {
public:
    static FactoryNozzle* create(GameBoard* board);
    std::string getClassName() override { return "FactoryNozzle"; }

    // Rides with the player and turns toward the next gap.
    virtual void aimAtNextConnector(engine::Ref* sender = nullptr);
    // Where the player holds the nozzle: up and behind his middle, turned
    // with him.
    static engine::Vec2 gripOf(Player* player);
    // Degrees for a grip point g: the flatter of the two arcs that reach
    // the next free gap ahead, 90 without one or out of reach.
    float computeLaunchAngle(const engine::Vec2& grip);
    // The same for a gap at `target` (level points).
    float computeLaunchAngle(const engine::Vec2& grip, const engine::Vec2& target);
    // Where the mouth lies for a grip point and an angle (level points).
    engine::Vec2 mouthFor(const engine::Vec2& grip, float angle);
    void addLaunchButton();
    void onLaunchButtonClicked();
    void throwAttachedObject(engine::Ref* sender = nullptr);
    // The water welded at the mouth, or null.
    UserInputObject* getAttachedObject();
    // The amount of the water the last throw carried (0 before any, or when
    // it threw nothing).
    int getLastThrownValue() const { return _lastThrownValue; }

    void onEnter() override;
    void onExit() override;
    void activatePhysics() override;

    static constexpr int kLaunchButtonTag = 360;
    static constexpr float kLaunchSpeed = 450.0f;
    // Kept word for word: the tips observe it.
    static constexpr const char* kTappedOnLaunchButton = "tapped_on_launch_button";

protected:
    explicit FactoryNozzle(GameBoard* board) : LevelObject(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    engine::Node* findLevel();

    int _lastThrownValue = 0;
};
