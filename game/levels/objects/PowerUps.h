#pragma once

// Depends on: the level object base (a power-up is one); the .cpp also uses
// the player (who collects it) and the board's power-up counts.

#include "engine/math/Vec2.h"
#include "game/levels/objects/LevelObject.h"

#include <string>

namespace engine {
class Node;
class EventListenerCustom;
}

// Power-ups: "slicePower", "joinPower", "balloonPower". Touched by the player,
// one flies to its icon on the power-up panel and adds one use of its power
// at once (the panel shows the new count while it flies); it then hides and
// its sensor is switched off after the next world steps.
//   waiting --player contact--> (0.01 s) flying --0.6 s--> hidden
//   waiting --first-time tip--> shown mid-screen 3.1 s --> flying --> hidden
class BasePowerUp : public LevelObject {
public:
    std::string getClassName() override { return "BasePowerUp"; }
    // The map's type of the power-up.
    const std::string& getKind() const { return _kind; }
    // 0 join, 1 slice, 2 balloon.
    int getKindCode() const { return _kindCode; }

    virtual void collectPower();
    virtual void collectPowerForFirstTime();
    virtual void incrementPowerCount() {}
    virtual void removeAfterPhysicsUpdate();
    virtual void hide(engine::Ref* sender = nullptr);
    virtual engine::Vec2 getPanelPosition();
    void actualCollectPower(bool playSound);

    void activatePhysics() override;
    bool beginContact(LevelObject* other) override;

    static constexpr int kShowcaseTag = 356;
    // Kept word for word: the tips observe these.
    static constexpr const char* kPlayerCollision = "player_powerup_collision";
    static constexpr const char* kCollected = "powerup_collected";
    static constexpr const char* kAnimationFinished = "powerup_animation_finished";

protected:
    BasePowerUp(GameBoard* board, const engine::Vec2& position, const char* kind, int kindCode,
                const char* picture)
        : LevelObject(board, position), _kind(kind), _kindCode(kindCode), _picture(picture) {}
    bool init() override;
    // The tile width in points.
    float tile();

private:
    void scheduledCollect(float);

    bool _collectPending = false;
    std::string _kind;
    int _kindCode;
    const char* _picture;
};

class SlicePower : public BasePowerUp {
public:
    static SlicePower* create(GameBoard* board, const engine::Vec2& position);
    void incrementPowerCount() override;
    engine::Vec2 getPanelPosition() override;

protected:
    SlicePower(GameBoard* board, const engine::Vec2& position)
        : BasePowerUp(board, position, "slicePower", 1, "Game-Assets/image/zorvanta/levelObjects/scissors.png") {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

class JoinPower : public BasePowerUp {
public:
    static JoinPower* create(GameBoard* board, const engine::Vec2& position);
    void incrementPowerCount() override;
    engine::Vec2 getPanelPosition() override;

protected:
    JoinPower(GameBoard* board, const engine::Vec2& position)
        : BasePowerUp(board, position, "joinPower", 0, "Game-Assets/image/zorvanta/levelObjects/glue.png") {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

class BalloonPower : public BasePowerUp {
public:
    static BalloonPower* create(GameBoard* board, const engine::Vec2& position);
    void incrementPowerCount() override;
    std::string getClassName() override { return "BalloonPower"; }

protected:
    BalloonPower(GameBoard* board, const engine::Vec2& position)
        : BasePowerUp(board, position, "balloonPower", 2,
                      "Game-Assets/image/zorvanta/levelObjects/water_balloon.png") {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

