#pragma once

// Depends on: the level object base, the movable objects it makes (blocks,
// weights, water), the water indicator and the nozzle (where water goes);
// the physics world is only named here and used in the .cpp.
//
// The pipes the child taps for new material. Block and weight pipes hand out
// one object of their value per tap until their capacity is spent; the water
// pump grows the ball hanging at the nozzle while the indicator has water
// left. Factories stand beside the level node (so they stay put while it
// scrolls); their bodies follow them in level coordinates.

#include "game/levels/objects/LevelObject.h"

#include <string>

class Block;
class Weight;

class BaseFactory : public LevelObject {
public:
    std::string getClassName() override { return "BaseFactory"; }
    // 0 blocks, 1 weights, 2 water.
    int getKind() const { return _kind; }
    int getValue() const { return _unitValue; }
    int getUnitValue() const { return _unitValue; }
    int getCapacity() const { return _capacity; }
    int getProducedTotal() const { return _producedTotal; }

    // One production step.
    virtual void produceUserInputObject() {}
    virtual void stopProducing() { setTouchEnabled(false); }
    // Produces, then tells the tips (for every tap, produced or not).
    void onTapped();

    void onEnter() override;
    void update(float dt) override;
    void activatePhysics() override;
    void onTouchBeganInside(engine::Touch*, const engine::Vec2&, engine::Event*) override { onTapped(); }
    void cleanUp(engine::Ref*) override {}

    static constexpr int kValueLabelTag = 355;
    // Kept word for word: the tips observe it.
    static constexpr const char* kTappedOnFactory = "tapped_on_block_factory";

protected:
    BaseFactory(GameBoard* board, int kind, int value, int capacity)
        : LevelObject(board), _kind(kind), _capacity(capacity), _unitValue(value) {}
    // The level node: the parent's child 43923, else the grandparent's.
    engine::Node* findLevel();
    // The pipe, its value label and the hint under its mouth.
    bool initPipe(float fontFactor, engine::Sprite* hint);
    // Puts a new object at the pipe's mouth in the level.
    void deliver(LevelObject* object, float angle);

    int _kind;
    int _producedTotal = 0;
    int _capacity;
    int _unitValue;
};

class BlockFactory : public BaseFactory {
public:
    static BlockFactory* create(GameBoard* board, int value);
    // Every new block for a value during play: a BigBlock above 100.
    static Block* createBlock(GameBoard* board, int value, bool frozen);
    void produceUserInputObject() override;

    static constexpr int kCapacity = 500;

protected:
    BlockFactory(GameBoard* board, int value) : BaseFactory(board, 0, value, kCapacity) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
};

class WeightFactory : public BaseFactory {
public:
    static WeightFactory* create(GameBoard* board, int value);
    // A balloon for a negative value, else a box.
    static Weight* createWeight(GameBoard* board, int value, bool frozen);
    void produceUserInputObject() override;

    static constexpr int kCapacity = 200;

protected:
    WeightFactory(GameBoard* board, int value) : BaseFactory(board, 1, value, kCapacity) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
};

// The pump: its button adds its value to the water at the nozzle, made
// after the next world step.
class WaterFactory : public BaseFactory {
public:
    static WaterFactory* create(GameBoard* board, int value);
    void produceUserInputObject() override;
    void onPumpButtonClicked();
    void pumpWater(engine::Ref* sender = nullptr);
    void activatePhysics() override {}
    void onExit() override;

    static constexpr int kCapacity = 2000000;
    static constexpr int kPumpButtonTag = 363;

protected:
    WaterFactory(GameBoard* board, int value) : BaseFactory(board, 2, value, kCapacity) {}
    template <class T, class... Args> friend T* createLevelObject(Args&&...);
    bool init() override;
    void addPumpButton();
};
