#pragma once

// Depends on: the level base and the level builder.

#include "game/levels/level/BaseLevel.h"

#include <string>

// "BRIDGE": build a bridge over the gaps so the player can walk to the end.
class BridgeLevel : public BaseLevel {
public:
    static BridgeLevel* create();
    bool loadLevel(GameBoard* board) override;
    bool hasRunOutOfPower() override;
    void playerReachedFinishLine(engine::Ref* sender) override;
    std::string getClassName() override { return "BridgeLevel"; }

protected:
    BridgeLevel() = default;
    template <class T> friend T* createAutoreleased();
};

// "BALANCING": balance a beam. It runs out of material only when no way of
// hanging what is left balances the beam (a hung object can be lifted off).
class BalancingLevel : public BaseLevel {
public:
    static BalancingLevel* create();
    bool loadLevel(GameBoard* board) override;
    bool hasRunOutOfPower() override;
    void playerReachedFinishLine(engine::Ref* sender) override;
    // Starts the tips and posts "level_loaded" on entry too, before the
    // deferred load does both again.
    void onEnter() override;
    std::string getClassName() override { return "BalancingLevel"; }

protected:
    BalancingLevel() = default;
    template <class T> friend T* createAutoreleased();
};

// "FIRE_WATER": put out fires with water and float weights with balloons.
class FireWaterLevel : public BaseLevel {
public:
    static FireWaterLevel* create();
    ~FireWaterLevel() override;
    bool loadLevel(GameBoard* board) override;
    bool hasRunOutOfPower() override;
    void playerReachedFinishLine(engine::Ref* sender) override;
    std::string getClassName() override { return "FireWaterLevel"; }
    bool spendsBalloons() const override { return true; }
    void onCountdownTimerFinished(engine::EventCustom*) { _countdownFinished = true; }

protected:
    FireWaterLevel() = default;
    template <class T> friend T* createAutoreleased();

private:
    bool _countdownFinished = false;
    engine::EventListenerCustom* _countdownListener = nullptr;
};
