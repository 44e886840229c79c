#pragma once

// Depends on: the level object base, the main character (Quill) and the
// physics queries (the gaps the player's sensors overlap); the physics world
// is only named here and used in the .cpp.
//
// The player stands still until a gap is bridged, then walks right at a
// constant speed and stops by itself before a gap that is still open.
//   idle (0)    - "bridge_built", after the next step: moving
//   moving (1)  - an open gap in sensor range, or the finish: stopped
//   stopped (2) - a later "bridge_built": moving again

#include "engine/math/Vec2.h"
#include "game/levels/objects/LevelObject.h"

#include <string>

namespace engine {
class EventListenerCustom;
}

class Quill;

class Player : public LevelObject {
public:
    enum State { kIdle = 0, kMoving = 1, kStopped = 2 };

    static Player* create(GameBoard* board, const engine::Vec2& position);
    ~Player() override;

    virtual Quill* getCharacter() { return _character; }
    virtual void setCharacter(Quill* character);
    virtual int& getState() { return _state; }
    virtual void setState(int state) { _state = state; }

    void onEnter() override;
    void onExit() override;
    void activatePhysics() override;
    void deletePhysics() override;
    void deactivatePhysicsAfterUpdate() override;
    void cleanUp(engine::Ref* sender) override;
    std::string getClassName() override { return "Player"; }

    void stopPlayer();
    // The support body, or the main body in the fire-and-water edition.
    b2Body* getSupportBody() const;
    float getSpeed() const { return _speed; }

    void startMovingPlayer();
    void actualStartMovingPlayer(engine::Ref* sender);
    void onUpdate(engine::Ref* sender);
    void playWalkingSound(float dt);
    void applyWalkingVelocity();
    void updatePlayerRotationByPolylineAngle();

private:
    void removeBridgeListener();

public:

    // Kept word for word: the tips and the level observe them.
    static constexpr const char* kStartedMoving = "player_started_moving";
    static constexpr const char* kStoppedMoving = "player_stopped_moving";

protected:
    Player(GameBoard* board, const engine::Vec2& position);
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    b2Body* _supportBody = nullptr;
    unsigned int _walkingSoundId = 0;
    // The edition, read once: asking for it copies the bundle's identifier,
    // and the frame's body and sensor choices need it every step.
    const bool _fireWater;
    const bool _mainEdition;
    float _speed;
    Quill* _character = nullptr;
    int _state = kIdle;
    engine::EventListenerCustom* _bridgeListener = nullptr;
};

// The exit: three tiles square with its sign; the player's first touch wins
// the level.
class FinishLine : public LevelObject {
public:
    static FinishLine* create(GameBoard* board, const engine::Vec2& position);
    std::string getClassName() override { return "FinishLine"; }
    void activatePhysics() override;
    bool beginContact(LevelObject* other) override;

protected:
    FinishLine(GameBoard* board, const engine::Vec2& position) : LevelObject(board, position) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
};
