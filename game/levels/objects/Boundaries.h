#pragma once

// Depends on: the level object base.

#include "engine/math/Vec2.h"
#include "game/levels/objects/LevelObject.h"

class b2Fixture;

// The level's edges: a wall at each side of the screen, moved with the view
// as the level scrolls, a floor along the bottom and a ceiling near the top.
// Free objects pass through the right wall but not the left one; the player
// is held by both.
class Boundaries : public LevelObject {
public:
    static Boundaries* create(GameBoard* board);
    std::string getClassName() override { return "Boundaries"; }
    void activatePhysics() override;

    void moveLeftWall(const engine::Vec2& levelPosition);
    void moveRightWall(const engine::Vec2& levelPosition);

    b2Body* getLeftWall() const { return _leftWall; }
    b2Body* getRightWall() const { return _rightWall; }
    b2Body* getFloor() const { return _floor; }
    b2Body* getCeiling() const { return _ceiling; }

    // Whether the contact is between the ceiling and an object a connector
    // holds. The ceiling stands at the window's top to keep loose objects in
    // view; on a phone the level's map is taller than the window, and a
    // balloon hung on a beam would press against it there, taking its pull
    // off the beam, which then never balances. Such a contact is let through.
    static bool isCeilingAndHeldObject(b2Fixture* a, b2Fixture* b);

    // How high the ceiling's underside stands at that x, both in points of
    // the level's space (where it has been moved to, as a lock screen lowers
    // it); the window's top edge while it has no body.
    float getCeilingHeightAt(float x) const;

protected:
    explicit Boundaries(GameBoard* board) : LevelObject(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    b2Body* _rightWall = nullptr;
    b2Body* _leftWall = nullptr;
    b2Body* _ceiling = nullptr;
    b2Body* _floor = nullptr;
};

// A full-screen sprite that, while visible, claims every touch above the
// level (the tips make the level modal with it). While shown it covers the
// window wherever its parent has scrolled to.
class Mask : public LevelObject {
public:
    static Mask* create(GameBoard* board, int zOrder, engine::Node* parent);
    std::string getClassName() override { return "Mask"; }
    void setVisible(bool visible) override;
    // Placed, in its parent's space, over the middle of the window.
    void coverWindow();
    // Per frame while shown: the level scrolls under it.
    void update(float dt) override;
    // Runs after the level's own update (priority 0), which scrolls the view.
    static constexpr int kUpdatePriority = 1;

protected:
    explicit Mask(GameBoard* board) : LevelObject(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    engine::Size _screenSize;
};
