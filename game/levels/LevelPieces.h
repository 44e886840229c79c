#pragma once

// Depends on: the level object base. The least forms of the pieces a level
// is built from (tag, picture, a body where the level needs one): the movable
// number objects, the player, the finish line, the gaps, the power-ups, the
// factories and the resting floor. Level play proper gives them their
// behaviour.

#include "engine/math/Vec2.h"
#include "game/levels/LevelObject.h"

#include <string>

namespace engine {
class Node;
}

// Node tags shared inside a level.
constexpr int kTagUserInputObject = 1;
constexpr int kTagFactory = 6;
constexpr int kTagPlayer = 7;
constexpr int kTagPowerUp = 8;
constexpr int kTagFinishLine = 9;
constexpr int kTagHeldUserInputObject = 10;
constexpr int kTagTileMap = 11;
constexpr int kTagBackground = 22;
constexpr int kTagBoundaries = 23;
constexpr int kTagRestingFloor = 24;
constexpr int kTagWaterFactory = 26;
constexpr int kTagWaterNozzle = 370;
constexpr int kTagWaterIndicator = 371;

// A piece the child moves: type 0 block, 1 weight, 2 water. Its body is a
// dynamic box of its picture's size.
class UserInputObject : public LevelObject {
public:
    std::string getClassName() override { return "UserInputObject"; }
    float getDefaultRotation() override { return 0.0f; }
    void activatePhysics() override;

    int getUserInputObjectType() const { return _type; }
    int getValue() const { return _value; }
    bool isFrozen() const { return _frozen; }
    bool isStatic() const { return _static; }
    void setStatic(bool value) { _static = value; }
    // The body comes to rest: no speed, no spin.
    void stopBody();

protected:
    UserInputObject(GameBoard* board, int type, int value, bool frozen);
    bool init() override;
    virtual unsigned short collisionMask() const { return 0xFFFF; }

private:
    int _type;
    int _value;
    bool _frozen;
    bool _static = false;
};

class Block : public UserInputObject {
public:
    static Block* create(GameBoard* board, int value, bool frozen);
    std::string getClassName() override { return "Block"; }

protected:
    Block(GameBoard* board, int value, bool frozen) : UserInputObject(board, 0, value, frozen) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    // Blocks pass through the player.
    unsigned short collisionMask() const override { return 0xFEFF; }
};

class BigBlock : public Block {
public:
    static BigBlock* create(GameBoard* board, int value);
    std::string getClassName() override { return "BigBlock"; }

protected:
    BigBlock(GameBoard* board, int value) : Block(board, value, false) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

class Weight : public UserInputObject {
public:
    static Weight* create(GameBoard* board, int value, bool textEnabled, bool frozen);
    std::string getClassName() override { return "Weight"; }
    bool isTextEnabled() const { return _textEnabled; }

protected:
    Weight(GameBoard* board, int value, bool textEnabled, bool frozen)
        : UserInputObject(board, 1, value, frozen), _textEnabled(textEnabled) {}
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

// The character's carrier. State 0 idle, 1 moving, 2 stopped.
class Player : public LevelObject {
public:
    enum State { kIdle = 0, kMoving = 1, kStopped = 2 };

    static Player* create(GameBoard* board, const engine::Vec2& position);
    std::string getClassName() override { return "Player"; }
    void activatePhysics() override;

    int& getState() { return _state; }
    void setState(int state) { _state = state; }
    b2Body* getSupportBody() const { return _body; }

protected:
    Player(GameBoard* board, const engine::Vec2& position) : LevelObject(board, position) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    int _state = kIdle;
};

class FinishLine : public LevelObject {
public:
    static FinishLine* create(GameBoard* board, const engine::Vec2& position);
    std::string getClassName() override { return "FinishLine"; }
    void activatePhysics() override;

protected:
    FinishLine(GameBoard* board, const engine::Vec2& position) : LevelObject(board, position) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
};

// A gap to be filled. Connector type 0 simple, 1 moving triangle, 2 beam
// balance, 3 fire. Its body is a sensor box.
class Connector : public LevelObject {
public:
    static Connector* create(GameBoard* board, const engine::Vec2& position, int connectorType = 0);
    std::string getClassName() override { return "Connector"; }
    void activatePhysics() override;

