#pragma once

// Depends on: the level object base, the movable objects, the gaps and the
// player, whose headers it gathers. The least forms of the other pieces a
// level is built from (tag, picture, a body where the level needs one): the
// weights, the power-ups and the factories.

#include "engine/math/Vec2.h"
#include "game/levels/ConnectorKinds.h"
#include "game/levels/Connectors.h"
#include "game/levels/LevelObject.h"
#include "game/levels/Player.h"
#include "game/levels/UserInputObject.h"

#include <string>

namespace engine {
class Node;
class EventListenerCustom;
}

class Weight : public UserInputObject {
public:
    static Weight* create(GameBoard* board, int value, bool textEnabled, bool frozen);
    std::string getClassName() override { return "Weight"; }
    bool isWeight() override { return true; }
    bool isTextEnabled() const { return _textEnabled; }

protected:
    Weight(GameBoard* board, int value, bool textEnabled, bool frozen)
        : UserInputObject(board, value, textEnabled, frozen), _textEnabled(textEnabled) {
        _type = kTypeWeight;
    }
    template <class T, class... Args> friend T* createLevelObject(Args&&...);

private:
    bool _textEnabled;
};

class FlyingWeight : public Weight {
public:
    static FlyingWeight* create(GameBoard* board, int value, bool textEnabled, bool frozen);
    std::string getClassName() override { return "FlyingWeight"; }

protected:
    FlyingWeight(GameBoard* board, int value, bool textEnabled, bool frozen)
        : Weight(board, value, textEnabled, frozen) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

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

// Factories hand out new objects of their value: kind 0 blocks, 1 weights,
// 2 water.
class BaseFactory : public LevelObject {
public:
    std::string getClassName() override { return "BaseFactory"; }
    int getKind() const { return _kind; }
    int getValue() const { return _value; }

protected:
    BaseFactory(GameBoard* board, int kind, int value) : LevelObject(board), _kind(kind), _value(value) {}
    bool init() override;

private:
    int _kind;
    int _value;
};

class BlockFactory : public BaseFactory {
public:
    static BlockFactory* create(GameBoard* board, int value);
    // Every new block for a value during play: a BigBlock above 100.
    static Block* createBlock(GameBoard* board, int value, bool frozen);
    std::string getClassName() override { return "BlockFactory"; }

protected:
    BlockFactory(GameBoard* board, int value) : BaseFactory(board, 0, value) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

class WeightFactory : public BaseFactory {
public:
    static WeightFactory* create(GameBoard* board, int value);
    std::string getClassName() override { return "WeightFactory"; }

protected:
    WeightFactory(GameBoard* board, int value) : BaseFactory(board, 1, value) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

class WaterFactory : public BaseFactory {
public:
    static WaterFactory* create(GameBoard* board, int value);
    std::string getClassName() override { return "WaterFactory"; }

protected:
    WaterFactory(GameBoard* board, int value) : BaseFactory(board, 2, value) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

// Counts the water a level's factory produces against the level's maximum
// (the custom event "waterProduced" carries each amount). The column that
// shows the water left comes with the indicator proper.
class WaterIndicator : public LevelObject {
public:
    static WaterIndicator* create(GameBoard* board, const engine::Vec2& position, int capacity);
    std::string getClassName() override { return "WaterIndicator"; }
    int getCapacity() const { return _capacity; }
    int getProducedWater() const { return _producedWater; }
    // Produced water below the maximum.
    bool canProduceWater() const { return _producedWater < _capacity; }
    bool hasWaterLeft() const { return canProduceWater(); }
    ~WaterIndicator() override;
    // Stops counting.
    void cleanUp(engine::Ref* sender) override;

    // Kept word for word: the water factory dispatches it.
    static constexpr const char* kWaterProduced = "waterProduced";

protected:
    WaterIndicator(GameBoard* board, const engine::Vec2& position, int capacity)
        : LevelObject(board, position), _capacity(capacity) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    int _capacity;
    int _producedWater = 0;
    engine::EventListenerCustom* _waterListener = nullptr;
};

class FactoryNozzle : public LevelObject {
public:
    static FactoryNozzle* create(GameBoard* board);
    std::string getClassName() override { return "FactoryNozzle"; }

protected:
    explicit FactoryNozzle(GameBoard* board) : LevelObject(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
};