    int getConnectorType() const { return _connectorType; }
    bool isOccupied() const { return _occupied; }
    void setOccupied(bool occupied) { _occupied = occupied; }
    // The value the gap needs; 0 takes nothing.
    int getRequiredValue() const { return _requiredValue; }
    void setRequiredValue(int value) { _requiredValue = value; }
    bool requiresSlicing() const { return _requiresSlicing; }
    bool requiresJoining() const { return _requiresJoining; }
    void setRequirements(bool slicing, bool joining) {
        _requiresSlicing = slicing;
        _requiresJoining = joining;
    }
    // A user input object of exactly the required value.
    virtual bool acceptsObject(LevelObject* object);
    // One of the objects would fill the gap.
    template <class List> bool hasAcceptableObject(const List& objects) {
        for (auto* object : objects) {
            if (acceptsObject(object)) return true;
        }
        return false;
    }
    void addToLevel(engine::Node* level, int z);

protected:
    Connector(GameBoard* board, const engine::Vec2& position, int connectorType)
        : LevelObject(board, position), _connectorType(connectorType) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    int _connectorType;
    bool _occupied = false;
    int _requiredValue = 0;
    bool _requiresSlicing = false;
    bool _requiresJoining = false;
};

class BeamBalanceConnector : public Connector {
public:
    static BeamBalanceConnector* create(GameBoard* board, const engine::Vec2& position);
    std::string getClassName() override { return "BeamBalanceConnector"; }

protected:
    BeamBalanceConnector(GameBoard* board, const engine::Vec2& position) : Connector(board, position, 2) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

class FireConnector : public Connector {
public:
    static FireConnector* create(GameBoard* board, const engine::Vec2& position);
    std::string getClassName() override { return "FireConnector"; }

protected:
    FireConnector(GameBoard* board, const engine::Vec2& position) : Connector(board, position, 3) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

// Power-ups: "slicePower", "joinPower", "balloonPower".
class BasePowerUp : public LevelObject {
public:
    std::string getClassName() override { return "BasePowerUp"; }
    const std::string& getKind() const { return _kind; }

protected:
    BasePowerUp(GameBoard* board, const engine::Vec2& position, const char* kind)
        : LevelObject(board, position), _kind(kind) {}
    bool init() override;

private:
    std::string _kind;
};

class SlicePower : public BasePowerUp {
public:
    static SlicePower* create(GameBoard* board, const engine::Vec2& position);

protected:
    SlicePower(GameBoard* board, const engine::Vec2& position) : BasePowerUp(board, position, "slicePower") {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

class JoinPower : public BasePowerUp {
public:
    static JoinPower* create(GameBoard* board, const engine::Vec2& position);

protected:
    JoinPower(GameBoard* board, const engine::Vec2& position) : BasePowerUp(board, position, "joinPower") {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
};

class BalloonPower : public BasePowerUp {
public:
    static BalloonPower* create(GameBoard* board, const engine::Vec2& position);

protected:
    BalloonPower(GameBoard* board, const engine::Vec2& position) : BasePowerUp(board, position, "balloonPower") {}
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

class WaterIndicator : public LevelObject {
public:
    static WaterIndicator* create(GameBoard* board, const engine::Vec2& position, int capacity);
    std::string getClassName() override { return "WaterIndicator"; }
    int getCapacity() const { return _capacity; }
    bool hasWaterLeft() const { return _capacity > 0; }

protected:
    WaterIndicator(GameBoard* board, const engine::Vec2& position, int capacity)
        : LevelObject(board, position), _capacity(capacity) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;

private:
    int _capacity;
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

class UserInputObjectRestingFloor : public LevelObject {
public:
    static UserInputObjectRestingFloor* create(GameBoard* board);
    std::string getClassName() override { return "UserInputObjectRestingFloor"; }

protected:
    explicit UserInputObjectRestingFloor(GameBoard* board) : LevelObject(board) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
};
